#include "cli/SendReport.h"
#include "addressbook/NumberRules.h"
#include "service/AccountRules.h"
#include "service/XmlText.h"
#include <limits>
#include <QJsonArray>

namespace {

QString Q(const AnsiString& Text) { return AnsiToQString(Text); }

// Boxes of the window break their lines with CR; a terminal wants LF.
QString Lines(const AnsiString& Text)
{
    QString S = Q(Text);
    S.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    S.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return S;
}

QString MomentText(const QDateTime& Moment)
{
    return Moment.toString(QStringLiteral("dd-MM-yyyy 'kl.' HH:mm:ss"));
}

// "12345678 > Hans Petersen": the name after the first '>', as the window
// made the entry; none for a typed number.
QString EntryName(const AnsiString& Entry)
{
    const qsizetype Arrow = Entry.indexOf('>');
    return Arrow < 0 ? QString() : Q(TrimAnsi(Entry.mid(Arrow + 1)));
}

} // namespace

int ExitStatusFor(TRunOutcome Outcome)
{
    switch (Outcome) {
    case TRunOutcome::DryRun:
    case TRunOutcome::Sent:
    case TRunOutcome::Scheduled: return ExitSent;
    case TRunOutcome::Refused:
    case TRunOutcome::Declined: return ExitNotSent;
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
    case TRunOutcome::LogonRefused: return QStringLiteral("logon_refused");
    case TRunOutcome::NotSetUp: return QStringLiteral("not_set_up");
    case TRunOutcome::BadInput: return QStringLiteral("bad_input");
    case TRunOutcome::FileError: return QStringLiteral("file_error");
    }
    return QStringLiteral("unknown");
}

TSendPreview MakePreview(const AnsiString& Text, const TRecipients& Recipients, const AnsiString& From,
                         qint64 DomesticPrice, qint64 ForeignPrice, bool PricesKnown)
{
    TSendPreview P;
    P.From = From;
    P.Recipients = Recipients;
    P.CharCount = int(qMin<qsizetype>(Text.size(), std::numeric_limits<int>::max()));
    P.PricesKnown = PricesKnown;
    P.Figures = MessageFigures(P.CharCount, Recipients.Domestic, Recipients.Foreign, PricesKnown ? DomesticPrice : 0,
                               PricesKnown ? ForeignPrice : 0);
    return P;
}

QString PreviewText(const TSendPreview& P)
{
    QString S;
    S += QString::fromUtf8("Fra: %1\n").arg(P.From.isEmpty() ? QString::fromUtf8("(intet afsendernummer valgt)") : Q(P.From));
    const int Count = P.Recipients.Domestic + P.Recipients.Foreign;
    S += QString::fromUtf8("Til: %1 %2 (%3 i Danmark, %4 i udlandet)\n")
             .arg(Count)
             .arg(Count == 1 ? QString::fromUtf8("modtager") : QString::fromUtf8("modtagere"))
             .arg(P.Recipients.Domestic)
             .arg(P.Recipients.Foreign);
    for (const AnsiString& Entry : P.Recipients.Entries)
        S += QStringLiteral("  ") + Q(Entry) + QLatin1Char('\n');
    S += QString::fromUtf8("Tekst: %1, %2, %3\n")
             .arg(Q(P.Figures.CharsText), Q(P.Figures.MessagesText),
                  P.PricesKnown ? Q(P.Figures.PriceText) + QString::fromUtf8(" (anslået)")
                                : QString::fromUtf8("pris ukendt"));
    S += QString::fromUtf8("Saldo: %1\n").arg(P.BalanceKnown ? QStringLiteral("kr ") + Q(P.Balance)
                                                               : QString::fromUtf8("ukendt"));
    if (P.Later)
        S += QString::fromUtf8("Sendes: %1\n").arg(MomentText(P.Moment));
    return S;
}

QString ResultText(const TRunResult& R, const TSendPreview& P)
{
    QString S;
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

QJsonObject ReportJson(const TSendPreview* P, const TRunResult& R)
{
    QJsonObject J;
    J.insert(QStringLiteral("outcome"), OutcomeName(R.Outcome));
    J.insert(QStringLiteral("exit_status"), ExitStatusFor(R.Outcome));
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
    QJsonArray Recipients;
    for (const AnsiString& Entry : P->Recipients.Entries) {
        QJsonObject One;
        One.insert(QStringLiteral("entry"), Q(Entry));
        const AnsiString Number = EntryNumber(Entry);
        One.insert(QStringLiteral("number"), Q(Number));
        const QString Name = EntryName(Entry);
        One.insert(QStringLiteral("name"), Name.isEmpty() ? QJsonValue() : QJsonValue(Name));
        One.insert(QStringLiteral("kind"),
                   NumberKind(Number) == nkDomestic ? QStringLiteral("domestic") : QStringLiteral("foreign"));
        Recipients.append(One);
    }
    J.insert(QStringLiteral("recipients"), Recipients);
    J.insert(QStringLiteral("domestic"), P->Recipients.Domestic);
    J.insert(QStringLiteral("foreign"), P->Recipients.Foreign);
    J.insert(QStringLiteral("characters"), P->CharCount);
    J.insert(QStringLiteral("parts"), P->Figures.Parts);
    J.insert(QStringLiteral("messages"), P->Figures.MessageCount);
    J.insert(QStringLiteral("price"), P->PricesKnown ? QJsonValue(Q(FormatAmount(P->Figures.Cost))) : QJsonValue());
    J.insert(QStringLiteral("balance"), P->BalanceKnown ? QJsonValue(Q(P->Balance)) : QJsonValue());
    J.insert(QStringLiteral("send_at"),
             P->Later ? QJsonValue(Q(SendDateText(P->Moment.date(), P->Moment.time()))) : QJsonValue());
    return J;
}
