/*
 * Turns the course of a send into what a user or a script gets: the preview, the Danish result
 * text, the JSON object and the exit status. MakePreview gathers texts and figures before the
 * send; after it, RequestResults tells how each of several requests ended, and CombinedOutcome
 * draws one outcome from them. ResultText and ReportJson both read the resulting TRunResult along
 * with the preview, and the JSON carries the result text as its message, so the two agree.
 */
#include "cli/SendReport.h"
#include "addressbook/NumberRules.h"
#include "service/AccountRules.h"
#include "service/XmlText.h"
#include <limits>
#include <QHash>
#include <QJsonArray>

namespace {

QString Q(const AnsiString& Text) { return AnsiToQString(Text); }

// Boxes of the window break their lines with CR; a terminal wants LF.
QString Lines(const AnsiString& Text)
{
    QString S = Q(Text);
    // CR LF must go first: were single CRs replaced before it, "a\r\nb" would become "a\n\nb",
    // with an empty line between.
    S.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    S.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return S;
}

QString MomentText(const QDateTime& Moment)
{
    // The quotes keep "kl." from being read as format letters: "24-12-2026 kl. 09:00:00".
    return Moment.toString(QStringLiteral("dd-MM-yyyy 'kl.' HH:mm:ss"));
}

// "12345678 > Hans Petersen": the name after the first '>', as the window
// made the entry; none for a typed number.
QString EntryName(const AnsiString& Entry)
{
    // Only the first '>' divides, so a name that holds another keeps it. An entry with nothing
    // after the '>' gives an empty name, just like a typed number.
    const qsizetype Arrow = Entry.indexOf('>');
    return Arrow < 0 ? QString() : Q(TrimAnsi(Entry.mid(Arrow + 1)));
}

// The request's ending as the JSON names it.
QString EndName(TRequestEnd End, bool Later)
{
    // Accepted has two names, since a request for later has been received but not yet sent.
    switch (End) {
    case TRequestEnd::Accepted: return Later ? QStringLiteral("scheduled") : QStringLiteral("sent");
    case TRequestEnd::Refused: return QStringLiteral("refused");
    case TRequestEnd::NotSent: return QStringLiteral("not_sent");
    case TRequestEnd::Unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

// A single request's ending from the run's outcome; false when the run
// ended before anything was sent.
bool EndOf(const TRunResult& R, TRequestEnd& End, QString& Reason)
{
    // End and Reason are to be read only when the answer is true, and Reason is left as it was for
    // an accepted request. Partial goes to the default, as one ending cannot tell it; its requests
    // carry their own.
    switch (R.Outcome) {
    case TRunOutcome::Sent:
    case TRunOutcome::Scheduled: End = TRequestEnd::Accepted; return true;
    case TRunOutcome::Refused:
        End = TRequestEnd::Refused;
        Reason = Q(RefusalReason(R.Service));
        return true;
    case TRunOutcome::NoConnection:
        End = TRequestEnd::NotSent;
        Reason = QString::fromUtf8("ingen forbindelse");
        return true;
    case TRunOutcome::Busy:
        End = TRequestEnd::NotSent;
        Reason = QString::fromUtf8("Pelko Vivozav er optaget");
        return true;
    case TRunOutcome::Unknown:
        End = TRequestEnd::Unknown;
        Reason = QString::fromUtf8("intet svar");
        return true;
    default: return false;
    }
}

// Each line of a text indented, for a terminal.
QString Indented(const AnsiString& Text)
{
    QString S;
    // Lines has made each break an LF, so one split is enough. An empty line is indented as well,
    // and the result ends with a line break.
    for (const QString& Line : Lines(Text).split(QLatin1Char('\n')))
        S += QStringLiteral("  ") + Line + QLatin1Char('\n');
    return S;
}

// "3 modtagere har intet efternavn: 70707070, 80808080": the recipients by
// entry, the first ten and how many more, as the question lists them.
QString MissingLine(const TMissingField& M)
{
    // With 12 entries ten are listed, followed by " og 2 flere"; with exactly ten nothing follows.
    constexpr qsizetype Shown = 10;
    QString S = Q(M.Sentence) + QStringLiteral(": ");
    for (qsizetype I = 0; I < M.Entries.size() && I < Shown; ++I)
        S += (I > 0 ? QStringLiteral(", ") : QString()) + Q(M.Entries[I]);
    if (M.Entries.size() > Shown)
        S += QString::fromUtf8(" og %1 flere").arg(M.Entries.size() - Shown);
    return S;
}

// Only 1 takes the singular; 0 gives "0 modtagere".
QString RecipientCount(qsizetype N)
{
    return QString::fromUtf8("%1 %2").arg(N).arg(N == 1 ? QString::fromUtf8("modtager") : QString::fromUtf8("modtagere"));
}

} // namespace

// HelpText promises these statuses to scripts, so a change must be made in both. The switch has no
// default, which lets a compiler point out an outcome without a case. A value that matches none
// ends as ExitUnknown, the answer that does not invite sending again.
int ExitStatusFor(TRunOutcome Outcome)
{
    switch (Outcome) {
    case TRunOutcome::DryRun:
    case TRunOutcome::Sent:
    case TRunOutcome::Scheduled: return ExitSent;
    case TRunOutcome::Refused:
    case TRunOutcome::Declined:
    // Some went and some did not, or not all for one reason: the list
    // says who; sending it all again would send twice to those who got it.
    case TRunOutcome::Partial: return ExitNotSent;
    // Answering needs a terminal or --ja: the command must change, waiting
    // does not help.
    case TRunOutcome::NoTerminal: return ExitUsage;
    case TRunOutcome::NoConnection: return ExitUnavailable;
    case TRunOutcome::Busy: return ExitTempFail;
    // Never "try again": the message may have gone.
    case TRunOutcome::Unknown: return ExitUnknown;
    case TRunOutcome::LogonRefused: return ExitNoPerm;
    case TRunOutcome::NotSetUp: return ExitConfig;
    case TRunOutcome::BadInput: return ExitDataError;
    case TRunOutcome::FileError: return ExitIoError;
    }
    return ExitUnknown;
}

// The words that the JSON gives as "outcome". Scripts compare with them, so they must stay as they
// are even if an enumerator is renamed.
QString OutcomeName(TRunOutcome Outcome)
{
    switch (Outcome) {
    case TRunOutcome::DryRun: return QStringLiteral("dry_run");
    case TRunOutcome::Sent: return QStringLiteral("sent");
    case TRunOutcome::Scheduled: return QStringLiteral("scheduled");
    case TRunOutcome::Refused: return QStringLiteral("refused");
    case TRunOutcome::Declined: return QStringLiteral("declined");
    case TRunOutcome::NoTerminal: return QStringLiteral("no_terminal");
    case TRunOutcome::NoConnection: return QStringLiteral("no_connection");
    case TRunOutcome::Busy: return QStringLiteral("busy");
    case TRunOutcome::Unknown: return QStringLiteral("unknown");
    case TRunOutcome::Partial: return QStringLiteral("partial");
    case TRunOutcome::LogonRefused: return QStringLiteral("logon_refused");
    case TRunOutcome::NotSetUp: return QStringLiteral("not_set_up");
    case TRunOutcome::BadInput: return QStringLiteral("bad_input");
    case TRunOutcome::FileError: return QStringLiteral("file_error");
    }
    return QStringLiteral("unknown");
}

// The preview of one text that is the same for all. Balance and moment are not set here; whoever
// wants them in the reports must fill them in afterwards.
TSendPreview MakePreview(const AnsiString& Text, const TRecipients& Recipients, const AnsiString& From,
                         qint64 DomesticPrice, qint64 ForeignPrice, bool PricesKnown)
{
    TSendPreview P;
    P.From = From;
    P.Recipients = Recipients;
    // Limited before it is narrowed, as a size beyond the range of int would otherwise come out as
    // a wrong, perhaps negative, count.
    P.CharCount = int(qMin<qsizetype>(Text.size(), std::numeric_limits<int>::max()));
    P.MinCharCount = P.CharCount;
    P.PricesKnown = PricesKnown;
    // Unknown prices are reckoned as 0, so the cost says nothing unless PricesKnown is true.
    // PreviewText and ReportJson both ask it first; otherwise the send would look free.
    P.Figures = MessageFigures(P.CharCount, Recipients.Domestic, Recipients.Foreign, PricesKnown ? DomesticPrice : 0,
                               PricesKnown ? ForeignPrice : 0);
    return P;
}

// Starts from the plain preview and replaces its figures only when the text has fields. Fields
// must hold one element for each recipient, in the order of Recipients.Entries, because the
// reports pair rendered texts with entries by index.
TSendPreview MakePreview(const TPersonalText& Text, const TRecipients& Recipients,
                         const QList<TRecipientFields>& Fields, const QList<TSendInput>& Requests,
                         const AnsiString& From, qint64 DomesticPrice, qint64 ForeignPrice, bool PricesKnown)
{
    TSendPreview P = MakePreview(Text.Text(), Recipients, From, DomesticPrice, ForeignPrice, PricesKnown);
    P.MinCharCount = P.CharCount;
    // Filled before the return below, since ReportJson lists the requests of a plain text too.
    for (const TSendInput& In : Requests)
        P.Texts.append({In.Text, In.Entries});
    if (!Text.HasFields())
        return P;
    P.Personal = true;
    const TPersonalFigures F
        = PersonalFigures(Text, Fields, PricesKnown ? DomesticPrice : 0, PricesKnown ? ForeignPrice : 0);
    // The longest rendering stands for the message: if the texts run from 150 to 170 characters,
    // CharCount is 170, MinCharCount 150, and Parts is reckoned from 170. MessageCount and Cost
    // come from PersonalFigures, which gets the fields of all recipients.
    P.CharCount = F.MaxChars;
    P.MinCharCount = F.MinChars;
    P.Figures.Parts = int(MessageParts(F.MaxChars));
    P.Figures.MessageCount = F.MessageCount;
    P.Figures.Cost = F.Cost;
    P.Figures.CharsText = F.CharsText;
    P.Figures.MessagesText = F.MessagesText;
    P.Figures.PriceText = F.PriceText;
    P.Figures.SendEnabled = F.SendEnabled;
    for (const TRecipientFields& R : Fields)
        P.RecipientTexts.append(Text.Render(R));
    P.Missing = MissingFields(Text, Fields);
    return P;
}

// Trimmed after decoding, so a text that decodes to blanks counts as empty. Code 12 with such a
// text gives "fejlkode 12", and a refusal is thus never without a reason.
AnsiString RefusalReason(const TSendOutcome& Service)
{
    const AnsiString Text = DecodeServiceText(Service.Error).trimmed();
    return Text.isEmpty() ? "fejlkode " + AnsiString::number(Service.Code) : Text;
}

// Takes each request as sent or scheduled at first, then corrects those that the summary's lists
// of failures name. With three requests and a recipient of the second in Refused, the outcomes are
// Sent, Refused, Sent. A result's index is the request's number, which the recipients refer to, so
// none may be left out or moved.
QList<TRequestResult> RequestResults(const TSendManySummary& Summary)
{
    QList<TRequestResult> Results;
    for (const TSendInput& In : Summary.Inputs) {
        TRequestResult R;
        R.Request = {In.Text, In.Entries};
        R.Outcome = In.Scheduled ? TRunOutcome::Scheduled : TRunOutcome::Sent;
        Results.append(R);
    }
    // A request's recipients share its ending: the first of them tells it.
    const auto Mark = [&](const QList<TSendManyRecipient>& List, TRequestEnd End, TRunOutcome Outcome) {
        for (const TSendManyRecipient& One : List) {
            // A number outside the list belongs to no request here and is passed over, as indexing
            // with it would read beyond Results.
            if (One.Request < 0 || One.Request >= Results.size()) continue;
            TRequestResult& R = Results[One.Request];
            // The first mark stands. Further recipients of the same request change nothing, nor do
            // later lists, so the order of the calls below is an order of precedence: Refused goes
            // before Unknown.
            if (R.End != TRequestEnd::Accepted) continue;
            R.End = End;
            R.Outcome = Outcome;
            R.Reason = One.Reason;
        }
    };
    Mark(Summary.Refused, TRequestEnd::Refused, TRunOutcome::Refused);
    Mark(Summary.NotReached, TRequestEnd::NotSent, TRunOutcome::NoConnection);
    Mark(Summary.Unknown, TRequestEnd::Unknown, TRunOutcome::Unknown);
    // Kept back by an error on the way: never alike with a request that
    // went its way, so the run is Partial.
    Mark(Summary.NotStarted, TRequestEnd::NotSent, TRunOutcome::Partial);
    return Results;
}

// Two requests both Sent give Sent; Sent and Refused give Partial, and so do Refused and Unknown,
// where no request is known to have gone. An empty list gives Sent, so the answer means something
// only after requests were tried.
TRunOutcome CombinedOutcome(const QList<TRequestResult>& Requests)
{
    if (Requests.isEmpty())
        return TRunOutcome::Sent;
    const TRunOutcome First = Requests.first().Outcome;
    for (const TRequestResult& R : Requests)
        if (R.Outcome != First)
            return TRunOutcome::Partial;
    return First;
}

// Shown before the send and built from the preview alone. Three recipients, one of them abroad,
// give "Til: 3 modtagere (2 i Danmark, 1 i udlandet)" with each entry on a line below.
QString PreviewText(const TSendPreview& P)
{
    QString S;
    S += QString::fromUtf8("Fra: %1\n").arg(P.From.isEmpty() ? QString::fromUtf8("(intet afsendernummer valgt)") : Q(P.From));
    // Added up from the two kinds instead of taken from Entries, so that the three numbers on the
    // line agree.
    const int Count = P.Recipients.Domestic + P.Recipients.Foreign;
    S += QString::fromUtf8("Til: %1 %2 (%3 i Danmark, %4 i udlandet)\n")
             .arg(Count)
             .arg(Count == 1 ? QString::fromUtf8("modtager") : QString::fromUtf8("modtagere"))
             .arg(P.Recipients.Domestic)
             .arg(P.Recipients.Foreign);
    for (const AnsiString& Entry : P.Recipients.Entries)
        S += QStringLiteral("  ") + Q(Entry) + QLatin1Char('\n');
    // One call of arg fills the three places together, so a "%1" inside an inserted text would not
    // be taken for a place.
    S += QString::fromUtf8("Tekst: %1, %2, %3\n")
             .arg(Q(P.Figures.CharsText), Q(P.Figures.MessagesText),
                  P.PricesKnown ? Q(P.Figures.PriceText) + QString::fromUtf8(" (anslået)")
                                : QString::fromUtf8("pris ukendt"));
    if (P.Personal && !P.RecipientTexts.isEmpty()) {
        const qsizetype Count = P.RecipientTexts.size();
        // A text with fields can still come out alike for all, for instance when the recipients
        // share the first name it uses; there is then a single request.
        S += P.Texts.size() == 1
            ? QString::fromUtf8("Personlig tekst: samme tekst til alle %1.\n").arg(RecipientCount(Count))
            : QString::fromUtf8("Personlig tekst: teksten er forskellig for hver modtager (%1 forskellige tekster til %2).\n")
                  .arg(P.Texts.size())
                  .arg(RecipientCount(Count));
        // The first recipient's text serves as the example for all. value(0) gives an empty entry
        // instead of failing when the list is empty.
        S += QString::fromUtf8("%1 får:\n").arg(Q(P.Recipients.Entries.value(0)));
        S += Indented(P.RecipientTexts.first());
        for (const TMissingField& M : P.Missing)
            S += QString::fromUtf8("Mangler: %1\n").arg(MissingLine(M));
    }
    S += QString::fromUtf8("Saldo: %1\n").arg(P.BalanceKnown ? QStringLiteral("kr ") + Q(P.Balance)
                                                               : QString::fromUtf8("ukendt"));
    if (P.Later)
        S += QString::fromUtf8("Sendes: %1\n").arg(MomentText(P.Moment));
    return S;
}

namespace {

// The outcome of a send of several requests: who got it, who did not and
// who may have, each recipient by his entry.
QString RequestsText(const TRunResult& R, const TSendPreview& P)
{
    // Counted in recipients, not requests: one request to three accepted and one to two refused
    // give "3 af 5 sendt."
    int Recipients = 0, Accepted = 0;
    for (const TRequestResult& Req : R.Requests) {
        Recipients += int(Req.Request.Entries.size());
        if (Req.End == TRequestEnd::Accepted) Accepted += int(Req.Request.Entries.size());
    }
    const QString Texts = QString::fromUtf8("%1 forskellige tekster til %2.").arg(R.Requests.size()).arg(RecipientCount(Recipients));
    // When all went the same good way, the count is enough. For other outcomes, even when all were
    // refused, the recipients are listed by ending.
    if (R.Outcome == TRunOutcome::Sent)
        return QString::fromUtf8("SMS afsendt: ") + Texts;
    if (R.Outcome == TRunOutcome::Scheduled)
        return QString::fromUtf8("SMS´erne er modtaget og sendes %1: ").arg(MomentText(P.Moment)) + Texts;
    QString S = QString::fromUtf8("%1 af %2 %3.").arg(Accepted).arg(Recipients).arg(P.Later ? QString::fromUtf8("planlagt") : QString::fromUtf8("sendt"));
    const auto Group = [&](TRequestEnd End, const QString& Heading) {
        QString Lines;
        for (const TRequestResult& Req : R.Requests) {
            if (Req.End != End) continue;
            // The reason belongs to the request and is repeated at each of its recipients, so that
            // each line can be read alone.
            const QString Why = Req.Reason.isEmpty() ? QString() : QStringLiteral(" (") + AnsiToQString(Req.Reason) + QLatin1Char(')');
            for (const AnsiString& Entry : Req.Request.Entries)
                Lines += QStringLiteral("\n  ") + AnsiToQString(Entry) + Why;
        }
        // An ending that no recipient had gets no heading.
        if (!Lines.isEmpty()) S += QLatin1Char('\n') + Heading + Lines;
    };
    // The endings that may call for action stand first. Those who got the message come last,
    // listed so that they can be left out of a new attempt.
    Group(TRequestEnd::Refused, QString::fromUtf8("Afvist af Pelko:"));
    Group(TRequestEnd::Unknown, QString::fromUtf8("Måske sendt (Pelko svarede ikke som ventet; se efter, før du sender igen):"));
    Group(TRequestEnd::NotSent, QString::fromUtf8("Ikke sendt:"));
    Group(TRequestEnd::Accepted, P.Later ? QString::fromUtf8("Planlagt:") : QString::fromUtf8("Sendt:"));
    return S;
}

} // namespace

// Requests with endings of their own are told one by one and return early; the switch serves a run
// without them. P is used only for whether and when the message goes later. The text ends with a
// line break, which ReportJson trims off.
QString ResultText(const TRunResult& R, const TSendPreview& P)
{
    QString S;
    if (!R.Requests.isEmpty()) {
        S = RequestsText(R, P) + QLatin1Char('\n');
        if (R.BalanceAfterKnown)
            S += QString::fromUtf8("Saldo nu: kr %1\n").arg(Q(R.BalanceAfter));
        return S;
    }
    switch (R.Outcome) {
    case TRunOutcome::DryRun: S = QString::fromUtf8("Intet sendt (--proev)."); break;
    case TRunOutcome::Sent: S = QString::fromUtf8("SMS afsendt."); break;
    case TRunOutcome::Scheduled:
        S = QString::fromUtf8("SMS´en er modtaget og sendes %1.").arg(MomentText(P.Moment));
        break;
    case TRunOutcome::Refused: S = Lines(SendRefusalText(R.Service)); break;
    case TRunOutcome::Declined: S = QString::fromUtf8("Intet sendt: du svarede nej."); break;
    case TRunOutcome::NoTerminal:
    case TRunOutcome::BadInput:
    case TRunOutcome::FileError:
        // These outcomes bring their own explanations, one on each line. Two of them are followed
        // by "Intet sendt."; for NoTerminal the errors stand alone.
        S = R.Errors.join(QLatin1Char('\n'));
        if (R.Outcome != TRunOutcome::NoTerminal)
            S += QString::fromUtf8("\nIntet sendt.");
        break;
    case TRunOutcome::NoConnection:
        S = QString::fromUtf8("SMS´en blev ikke sendt: der er ingen forbindelse til Pelko.");
        break;
    case TRunOutcome::Busy:
        S = QString::fromUtf8("SMS´en blev ikke sendt: Pelko Vivozav er optaget. Prøv igen om lidt.");
        break;
    case TRunOutcome::Unknown:
        S = QString::fromUtf8("Det vides ikke, om SMS´en blev sendt: Pelko svarede ikke som ventet. "
                              "Se efter, før du sender den igen.");
        break;
    case TRunOutcome::Partial: // told with its requests, above
        S = QString::fromUtf8("Ikke alle SMS´er blev sendt.");
        break;
    case TRunOutcome::LogonRefused: S = Lines(LogonRefusedText(R.Mobile, R.LogonRefusal)); break;
    case TRunOutcome::NotSetUp:
        S = QString::fromUtf8("Mobilnummer og adgangskode skal indtastes under opsætnings fanen i Pelko Vivozav.");
        break;
    }
    S += QLatin1Char('\n');
    if (R.BalanceAfterKnown)
        S += QString::fromUtf8("Saldo nu: kr %1\n").arg(Q(R.BalanceAfter));
    return S;
}

// P is null when there is no preview; the object then ends after the balance. Values that are not
// known, such as price, balance and send_at, are written as null, so that a script finds the key.
// "errors", "service_code" and "service_error" are there only when they apply.
QJsonObject ReportJson(const TSendPreview* P, const TRunResult& R)
{
    QJsonObject J;
    J.insert(QStringLiteral("outcome"), OutcomeName(R.Outcome));
    J.insert(QStringLiteral("exit_status"), ExitStatusFor(R.Outcome));
    // ResultText takes its preview by reference, so an empty one serves when P is null.
    static const TSendPreview NoPreview;
    J.insert(QStringLiteral("message"), ResultText(R, P ? *P : NoPreview).trimmed());
    if (!R.Errors.isEmpty())
        J.insert(QStringLiteral("errors"), QJsonArray::fromStringList(R.Errors));
    if (R.Outcome == TRunOutcome::Refused) {
        J.insert(QStringLiteral("service_code"), R.Service.Code);
        J.insert(QStringLiteral("service_error"), Q(DecodeServiceText(R.Service.Error)));
    }
    if (R.Outcome == TRunOutcome::LogonRefused)
        J.insert(QStringLiteral("service_error"), Q(R.LogonRefusal));
    J.insert(QStringLiteral("balance_after"), R.BalanceAfterKnown ? QJsonValue(Q(R.BalanceAfter)) : QJsonValue());
    if (!P)
        return J;
    J.insert(QStringLiteral("from"), P->From.isEmpty() ? QJsonValue() : QJsonValue(Q(P->From)));
    // How each request ended, and so each recipient: from the send of
    // several its own, from a single send the run's.
    QHash<AnsiString, qsizetype> RequestOf;
    // Ends[I] goes with P->Texts[I]. A run without requests of its own lends its single ending to
    // each text. Tried stays false when nothing was sent, as after DryRun or Declined, and no
    // ending is then written.
    QList<TRequestResult> Ends = R.Requests;
    bool Tried = !Ends.isEmpty();
    if (!Tried) {
        TRequestEnd End;
        QString Reason;
        Tried = EndOf(R, End, Reason);
        for (const TPreviewText& T : P->Texts)
            Ends.append({T, End, R.Outcome, QStringToAnsi(Reason)});
    }
    // Recipients are found by their whole entry, number and name together. If two requests held
    // the same entry, the later one would count.
    for (qsizetype I = 0; I < Ends.size(); ++I)
        for (const AnsiString& Entry : Ends[I].Request.Entries)
            RequestOf.insert(Entry, I);
    // Writes nothing when nothing was tried or no request holds the recipient. A missing "result"
    // therefore differs from "unknown", which means that the message may have gone.
    const auto PutEnd = [&](QJsonObject& One, qsizetype I) {
        if (!Tried || I < 0) return;
        One.insert(QStringLiteral("result"), EndName(Ends[I].End, P->Later));
        One.insert(QStringLiteral("reason"), Ends[I].End == TRequestEnd::Accepted || Ends[I].Reason.isEmpty()
                                                 ? QJsonValue()
                                                 : QJsonValue(Q(Ends[I].Reason)));
    };
    QJsonArray Requests;
    for (qsizetype I = 0; I < P->Texts.size(); ++I) {
        QJsonObject One;
        One.insert(QStringLiteral("text"), Lines(P->Texts[I].Text));
        QJsonArray Entries;
        for (const AnsiString& Entry : P->Texts[I].Entries) Entries.append(Q(Entry));
        One.insert(QStringLiteral("recipients"), Entries);
        // A text beyond the end of Ends is listed without a result, instead of reading outside the
        // list.
        PutEnd(One, I < Ends.size() ? I : -1);
        Requests.append(One);
    }
    J.insert(QStringLiteral("personal"), P->Personal);
    J.insert(QStringLiteral("requests"), Requests);
    QJsonArray Recipients;
    // The recipients stand in the order of the preview, and each finds its request through
    // RequestOf, since one request can hold several. With A, B, C and the requests [A, C] and [B],
    // C is recipient 2 but belongs to request 0.
    for (qsizetype I = 0; I < P->Recipients.Entries.size(); ++I) {
        const AnsiString& Entry = P->Recipients.Entries[I];
        QJsonObject One;
        One.insert(QStringLiteral("entry"), Q(Entry));
        const AnsiString Number = EntryNumber(Entry);
        One.insert(QStringLiteral("number"), Q(Number));
        const QString Name = EntryName(Entry);
        One.insert(QStringLiteral("name"), Name.isEmpty() ? QJsonValue() : QJsonValue(Name));
        // There are two kinds only: a number that is not domestic is told as foreign.
        One.insert(QStringLiteral("kind"),
                   NumberKind(Number) == nkDomestic ? QStringLiteral("domestic") : QStringLiteral("foreign"));
        // Given for a personal text only; a plain one can be read under "requests", where it
        // stands once for all its recipients.
        if (P->Personal && I < P->RecipientTexts.size())
            One.insert(QStringLiteral("text"), Lines(P->RecipientTexts[I]));
        PutEnd(One, RequestOf.value(Entry, -1));
        Recipients.append(One);
    }
    J.insert(QStringLiteral("recipients"), Recipients);
    J.insert(QStringLiteral("domestic"), P->Recipients.Domestic);
    J.insert(QStringLiteral("foreign"), P->Recipients.Foreign);
    // The longest and the shortest rendering of a personal text; for a plain text the two are
    // equal.
    J.insert(QStringLiteral("characters"), P->CharCount);
    J.insert(QStringLiteral("characters_min"), P->MinCharCount);
    // For a personal text the list is there even when empty, which tells that no field was
    // missing; for a plain text the key is left out.
    if (P->Personal) {
        QJsonArray Missing;
        for (const TMissingField& M : P->Missing) {
            QJsonObject One;
            One.insert(QStringLiteral("field"), QString::fromLatin1(FieldName(M.Field)));
            QJsonArray Entries;
            for (const AnsiString& Entry : M.Entries) Entries.append(Q(Entry));
            One.insert(QStringLiteral("recipients"), Entries);
            Missing.append(One);
        }
        J.insert(QStringLiteral("missing_fields"), Missing);
    }
    J.insert(QStringLiteral("parts"), P->Figures.Parts);
    J.insert(QStringLiteral("messages"), P->Figures.MessageCount);
    // Null and not an amount when prices are unknown, since Cost was then reckoned with prices of
    // 0.
    J.insert(QStringLiteral("price"), P->PricesKnown ? QJsonValue(Q(FormatAmount(P->Figures.Cost))) : QJsonValue());
    J.insert(QStringLiteral("balance"), P->BalanceKnown ? QJsonValue(Q(P->Balance)) : QJsonValue());
    // Formed by SendDateText, while the message uses MomentText, so a script should read the
    // moment here and not from the message.
    J.insert(QStringLiteral("send_at"),
             P->Later ? QJsonValue(Q(SendDateText(P->Moment.date(), P->Moment.time()))) : QJsonValue());
    return J;
}
