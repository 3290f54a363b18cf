/*
 * Checks what the command line program tells its user and when it asks first. MakePreview turns
 * text, recipients and prices into a TSendPreview; PreviewText shows it before a send, while
 * ResultText and ReportJson report a TRunResult afterwards as text or JSON. For sends of several
 * texts, RequestResults splits the summary into requests and CombinedOutcome folds their outcomes
 * into one. The last tests drive AskBeforeSend with scripted answers and the stream questions with
 * buffers, so nothing is sent and nobody has to type.
 */
#include "cli/Questions.h"
#include "cli/SendReport.h"
#include "platform/IniFile.h"
#include "settings/Settings.h"
#include "support/TestDir.h"
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// The data tables store these types in QVariant, which needs the declarations at global scope
// ahead of their use. The list of outcomes is a type of its own and needs its own declaration.
Q_DECLARE_METATYPE(TRunOutcome)
Q_DECLARE_METATYPE(QList<TRunOutcome>)
Q_DECLARE_METATYPE(TQuestions::TAnswer)

namespace {

// One entry without a name and one with, one domestic and one foreign. The counts are set by hand
// and must agree with Entries, since messages and price are worked out from them.
TRecipients TwoRecipients()
{
    TRecipients R;
    R.Entries = {"12 34 56 78", "+4612345678 > Lars Berg"};
    R.Domestic = 1;
    R.Foreign = 1;
    return R;
}

// Domestic 0.29, foreign 1.50; 161 characters: two parts.
TSendPreview Preview()
{
    // Amounts are whole ten-thousandths of a krone: 2900 is 0.29 and 15000 is 1.50. The final true
    // says that the prices are known. A text of 161 characters is one over what a single SMS
    // holds, hence two parts.
    TSendPreview P = MakePreview(AnsiString(161, 'x'), TwoRecipients(), "87654321", 2900, 15000, true);
    P.Balance = "100.00";
    P.BalanceKnown = true;
    return P;
}

// Answers from a script, recording what was asked.
class TScriptedQuestions : public TQuestions {
public:
    // Taken from the front, one for each question. When the script runs out the answer is No, so a
    // question too many changes the result instead of passing unseen.
    QList<TAnswer> Answers;
    QStringList Asked;
    TAnswer Ask(const QString& Caption, const QString&) override
    {
        // Only the caption is kept, because that is enough to tell the questions apart; the text
        // of the question is ignored.
        Asked.append(Caption);
        return Answers.isEmpty() ? TAnswer::No : Answers.takeFirst();
    }
};

} // namespace

class TSendReportTest : public QObject {
    Q_OBJECT

private slots:
    void ExitStatuses_data()
    {
        QTest::addColumn<TRunOutcome>("Outcome");
        QTest::addColumn<int>("Status");
        QTest::addColumn<QString>("Name");
        // Several outcomes share a status: sent, scheduled and dry_run all end with 0, refused,
        // declined and partial with 1. Only the name tells them apart, so a script that needs the
        // difference must read the JSON outcome.
        QTest::newRow("sent") << TRunOutcome::Sent << 0 << "sent";
        QTest::newRow("accepted for later") << TRunOutcome::Scheduled << 0 << "scheduled";
        QTest::newRow("dry run") << TRunOutcome::DryRun << 0 << "dry_run";
        QTest::newRow("refused by the service") << TRunOutcome::Refused << 1 << "refused";
        QTest::newRow("answered no") << TRunOutcome::Declined << 1 << "declined";
        QTest::newRow("question without terminal") << TRunOutcome::NoTerminal << 64 << "no_terminal";
        QTest::newRow("bad input") << TRunOutcome::BadInput << 65 << "bad_input";
        QTest::newRow("no connection") << TRunOutcome::NoConnection << 69 << "no_connection";
        QTest::newRow("file error") << TRunOutcome::FileError << 74 << "file_error";
        QTest::newRow("busy: try again") << TRunOutcome::Busy << 75 << "busy";
        // Kept away from the status of Busy, which invites another try. A text whose fate is
        // unknown may have gone out already, and trying again could send it twice.
        QTest::newRow("unknown: never 75") << TRunOutcome::Unknown << 76 << "unknown";
        QTest::newRow("several texts, not all went") << TRunOutcome::Partial << 1 << "partial";
        QTest::newRow("logon refused") << TRunOutcome::LogonRefused << 77 << "logon_refused";
        QTest::newRow("not set up") << TRunOutcome::NotSetUp << 78 << "not_set_up";
    }
    void ExitStatuses()
    {
        QFETCH(TRunOutcome, Outcome);
        QFETCH(int, Status);
        QFETCH(QString, Name);
        QCOMPARE(ExitStatusFor(Outcome), Status);
        QCOMPARE(OutcomeName(Outcome), Name);
    }

    // The window's figures: characters, messages, price; sender, recipients.
    void PreviewLines()
    {
        const TSendPreview P = Preview();
        // Two parts to each of two recipients make 4 messages. The cost is two parts at each
        // price, (2900 + 15000) * 2 = 35800, shown as kr 3.58.
        QCOMPARE(P.Figures.MessageCount, 4);
        QCOMPARE(P.Figures.Cost, qint64((2900 + 15000) * 2));
        const QString T = PreviewText(P);
        for (const char* Line : {"Fra: 87654321\n", "Til: 2 modtagere (1 i Danmark, 1 i udlandet)\n",
                                 "  12 34 56 78\n", "  +4612345678 > Lars Berg\n",
                                 "Tekst: 161 tegn, 4 beskeder, kr 3.58 (anslået)\n", "Saldo: kr 100.00\n"})
            QVERIFY2(T.contains(QString::fromUtf8(Line)), qPrintable(T + " lacks " + Line));
        // The line with the time of sending belongs to scheduled sends only, and Later is not set
        // here.
        QVERIFY(!T.contains("Sendes"));

        // The last argument says that the prices are unknown, though two are passed. They must not
        // leak into the figures: the text reads "pris ukendt" and Cost stays 0. The balance was
        // never marked as known, and the empty sender gets words of its own.
        TSendPreview Unknown = MakePreview("Hej", TwoRecipients(), {}, 2900, 15000, false);
        Unknown.Later = true;
        Unknown.Moment = QDateTime(QDate(2026, 12, 24), QTime(9, 0, 5));
        const QString U = PreviewText(Unknown);
        for (const char* Line : {"Fra: (intet afsendernummer valgt)\n", "Tekst: 3 tegn, 2 beskeder, pris ukendt\n",
                                 "Saldo: ukendt\n", "Sendes: 24-12-2026 kl. 09:00:05\n"})
            QVERIFY2(U.contains(QString::fromUtf8(Line)), qPrintable(U + " lacks " + Line));
        QCOMPARE(Unknown.Figures.Cost, qint64(0)); // unknown prices count nothing

        // One recipient and one message take the singular forms. A known price of nothing is shown
        // as kr 0.00, unlike an unknown one.
        TSendPreview One = MakePreview("Hej", TRecipients{{"12345678"}, 1, 0}, {}, 0, 0, true);
        QVERIFY(PreviewText(One).contains("Til: 1 modtager (1 i Danmark, 0 i udlandet)"));
        QVERIFY(PreviewText(One).contains("1 besked, kr 0.00"));
    }

    void ResultLines_data()
    {
        QTest::addColumn<TRunOutcome>("Outcome");
        // A piece that the result must contain, not the whole of it.
        QTest::addColumn<QString>("Text");
        QTest::newRow("sent") << TRunOutcome::Sent << "SMS afsendt.";
        QTest::newRow("scheduled") << TRunOutcome::Scheduled << QString::fromUtf8("sendes 24-12-2026 kl. 09:00:00");
        QTest::newRow("refused: the service's text decoded")
            << TRunOutcome::Refused << QString::fromUtf8("SMS´en blev ikke sendt. Fejl: Ugyldigt nummer & andet");
        QTest::newRow("no connection") << TRunOutcome::NoConnection << "ingen forbindelse til Pelko";
        QTest::newRow("busy") << TRunOutcome::Busy << QString::fromUtf8("Prøv igen om lidt");
        QTest::newRow("unknown") << TRunOutcome::Unknown << QString::fromUtf8("Det vides ikke, om SMS´en blev sendt");
        QTest::newRow("logon refused")
            << TRunOutcome::LogonRefused
            << QString::fromUtf8("mobilnummer 12345678: Forkert kode\n\nRet mobilnummer eller adgangskode");
        QTest::newRow("not set up") << TRunOutcome::NotSetUp << QString::fromUtf8("opsætnings fanen");
        QTest::newRow("declined") << TRunOutcome::Declined << "du svarede nej";
        QTest::newRow("bad input") << TRunOutcome::BadInput << "Teksten er tom.\nIntet sendt.";
    }
    void ResultLines()
    {
        QFETCH(TRunOutcome, Outcome);
        QFETCH(QString, Text);
        // Every row gets the same filled-in preview and result, with schedule, service error,
        // logon refusal and errors all set. Only Outcome differs, so ResultText must choose by it
        // which of them to show.
        TSendPreview P = Preview();
        P.Later = true;
        P.Moment = QDateTime(QDate(2026, 12, 24), QTime(9, 0));
        TRunResult R;
        R.Outcome = Outcome;
        // The service's text carries HTML entities; the row for Refused expects "&" where this has
        // "&amp;".
        R.Service = {17, "Ugyldigt nummer &amp; andet"};
        R.Mobile = "12345678";
        R.LogonRefusal = "Forkert kode";
        R.Errors = QStringList{QString::fromUtf8("Teksten er tom.")};
        const QString T = ResultText(R, P);
        QVERIFY2(T.contains(Text), qPrintable(T));
        // The output goes to a terminal or a pipe, so it ends with one whole line and holds no
        // carriage returns, even where the message has several lines.
        QVERIFY(T.endsWith('\n') && !T.contains('\r'));
        QVERIFY(!T.contains("Saldo nu"));
        // The new balance is shown only when it is marked as known. The result is printed without
        // it first and then with it, and there it must be the last line.
        R.BalanceAfter = "96.42";
        R.BalanceAfterKnown = true;
        QVERIFY(ResultText(R, P).endsWith(QString::fromUtf8("\nSaldo nu: kr 96.42\n")));
    }

    void Json()
    {
        TSendPreview P = Preview();
        P.Later = true;
        P.Moment = QDateTime(QDate(2026, 12, 24), QTime(9, 0));
        TRunResult R;
        R.Outcome = TRunOutcome::Refused;
        R.Service = {17, "Ugyldigt &lt;nummer&gt;"};
        // Written out and parsed again, so the checks see what a reader of the output would get
        // and not only the object in memory.
        const QJsonObject J = QJsonDocument::fromJson(QJsonDocument(ReportJson(&P, R)).toJson()).object();
        QCOMPARE(J["outcome"].toString(), QStringLiteral("refused"));
        QCOMPARE(J["exit_status"].toInt(), 1);
        QCOMPARE(J["service_code"].toInt(), 17);
        QCOMPARE(J["service_error"].toString(), QStringLiteral("Ugyldigt <nummer>"));
        // "message" holds the full sentence for people, while "service_error" above is the
        // service's own text with the entities decoded.
        QVERIFY(J["message"].toString().startsWith(QString::fromUtf8("SMS´en blev ikke sendt")));
        QCOMPARE(J["from"].toString(), QStringLiteral("87654321"));
        QCOMPARE(J["characters"].toInt(), 161);
        // Parts are counted for one recipient, messages for all of them: 2 parts times 2
        // recipients is 4.
        QCOMPARE(J["parts"].toInt(), 2);
        QCOMPARE(J["messages"].toInt(), 4);
        QCOMPARE(J["domestic"].toInt(), 1);
        QCOMPARE(J["foreign"].toInt(), 1);
        // Amounts are strings with two decimals, so that a reader does not get them through
        // floating point.
        QCOMPARE(J["price"].toString(), QStringLiteral("3.58"));
        QCOMPARE(J["balance"].toString(), QStringLiteral("100.00"));
        QVERIFY(J["balance_after"].isNull());
        // Local time in ISO form without a zone, the same form that --senere takes.
        QCOMPARE(J["send_at"].toString(), QStringLiteral("2026-12-24T09:00:00"));
        const QJsonArray Recipients = J["recipients"].toArray();
        QCOMPARE(Recipients.size(), 2);
        // "entry" keeps what the user typed, blanks included, while "number" is the bare number
        // taken from it. A name is split off at the ">" or is null when there is none.
        QCOMPARE(Recipients[0].toObject()["entry"].toString(), QStringLiteral("12 34 56 78"));
        QCOMPARE(Recipients[0].toObject()["number"].toString(), QStringLiteral("12345678"));
        QVERIFY(Recipients[0].toObject()["name"].isNull());
        QCOMPARE(Recipients[0].toObject()["kind"].toString(), QStringLiteral("domestic"));
        QCOMPARE(Recipients[1].toObject()["number"].toString(), QStringLiteral("+4612345678"));
        QCOMPARE(Recipients[1].toObject()["name"].toString(), QStringLiteral("Lars Berg"));
        QCOMPARE(Recipients[1].toObject()["kind"].toString(), QStringLiteral("foreign"));

        // Unknown figures are null, never 0.00; no schedule is null.
        TSendPreview U = MakePreview("Hej", TwoRecipients(), {}, 0, 0, false);
        TRunResult Sent;
        Sent.Outcome = TRunOutcome::Sent;
        // The balance after the send stands on its own flag. It is reported here although the
        // preview knew neither price nor balance.
        Sent.BalanceAfter = "99.00";
        Sent.BalanceAfterKnown = true;
        const QJsonObject K = ReportJson(&U, Sent);
        // An absent key would not count as null, so these four must be present. Keys that belong
        // to another kind of result are left out altogether, as checked below.
        QVERIFY(K["price"].isNull() && K["balance"].isNull() && K["send_at"].isNull() && K["from"].isNull());
        QCOMPARE(K["balance_after"].toString(), QStringLiteral("99.00"));
        QVERIFY(!K.contains("service_code") && !K.contains("errors"));

        // Before there was anything to show: the faults only.
        TRunResult Bad;
        Bad.Outcome = TRunOutcome::BadInput;
        Bad.Errors = QStringList{"a", "b"};
        // Without a preview, passed as a null pointer, there are no recipients or figures to
        // report; the outcome, its status and the errors remain.
        const QJsonObject E = ReportJson(nullptr, Bad);
        QCOMPARE(E["exit_status"].toInt(), 65);
        QCOMPARE(E["errors"].toArray().size(), 2);
        QVERIFY(!E.contains("recipients"));
    }

    // A send of several texts ends as its requests did: alike, as the one
    // request would have (so all unknown is 76, never a retry); unlike,
    // Partial.
    void CombinedOutcomes_data()
    {
        QTest::addColumn<QList<TRunOutcome>>("Requests");
        QTest::addColumn<TRunOutcome>("Run");
        using O = TRunOutcome;
        QTest::newRow("all sent") << QList<O>{O::Sent, O::Sent, O::Sent} << O::Sent;
        QTest::newRow("all scheduled") << QList<O>{O::Scheduled, O::Scheduled} << O::Scheduled;
        QTest::newRow("all unknown") << QList<O>{O::Unknown, O::Unknown} << O::Unknown;
        QTest::newRow("none reached the service") << QList<O>{O::NoConnection, O::NoConnection} << O::NoConnection;
        QTest::newRow("all refused") << QList<O>{O::Refused, O::Refused} << O::Refused;
        // A single ending that differs is enough for Partial, wherever it stands in the list.
        QTest::newRow("one refused") << QList<O>{O::Sent, O::Refused, O::Sent} << O::Partial;
        QTest::newRow("one unknown") << QList<O>{O::Sent, O::Unknown} << O::Partial;
        // Partial does not promise that anything was sent: here nothing is confirmed, only the
        // endings differ.
        QTest::newRow("refused and unknown") << QList<O>{O::Refused, O::Unknown} << O::Partial;
    }
    void CombinedOutcomes()
    {
        QFETCH(QList<TRunOutcome>, Requests);
        QFETCH(TRunOutcome, Run);
        QList<TRequestResult> Results;
        // The End is Accepted in each result and only Outcome varies, so the expected values can
        // only be met by going by Outcome.
        for (TRunOutcome O : Requests) Results.append({{}, TRequestEnd::Accepted, O, {}});
        QCOMPARE(CombinedOutcome(Results), Run);
    }

    // The window's summary of a send of many, request by request: each
    // request's recipients share its ending; one kept back by an error is
    // never alike with the others.
    void RequestsFromTheSummary()
    {
        // The summary lists the inputs in order, and apart from them the recipients that failed,
        // in three lists. It has no list of successes: a request whose recipients are in none of
        // the three counts as accepted.
        TSendManySummary S;
        for (const char* Text : {"Hej Anna", "Hej Bo", "Hej Carl", "Hej Dorte"}) {
            TSendInput In;
            In.Text = Text;
            // mid(4) drops "Hej " and leaves the name, so "Hej Bo" goes to Bo1 and Bo2. The lists
            // below refer to the requests through these entries.
            In.Entries = {AnsiString(Text).mid(4) + "1", AnsiString(Text).mid(4) + "2"};
            S.Inputs.append(In);
        }
        S.Refused = {{"Bo1", 1, "For lav saldo"}, {"Bo2", 1, "For lav saldo"}};
        S.Unknown = {{"Carl1", 2, "intet svar"}, {"Carl2", 2, "intet svar"}};
        S.NotStarted = {{"Dorte1", 3, "stoppet af en fejl"}, {"Dorte2", 3, "stoppet af en fejl"}};
        const QList<TRequestResult> R = RequestResults(S);
        QCOMPARE(R.size(), 4);
        // Anna's entries are in no list, so her request is accepted and its outcome is Sent.
        QCOMPARE(R[0].End, TRequestEnd::Accepted);
        QCOMPARE(R[0].Outcome, TRunOutcome::Sent);
        QCOMPARE(R[0].Request.Entries, (QList<AnsiString>{"Anna1", "Anna2"}));
        QCOMPARE(R[1].End, TRequestEnd::Refused);
        QCOMPARE(R[1].Reason, AnsiString("For lav saldo"));
        QCOMPARE(R[2].End, TRequestEnd::Unknown);
        QCOMPARE(R[2].Outcome, TRunOutcome::Unknown);
        QCOMPARE(R[3].End, TRequestEnd::NotSent);
        // The four requests end in four ways, so the run as a whole is Partial.
        QCOMPARE(CombinedOutcome(R), TRunOutcome::Partial);

        TRunResult Run;
        Run.Requests = R;
        Run.Outcome = CombinedOutcome(R);
        // Four requests of two recipients make 8, and only Anna's two are sent. The endings that
        // need attention come first, each recipient with its reason, and the sent ones last. An
        // empty preview will do, since the lines are made from the requests.
        QCOMPARE(ResultText(Run, TSendPreview()),
                 QString::fromUtf8("2 af 8 sendt.\nAfvist af Pelko:\n  Bo1 (For lav saldo)\n  Bo2 (For lav saldo)\n"
                                   "Måske sendt (Pelko svarede ikke som ventet; se efter, før du sender igen):\n"
                                   "  Carl1 (intet svar)\n  Carl2 (intet svar)\n"
                                   "Ikke sendt:\n  Dorte1 (stoppet af en fejl)\n  Dorte2 (stoppet af en fejl)\n"
                                   "Sendt:\n  Anna1\n  Anna2\n"));
    }

    // A text with fields: the exact figures per recipient (his length, his
    // price), what the first one gets, who lacks a field; in JSON each
    // recipient's own text and outcome.
    void PersonalPreview()
    {
        TRecipients Recipients;
        Recipients.Entries = {"40404040 > Anna Berg", "+4612345678 > Lars", "70707070"};
        Recipients.Domestic = 2;
        Recipients.Foreign = 1;
        QList<TRecipientFields> Fields(3);
        // In the same order as Recipients.Entries. The number without a name has empty name fields
        // and a false first flag, which leads to the missing field reported below; the second flag
        // is true only for the foreign number.
        Fields[0] = {"40404040 > Anna Berg", "Anna", "Berg", "Anna Berg", "40404040", true, false};
        Fields[1] = {"+4612345678 > Lars", "Lars", "", "Lars", "+4612345678", true, true};
        Fields[2] = {"70707070", "", "", "", "70707070", false, false};
        // The 150 characters put the limit of 160 between the recipients: with a name the text
        // needs two parts, without one it just fits in one. The same template therefore costs them
        // different amounts.
        const TPersonalText Text(AnsiString(150, 'x') + " {navn}\r\nHilsen");
        TSendInput Send;
        Send.Text = Text.Text();
        // One request for each different text, here three for three recipients. The results
        // further down rely on their having the same order as Fields.
        const QList<TSendInput> Requests = PersonalSends(Send, Text, Fields);
        TSendPreview P = MakePreview(Text, Recipients, Fields, Requests, "87654321", 2900, 15000, true);
        // 150 + 1 + name + 2 + 6: Anna's 168 (2 parts), Lars' 163 (2, foreign), the typed one's 159 (1).
        QVERIFY(P.Personal);
        // Counted for each recipient: 2 + 2 + 1. The cost follows the same split, 5800 for Anna,
        // 30000 for Lars and 2900 for the last, together 38700 or kr 3.87.
        QCOMPARE(P.Figures.MessageCount, 5);
        QCOMPARE(P.Figures.Cost, qint64(2 * 2900 + 2 * 15000 + 2900));
        const QString Lines = PreviewText(P);
        // The lengths appear as a range from the shortest text to the longest. The sample is the
        // first recipient's text with each line indented by two blanks, and whoever lacks a field
        // is named by number.
        QVERIFY2(Lines.contains(QString::fromUtf8("Tekst: 159–168 tegn, 5 beskeder, kr 3.87 (anslået)\n"))
                     && Lines.contains(QString::fromUtf8("3 forskellige tekster til 3 modtagere"))
                     && Lines.contains(QString::fromUtf8("40404040 > Anna Berg får:\n  ") + QString(150, 'x')
                                       + QString::fromUtf8(" Anna Berg\n  Hilsen\n"))
                     && Lines.contains(QString::fromUtf8("Mangler: 1 modtager har intet navn: 70707070\n")),
                 qPrintable(Lines));

        TRunResult R;
        R.Outcome = TRunOutcome::Partial;
        // Each result repeats the text and entries of its request, so that the report can find the
        // ending that belongs to each recipient.
        R.Requests = {{{Requests[0].Text, Requests[0].Entries}, TRequestEnd::Accepted, TRunOutcome::Sent, {}},
                      {{Requests[1].Text, Requests[1].Entries}, TRequestEnd::Unknown, TRunOutcome::Unknown, "intet svar"},
                      {{Requests[2].Text, Requests[2].Entries}, TRequestEnd::Refused, TRunOutcome::Refused, "Nej"}};
        const QJsonObject J = ReportJson(&P, R);
        QCOMPARE(J["outcome"].toString(), QStringLiteral("partial"));
        // "characters" is the longest text and "characters_min" the shortest.
        QCOMPARE(J["characters"].toInt(), 168);
        QCOMPARE(J["characters_min"].toInt(), 159);
        QCOMPARE(J["requests"].toArray().size(), 3);
        const QJsonObject Lars = J["recipients"].toArray()[1].toObject();
        // The line break was \r\n in the template and is a plain \n in the report. The name has
        // taken the place of the field.
        QCOMPARE(Lars["text"].toString(), QString(150, 'x') + QStringLiteral(" Lars\nHilsen"));
        QCOMPARE(Lars["result"].toString(), QStringLiteral("unknown"));
        QCOMPARE(Lars["reason"].toString(), QStringLiteral("intet svar"));
        QCOMPARE(J["recipients"].toArray()[0].toObject()["result"].toString(), QStringLiteral("sent"));
        QCOMPARE(J["recipients"].toArray()[2].toObject()["result"].toString(), QStringLiteral("refused"));
        // Grouped by field: one object for "navn" with the recipients that lack it, not one object
        // for each recipient.
        const QJsonArray Missing = J["missing_fields"].toArray();
        QCOMPARE(Missing.size(), 1);
        QCOMPARE(Missing[0].toObject()["field"].toString(), QStringLiteral("navn"));
        QCOMPARE(Missing[0].toObject()["recipients"].toArray()[0].toString(), QStringLiteral("70707070"));

        // A text without fields: one request, today's figures, and the
        // run's outcome for every recipient.
        const TPersonalText Plain("Hej {1234}");
        TSendInput PlainSend;
        PlainSend.Text = Plain.Text();
        // {1234} is no field, so the braces stay in the text and all three recipients share it.
        // The same call as for a personal text then gives one request and plain figures, one part
        // to each of three.
        const TSendPreview Q = MakePreview(Plain, Recipients, Fields, PersonalSends(PlainSend, Plain, Fields), "87654321",
                                           2900, 15000, true);
        QVERIFY(!Q.Personal && !PreviewText(Q).contains("Personlig"));
        QCOMPARE(Q.Figures.MessageCount, 3);
        TRunResult Refused;
        // This result has no request list. The recipients take the outcome and the service's
        // reason from the run, and the one request comes from the preview.
        Refused.Outcome = TRunOutcome::Refused;
        Refused.Service = {4, "For lav saldo"};
        const QJsonObject K = ReportJson(&Q, Refused);
        QCOMPARE(K["personal"].toBool(), false);
        QVERIFY(!K.contains("missing_fields"));
        QCOMPARE(K["requests"].toArray().size(), 1);
        for (const QJsonValue& One : K["recipients"].toArray()) {
            // A text shared by all is not repeated for each recipient.
            QVERIFY(!One.toObject().contains("text"));
            QCOMPARE(One.toObject()["result"].toString(), QStringLiteral("refused"));
            QCOMPARE(One.toObject()["reason"].toString(), QStringLiteral("For lav saldo"));
        }
    }

    // The window's questions, in its order, by its settings and amounts.
    void Questions_data()
    {
        QTest::addColumn<bool>("Confirm");
        QTest::addColumn<int>("Threshold");
        QTest::addColumn<int>("Messages");
        QTest::addColumn<qint64>("Cost");
        QTest::addColumn<bool>("Known");
        QTest::addColumn<QString>("Balance");
        QTest::addColumn<QStringList>("Asked");

        const QString Confirm = QString::fromUtf8("Bekræft SMS afsendelse");
        const QString Cost = QString::fromUtf8("Saldoen rækker ikke");
        QTest::newRow("nothing to ask") << false << 0 << 6 << qint64(10000) << true << "5.00" << QStringList{};
        // The question comes when there are more messages than the threshold: 1 is more than 0, 6
        // is more than 5, but 6 is not more than 6. With confirmation switched off the threshold
        // has no effect.
        QTest::newRow("threshold 0: always") << true << 0 << 1 << qint64(0) << true << "5.00" << QStringList{Confirm};
        QTest::newRow("threshold 5, 6 messages: asks") << true << 5 << 6 << qint64(0) << true << "5.00"
                                                       << QStringList{Confirm};
        QTest::newRow("threshold 6, 6 messages: sends") << true << 6 << 6 << qint64(0) << true << "5.00"
                                                        << QStringList{};
        QTest::newRow("threshold without confirmation") << false << 0 << 6 << qint64(0) << true << "5.00"
                                                        << QStringList{};
        // The balance "5.00" equals 50000 in the units of the cost. One unit more brings the
        // question, exactly 50000 does not.
        QTest::newRow("cost over balance") << false << 0 << 1 << qint64(50001) << true << "5.00" << QStringList{Cost};
        QTest::newRow("cost equal to balance") << false << 0 << 1 << qint64(50000) << true << "5.00" << QStringList{};
        QTest::newRow("both, in the window's order")
            << true << 0 << 1 << qint64(50001) << true << "5.00" << QStringList{Confirm, Cost};
        // The cost would exceed the balance, but while the amounts are not known the comparison is
        // not made.
        QTest::newRow("amounts unknown: no cost question")
            << false << 0 << 1 << qint64(50001) << false << "5.00" << QStringList{};
        // A balance that cannot be read as a number counts as unknown, even with the flags set.
        QTest::newRow("balance no number") << false << 0 << 1 << qint64(50001) << true << "-,--" << QStringList{};
    }
    void Questions()
    {
        QFETCH(bool, Confirm);
        QFETCH(int, Threshold);
        QFETCH(int, Messages);
        QFETCH(qint64, Cost);
        QFETCH(bool, Known);
        QFETCH(QString, Balance);
        QFETCH(QStringList, Asked);
        TTestDir Dir;
        // The settings pass through a real ini file, made anew for every row so that no row sees
        // the values of the one before.
        TIniFile Ini(Dir.File("PelkoVivozav.ini"));
        WriteSetting(Ini, SettingsKeys::BekraeftAfsendelse, Confirm);
        WriteSetting(Ini, SettingsKeys::BekraeftAfsendelseAntal, Threshold);

        TScriptedQuestions Yes;
        // Enough for both questions. With fewer, the row that asks twice would run into the
        // script's No.
        Yes.Answers = {TQuestions::TAnswer::Yes, TQuestions::TAnswer::Yes};
        QString Deciding;
        // Known is passed twice, for the two flags about the amounts; the rows do not test them
        // apart.
        QCOMPARE(AskBeforeSend(Yes, false, Ini, Messages, Cost, Known, Known, Balance.toLatin1(), Deciding),
                 TQuestions::TAnswer::Yes);
        QCOMPARE(Yes.Asked, Asked);

        // --ja: nothing asked, the send goes on.
        TScriptedQuestions Nobody;
        // This script is empty and would answer No, so a Yes can only mean that nobody was asked.
        QCOMPARE(AskBeforeSend(Nobody, true, Ini, Messages, Cost, Known, Known, Balance.toLatin1(), Deciding),
                 TQuestions::TAnswer::Yes);
        QVERIFY(Nobody.Asked.isEmpty());

        // The first answer that is not yes decides, and nothing more is asked.
        if (!Asked.isEmpty()) {
            TScriptedQuestions No;
            // One answer only. Were a second question put after it, the row with both would record
            // two captions and fail the check of Asked.
            No.Answers = {TQuestions::TAnswer::NoTerminal};
            QCOMPARE(AskBeforeSend(No, false, Ini, Messages, Cost, Known, Known, Balance.toLatin1(), Deciding),
                     TQuestions::TAnswer::NoTerminal);
            QCOMPARE(No.Asked, QStringList{Asked.first()});
            // Deciding names the question that stopped the send, so that the message about the
            // missing terminal can tell which it was and point to --ja.
            QCOMPARE(Deciding, Asked.first());
            QVERIFY(NoTerminalText(Deciding).contains("--ja"));
        }
    }

    void TerminalAnswers_data()
    {
        QTest::addColumn<QByteArray>("Typed");
        QTest::addColumn<TQuestions::TAnswer>("Answer");
        // A yes is j, ja or yes, in upper or lower case and with blanks around it. Anything else
        // is no, including an empty line, the end of the input and words that merely begin with
        // ja.
        QTest::newRow("j") << QByteArray("j\n") << TQuestions::TAnswer::Yes;
        QTest::newRow("Ja with blanks") << QByteArray("  Ja \n") << TQuestions::TAnswer::Yes;
        QTest::newRow("yes") << QByteArray("YES\n") << TQuestions::TAnswer::Yes;
        QTest::newRow("empty line: no") << QByteArray("\n") << TQuestions::TAnswer::No;
        QTest::newRow("end of input: no") << QByteArray() << TQuestions::TAnswer::No;
        // The j on the second line must not count: one question takes one line.
        QTest::newRow("nej") << QByteArray("nej\nj\n") << TQuestions::TAnswer::No;
        QTest::newRow("jaja") << QByteArray("jaja\n") << TQuestions::TAnswer::No;
    }
    void TerminalAnswers()
    {
        QFETCH(QByteArray, Typed);
        QFETCH(TQuestions::TAnswer, Answer);
        // The buffer reads Typed in place, so Typed must live as long as In and stay unchanged.
        QBuffer In(&Typed);
        QVERIFY(In.open(QIODevice::ReadOnly));
        QBuffer Out;
        QVERIFY(Out.open(QIODevice::WriteOnly));
        TStreamQuestions Q(In, Out);
        QCOMPARE(Q.Ask(QString::fromUtf8("Bekræft SMS afsendelse"), QStringLiteral("Vil du sende SMS")), Answer);
        // The prompt ends without a line break, so the answer is typed beside it. The capital N
        // marks what an empty line means.
        QCOMPARE(Out.data(), QString::fromUtf8("Bekræft SMS afsendelse: Vil du sende SMS [j/N] ").toUtf8());
        // Only the answer's line is taken from the terminal.
        QCOMPARE(In.pos(), qint64(Typed.indexOf('\n') + 1));
    }

    void NoTerminal()
    {
        // A terminal that cannot be opened is reported as NoTerminal and not as No. The two lead
        // to different exit statuses, 64 and 1, so a cron job can tell an unasked question from a
        // refusal.
        TTerminalQuestions Q(QStringLiteral("/nonexistent/tty"));
        QCOMPARE(Q.Ask("a", "b"), TQuestions::TAnswer::NoTerminal);
    }
};

QTEST_GUILESS_MAIN(TSendReportTest)
#include "tst_SendReport.moc"
