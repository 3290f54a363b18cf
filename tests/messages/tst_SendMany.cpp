// A send of many requests: a few on their way at once, answers in any
// order, Cancel, the summary, and the send again to those that did not get
// their message. The account's requests are recorded and answered by hand;
// one test sends over TLS to the local stand-in.
#include "addressbook/NumberRules.h"
#include "cli/AccountSession.h"
#include "logs/Logs.h"
#include "messages/SendMany.h"
#include "platform/IniFile.h"
#include "settings/Settings.h"
#include "support/FakeOperator.h"
#include "support/RecordingAccount.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <optional>
#include <stdexcept>

namespace {
const QDateTime Noon(QDate(2026, 12, 17), QTime(12, 0, 5));

const AnsiString Accepted = "<ResultCode>0</ResultCode><ErrorString />";

class THost : public TPageHost {
public:
    void ShowStatus(const AnsiString& Text, int, int, bool Log) override
    {
        Statuses.append(Text);
        if (Log) Lines.append(Text);
    }
    QList<AnsiString> Statuses;
    void WriteLog(const AnsiString& Text) override { Lines.append(Text); }
    TPrompter& Prompter() override { return Boxes; }
    QDateTime Now() const override { return Noon; }
    int ExecDialog(QDialog&) override { return 0; }
    QWidget* DialogParent() override { return nullptr; }
    QList<AnsiString> Lines;
    TScriptedPrompter Boxes;
};

// "Tekst 07" to "3000007": one request per text, one recipient each.
TSendInput Personal(int I, int Recipients = 1)
{
    TSendInput In;
    In.FromNumber = "12345678";
    In.Text = "Tekst " + AnsiString::number(I).rightJustified(2, '0');
    for (int R = 0; R < Recipients; ++R)
        In.Entries.append(AnsiString::number(3000000 + I * 10 + R) + " > Person " + AnsiString::number(I));
    return In;
}

QList<TSendInput> List(int N)
{
    QList<TSendInput> L;
    for (int I = 0; I < N; ++I) L.append(Personal(I));
    return L;
}

struct TRig {
    TTestDir Dir;
    TIniFile Settings { Dir.File("PelkoVivozav.ini") };
    THost Host;
    TRecordingAccount Recording { Settings, Host };
    // Throws instead of writing once it has written this many lines (-1:
    // never), as an activity log on a full disc does.
    int LogLinesLeft = -1;
    QString SentFile = Dir.File("SendteSMS.txt");
    TSender Sender { Recording.Account(),
                     [this](const AnsiString& T) {
                         if (LogLinesLeft == 0) throw std::runtime_error("Kan ikke skrive til Log.txt");
                         if (LogLinesLeft > 0) --LogLinesLeft;
                         Host.WriteLog(T);
                     },
                     [this](const AnsiString& T, int C, int S, bool L) { Host.ShowStatus(T, C, S, L); }, SentFile,
                     [] { return Noon; } };
    TSendMany Many { Sender };
    QList<std::pair<int, int>> Progress;
    std::optional<TSendManySummary> Summary;
    int Finishes = 0;

    TRig()
    {
        QObject::connect(&Many, &TSendMany::Progress, [this](int D, int T) { Progress.append({D, T}); });
        QObject::connect(&Many, &TSendMany::Finished, [this](const TSendManySummary& S) {
            Summary = S;
            ++Finishes;
        });
    }
    const QList<TStartedRequest>& Requests() const { return Recording.Requests(); }
    // Answers the request of place N (in the order they were started).
    void Answer(int N, const AnsiString& Result, bool Left = true)
    {
        const TStartedRequest& R = Requests().at(N);
        Recording.Account().RequestDone(Result, "<answer/>", R.Kind, R.Id, Left);
    }
    // The text of the request of place N.
    AnsiString TextOf(int N) const
    {
        const AnsiString& Body = Requests().at(N).Request;
        const qsizetype B = Body.indexOf("<smscontents>") + 13;
        return Body.mid(B, Body.indexOf("</smscontents>") - B);
    }
    int Records() const { return int(Dir.Read("SendteSMS.txt").count("Sendt til: ")); }
};

AnsiString Refusal(int Code, const AnsiString& Text)
{
    return "<ResultCode>" + AnsiString::number(Code) + "</ResultCode><ErrorString>" + Text + "</ErrorString>";
}

QStringList Entries(const QList<TSendManyRecipient>& L)
{
    QStringList S;
    for (const TSendManyRecipient& R : L) S.append(QString::fromLatin1(EntryNumber(R.Entry)));
    return S;
}
}

class TestSendMany : public QObject {
    Q_OBJECT
private slots:
    // A list of one is the single send: the same request, log lines and
    // record, and nothing besides.
    void OneIsTheSingleSend()
    {
        TSendInput In = Personal(1, 2);
        TRig Single;
        Single.Sender.Send(In);
        TRig R;
        R.Many.Start({In});
        QCOMPARE(R.Requests().size(), 1);
        QCOMPARE(R.Requests().first().Request, Single.Requests().first().Request);
        QCOMPARE(R.Requests().first().Kind, rkSendMessage);
        QCOMPARE(R.Host.Lines, Single.Host.Lines);
        QCOMPARE(R.Dir.Read("SendteSMS.txt"), Single.Dir.Read("SendteSMS.txt"));
        R.Answer(0, Accepted);
        Single.Answer(0, Accepted);
        QCOMPARE(R.Host.Lines, Single.Host.Lines);
        QCOMPARE(R.Host.Statuses, Single.Host.Statuses);
        QCOMPARE(R.Dir.Read("SendteSMS.txt"), Single.Dir.Read("SendteSMS.txt"));
        QCOMPARE(R.Finishes, 1);
        QCOMPARE(R.Summary->Sent, 2);
        QCOMPARE(SendManySummaryText(*R.Summary), AnsiString("2 af 2 sendt."));
        QVERIFY(!R.Many.Running());
    }

    // The requests of a list leave the status line alone (the window shows
    // the list's count), and the activity log has every line all the same.
    void ListLeavesTheStatusLineAlone()
    {
        TRig R;
        R.Many.Start(List(3));
        R.Answer(0, Accepted);
        R.Answer(1, Refusal(4, "For lav saldo"));
        R.Answer(2, Accepted);
        QVERIFY(R.Host.Statuses.isEmpty());
        QCOMPARE(R.Host.Lines.count("SMS afsendt"), 2);
        QCOMPARE(R.Host.Lines.count("SMS afsendelse fejlede"), 1);
        QCOMPARE(R.Host.Lines.count(), 6);
    }

    // At most SendManyInFlight on their way; each answer, in whatever
    // order, lets the next one go; progress counts recipients.
    void AFewAtATimeAnswersInAnyOrder()
    {
        TRig R;
        QList<TSendInput> L = List(10);
        L[6] = Personal(6, 3); // a group of three with one text
        R.Many.Start(L);
        QCOMPARE(R.Requests().size(), SendManyInFlight);
        QCOMPARE(R.Progress, (QList<std::pair<int, int>>{{0, 12}}));
        // Newest first, then the rest from the middle: never the order sent.
        QList<int> Answered;
        while (R.Many.Running()) {
            QVERIFY(R.Many.InFlight() <= SendManyInFlight);
            QList<int> Open;
            for (int I = 0; I < R.Requests().size(); ++I)
                if (!Answered.contains(I)) Open.append(I);
            const int Next = Answered.size() % 2 ? Open.last() : Open.at(Open.size() / 2);
            Answered.append(Next);
            R.Answer(Next, Accepted);
            QCOMPARE(R.Requests().size(), qMin(10, Answered.size() + SendManyInFlight));
        }
        for (int I = 0; I < 10; ++I) QCOMPARE(R.TextOf(I), L[I].Text); // started in the list's order
        QCOMPARE(R.Finishes, 1);
        QCOMPARE(R.Progress.size(), 11);
        QCOMPARE(R.Progress.last(), (std::pair<int, int>{12, 12}));
        for (int I = 1; I < R.Progress.size(); ++I) QVERIFY(R.Progress[I].first > R.Progress[I - 1].first);
        QCOMPARE(R.Summary->Sent, 12);
        QCOMPARE(R.Summary->Recipients, 12);
        QCOMPARE(R.Records(), 10);
        QVERIFY(R.Summary->Refused.isEmpty() && R.Summary->Unknown.isEmpty() && R.Summary->NotStarted.isEmpty());
    }

    // The ending of the third of six requests (two recipients): the list
    // goes on past it, and the recipients land in the right list.
    void EachEndingItsList_data()
    {
        QTest::addColumn<QByteArray>("Answer");
        QTest::addColumn<bool>("Left");
        QTest::addColumn<QString>("List");
        QTest::addColumn<QByteArray>("Reason");
        QTest::addColumn<QByteArray>("Text");
        QTest::newRow("refused") << Refusal(4, "For lav saldo") << true << "Refused" << QByteArray("For lav saldo")
                                 << QByteArray("10 af 12 sendt. 2 afvist: 3000020, 3000021 (For lav saldo).");
        QTest::newRow("refused, service text escaped")
            << Refusal(4, "Ikke tilstr&#230;kkelig saldo") << true << "Refused"
            << QByteArray("Ikke tilstr\xE6kkelig saldo")
            << QByteArray("10 af 12 sendt. 2 afvist: 3000020, 3000021 (Ikke tilstr\xE6kkelig saldo).");
        QTest::newRow("refused without a text") << Refusal(9, "") << true << "Refused" << QByteArray("fejlkode 9")
                                                << QByteArray("10 af 12 sendt. 2 afvist: 3000020, 3000021 (fejlkode 9).");
        QTest::newRow("ERR, never left") << QByteArray("ERR") << false << "NotReached"
                                         << QByteArray("ingen forbindelse")
                                         << QByteArray("10 af 12 sendt. 2 ikke sendt: 3000020, 3000021 (ingen forbindelse).");
        QTest::newRow("ERR, gone") << QByteArray("ERR") << true << "Unknown" << QByteArray("intet svar")
                                   << QByteArray("10 af 12 sendt. 2 m\xE5ske sendt: 3000020, 3000021 (intet svar).");
        QTest::newRow("ERR2") << QByteArray("ERR2") << true << "Unknown" << QByteArray("svaret kunne ikke l\xE6ses")
                              << QByteArray("10 af 12 sendt. 2 m\xE5ske sendt: 3000020, 3000021 (svaret kunne ikke l\xE6ses).");
    }
    void EachEndingItsList()
    {
        QFETCH(QByteArray, Answer);
        QFETCH(bool, Left);
        QFETCH(QString, List);
        QFETCH(QByteArray, Reason);
        QFETCH(QByteArray, Text);
        TRig R;
        QList<TSendInput> L;
        for (int I = 0; I < 6; ++I) L.append(Personal(I, 2));
        R.Many.Start(L);
        R.Answer(0, Accepted);
        R.Answer(2, Answer, Left);
        R.Answer(1, Accepted);
        for (int I = 3; I < 6; ++I) R.Answer(I, Accepted);
        QCOMPARE(R.Requests().size(), 6); // the rest went all the same
        QCOMPARE(R.Finishes, 1);
        const TSendManySummary& S = *R.Summary;
        const QList<TSendManyRecipient>& Got
            = List == "Refused" ? S.Refused : List == "NotReached" ? S.NotReached : S.Unknown;
        QCOMPARE(Got.size(), 2);
        QCOMPARE(S.Refused.size() + S.NotReached.size() + S.Unknown.size() + S.NotStarted.size(), 2);
        for (const TSendManyRecipient& Rc : Got) {
            QCOMPARE(Rc.Request, 2);
            QCOMPARE(Rc.Reason, AnsiString(Reason));
        }
        QCOMPARE(Got[0].Entry, L[2].Entries[0]);
        QCOMPARE(Got[1].Entry, L[2].Entries[1]);
        QCOMPARE(S.Sent, 10);
        QCOMPARE(SendManySummaryText(S), AnsiString(Text));
        // The sender's outcome record is there for the one that did not go.
        QCOMPARE(int(R.Dir.Read("SendteSMS.txt").count("IKKE SENDT")), 1);
    }

    // Cancel: nothing new starts, those on their way end and are recorded,
    // then one summary with the rest not sent.
    void CancelLetsThoseOnTheirWayEnd()
    {
        TRig R;
        R.Many.Start(List(10));
        R.Answer(1, Accepted); // the fifth starts
        QCOMPARE(R.Requests().size(), 5);
        R.Many.Cancel();
        QVERIFY(R.Many.Running());
        QCOMPARE(R.Finishes, 0);
        R.Answer(4, Accepted);
        R.Answer(0, Refusal(4, "For lav saldo"));
        R.Answer(3, "ERR", true);
        QCOMPARE(R.Requests().size(), 5);
        QCOMPARE(R.Finishes, 0);
        R.Answer(2, Accepted);
        QCOMPARE(R.Requests().size(), 5);
        QCOMPARE(R.Finishes, 1);
        QVERIFY(!R.Many.Running());
        const TSendManySummary& S = *R.Summary;
        QVERIFY(S.Cancelled);
        QCOMPARE(S.Sent, 3);
        QCOMPARE(Entries(S.Refused), QStringList{"3000000"});
        QCOMPARE(Entries(S.Unknown), QStringList{"3000030"});
        QCOMPARE(Entries(S.NotStarted), (QStringList{"3000050", "3000060", "3000070", "3000080", "3000090"}));
        for (const TSendManyRecipient& Rc : S.NotStarted) QCOMPARE(Rc.Reason, AnsiString("annulleret"));
        QCOMPARE(R.Records(), 5);
        QCOMPARE(SendManySummaryText(S),
                 AnsiString("3 af 10 sendt. 1 afvist: 3000000 (For lav saldo). 5 ikke sendt: 3000050, 3000060, "
                            "3000070, 3000080, 3000090 (annulleret). 1 m\xE5ske sendt: 3000030 (intet svar)."));
        // A late second answer, or a Cancel after the end, changes nothing.
        R.Answer(2, Accepted);
        R.Many.Cancel();
        QCOMPARE(R.Finishes, 1);
    }

    // The sender also carries the composer's own sends and sends handed
    // over from the command line: the list counts only its own.
    void OnlyItsOwnRequests()
    {
        TRig R;
        R.Many.Start(List(2));
        const TRequestId Own = R.Sender.Send(Personal(7)).Id; // the composer's, meanwhile
        R.Recording.Account().RequestDone(Accepted, "<answer/>", rkSendMessage, Own, true);
        R.Recording.Account().RequestDone(Accepted, "<answer/>", rkSendMessage, 4711, true);
        QCOMPARE(R.Progress.size(), 1);
        R.Answer(0, Accepted);
        R.Answer(1, Accepted);
        QCOMPARE(R.Finishes, 1);
        QCOMPARE(R.Summary->Sent, 2);
        QCOMPARE(R.Summary->Recipients, 2);
    }

    // A record that cannot be written does not stop the list; the error is
    // told once in the summary.
    void RecordErrorDoesNotStopTheList()
    {
        TRig R;
        QDir().mkpath(R.SentFile); // a folder where the file should be: no one writes there
        R.Many.Start(List(6));
        for (int I = 0; I < 6; ++I) R.Answer(I, I == 4 ? Refusal(3, "Ugyldigt nummer") : Accepted);
        QCOMPARE(R.Requests().size(), 6);
        QCOMPARE(R.Summary->Sent, 5);
        QCOMPARE(R.Summary->Errors.size(), 1);
        QVERIFY2(R.Summary->Errors.first().contains("SendteSMS.txt"), qPrintable(R.Summary->Errors.first()));
        const AnsiString Text = SendManySummaryText(*R.Summary);
        QVERIFY(Text.startsWith("5 af 6 sendt. 1 afvist: 3000040 (Ugyldigt nummer). Fejl: "));
        QVERIFY(Text.endsWith("."));
    }

    // A log line that cannot be written: on the first request the error is
    // the single send's (raised, nothing gone); later, it stops the list,
    // those on their way end, and the summary tells why.
    void LogErrorStopsTheList()
    {
        {
            TRig R;
            R.LogLinesLeft = 0;
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, R.Many.Start(List(5)));
            QVERIFY(R.Requests().isEmpty());
            QVERIFY(!R.Many.Running());
            QCOMPARE(R.Finishes, 0);
        }
        TRig R;
        R.LogLinesLeft = 2; // the third send's line fails
        R.Many.Start(List(5));
        QCOMPARE(R.Requests().size(), 2);
        QVERIFY(R.Many.Running());
        R.Answer(1, Accepted);
        R.Answer(0, Accepted);
        QCOMPARE(R.Requests().size(), 2);
        QCOMPARE(R.Finishes, 1);
        QCOMPARE(R.Summary->Sent, 2);
        QCOMPARE(Entries(R.Summary->NotStarted), (QStringList{"3000020", "3000030", "3000040"}));
        // The answers' log lines fail too: the outcomes still count.
        QCOMPARE(R.Summary->Errors, QStringList{"Kan ikke skrive til Log.txt"});
        QCOMPARE(SendManySummaryText(*R.Summary),
                 AnsiString("2 af 5 sendt. 3 ikke sendt: 3000020, 3000030, 3000040 (stoppet af en fejl). "
                            "Fejl: Kan ikke skrive til Log.txt."));
    }

    void ScheduledListScheduledForOneMoment()
    {
        TRig R;
        QList<TSendInput> L = List(3);
        for (TSendInput& In : L) {
            In.Scheduled = true;
            In.Date = QDate(2026, 12, 24);
            In.Time = QTime(9, 0);
        }
        R.Many.Start(L);
        for (int I = 0; I < 3; ++I) {
            QCOMPARE(R.Requests()[I].Kind, rkScheduleMessage);
            QVERIFY(R.Requests()[I].Request.contains("<sendDate>2026-12-24T09:00:00</sendDate>"));
        }
        for (int I = 0; I < 3; ++I) R.Answer(I, Accepted);
        QCOMPARE(SendManySummaryText(*R.Summary), AnsiString("3 af 3 planlagt."));
    }

    // The send again: the refused and the not reached always, the unknown
    // only as picked, those a Cancel kept back only when asked; never one
    // that got it. Each keeps his own text, and a group only those of it
    // that are to have it again.
    void ResendToThoseWithout_data()
    {
        QTest::addColumn<QList<int>>("Picked");
        QTest::addColumn<bool>("WithNotStarted");
        QTest::addColumn<QStringList>("Expected"); // "text: numbers"
        const QString Refused = "Tekst 01: 3000010 3000011";
        const QString NotReached = "Tekst 03: 3000030";
        QTest::newRow("refused and not reached") << QList<int>{} << false << QStringList{Refused, NotReached};
        QTest::newRow("one unknown picked")
            << QList<int>{1} << false << QStringList{Refused, "Tekst 02: 3000021", NotReached};
        QTest::newRow("both unknown picked")
            << QList<int>{1, 0} << false << QStringList{Refused, "Tekst 02: 3000020 3000021", NotReached};
        QTest::newRow("a pick out of range") << QList<int>{5, -1} << false << QStringList{Refused, NotReached};
        QTest::newRow("with those cancelled")
            << QList<int>{} << true << QStringList{Refused, NotReached, "Tekst 05: 3000050", "Tekst 06: 3000060"};
    }
    void ResendToThoseWithout()
    {
        QFETCH(QList<int>, Picked);
        QFETCH(bool, WithNotStarted);
        QFETCH(QStringList, Expected);
        TRig R;
        QList<TSendInput> L = List(7);
        L[1] = Personal(1, 2);
        L[2] = Personal(2, 2);
        L[2].Scheduled = true; // a time of its own stays with it
        L[2].Date = QDate(2026, 12, 24);
        L[2].Time = QTime(9, 0);
        R.Many.Start(L);
        R.Answer(0, Accepted); // the fifth starts, the sixth and seventh never
        R.Many.Cancel();
        R.Answer(1, Refusal(4, "For lav saldo"));
        R.Answer(2, "ERR", true);
        R.Answer(3, "ERR", false);
        R.Answer(4, Accepted);
        QCOMPARE(R.Finishes, 1);
        const QList<TSendInput> Again = ResendInputs(*R.Summary, Picked, WithNotStarted);
        QStringList Got;
        for (const TSendInput& In : Again) {
            QStringList Numbers;
            for (const AnsiString& E : In.Entries) Numbers.append(QString::fromLatin1(EntryNumber(E)));
            Got.append(QString::fromLatin1(In.Text) + ": " + Numbers.join(' '));
            const int I = In.Text.right(2).toInt();
            QCOMPARE(In.FromNumber, L[I].FromNumber);
            QCOMPARE(In.Scheduled, L[I].Scheduled);
            QCOMPARE(In.Date, L[I].Date);
            QCOMPARE(In.Time, L[I].Time);
            for (const AnsiString& E : In.Entries) QVERIFY(L[I].Entries.contains(E)); // names kept with numbers
        }
        QCOMPARE(Got, Expected);
        // And as a list of its own, it sends just that.
        TRig Second;
        Second.Many.Start(Again);
        QCOMPARE(Second.Requests().size(), qMin(int(Again.size()), SendManyInFlight));
    }

    // What the summary offers: a send again to the refused and the not
    // reached, and to tick, each unknown one and, after a Cancel, all those
    // never started as one item; nothing when everyone got it.
    void SummaryOffersASendAgain()
    {
        TRig R;
        QList<TSendInput> L = List(7);
        L[1] = Personal(1, 2);
        L[2] = Personal(2, 2);
        R.Many.Start(L);
        R.Answer(0, Accepted);
        R.Many.Cancel();
        R.Answer(1, Refusal(4, "For lav saldo"));
        R.Answer(2, "ERR", true);
        R.Answer(3, "ERR", false);
        R.Answer(4, Accepted);
        const TSendManyOffer O = SendManyOffer(*R.Summary);
        QVERIFY(O.Any());
        QCOMPARE(O.Again, 3);
        QCOMPARE(O.Button, QString("Send igen til 3 modtagere"));
        QCOMPARE(O.Pickable.size(), 3);
        QVERIFY(O.Pickable[0].startsWith("3000020 > Person 2 ("));
        QCOMPARE(O.Pickable[2], QString("De 2 der ikke blev sendt til (annulleret)"));
        QVERIFY(O.NotStartedPickable);
        const auto Numbers = [](const QList<TSendInput>& Inputs) {
            QStringList N;
            for (const TSendInput& In : Inputs)
                for (const AnsiString& E : In.Entries) N.append(QString::fromLatin1(EntryNumber(E)));
            return N;
        };
        QCOMPARE(Numbers(ResendInputs(*R.Summary, O, {})), (QStringList{"3000010", "3000011", "3000030"}));
        QCOMPARE(Numbers(ResendInputs(*R.Summary, O, {2})),
                 (QStringList{"3000010", "3000011", "3000030", "3000050", "3000060"}));
        QCOMPARE(Numbers(ResendInputs(*R.Summary, O, {1, 7})), (QStringList{"3000010", "3000011", "3000021", "3000030"}));

        TRig All;
        All.Many.Start(List(2));
        All.Answer(0, Accepted);
        All.Answer(1, Accepted);
        QVERIFY(!SendManyOffer(*All.Summary).Any());
    }

    void DanishCounts_data()
    {
        QTest::addColumn<qint64>("N");
        QTest::addColumn<QByteArray>("Text");
        QTest::newRow("0") << qint64(0) << QByteArray("0");
        QTest::newRow("999") << qint64(999) << QByteArray("999");
        QTest::newRow("1000") << qint64(1000) << QByteArray("1.000");
        QTest::newRow("12345") << qint64(12345) << QByteArray("12.345");
        QTest::newRow("1234567") << qint64(1234567) << QByteArray("1.234.567");
        QTest::newRow("-1000") << qint64(-1000) << QByteArray("-1.000");
    }
    void DanishCounts()
    {
        QFETCH(qint64, N);
        QFETCH(QByteArray, Text);
        QCOMPARE(DanishCount(N), AnsiString(Text));
    }

    // The window's texts for a large list: thousands as Danish writes them,
    // a few names for each reason and the rest counted, reasons in the
    // order they first came.
    void SummaryTextOfALargeList()
    {
        TSendManySummary S;
        S.Recipients = 1000;
        S.Sent = 990;
        for (int I = 0; I < 7; ++I) S.Refused.append({AnsiString::number(40000000 + I) + " > Navn", I, "For lav saldo"});
        S.Refused.append({"50000000", 7, "Ugyldigt nummer"});
        S.Unknown.append({"87654321", 8, "intet svar"});
        S.NotReached.append({"11111111", 9, "ingen forbindelse"});
        QCOMPARE(SendManySummaryText(S),
                 AnsiString("990 af 1.000 sendt. 8 afvist: 40000000, 40000001, 40000002, 40000003, 40000004 og 2 "
                            "flere (For lav saldo); 50000000 (Ugyldigt nummer). 1 ikke sendt: 11111111 (ingen "
                            "forbindelse). 1 m\xE5ske sendt: 87654321 (intet svar)."));
        QCOMPARE(SendManyProgressText(312, 1000), AnsiString("Sender 312 af 1.000"));
    }

    void EmptyListFinishesAtOnce()
    {
        TRig R;
        R.Many.Start({});
        QCOMPARE(R.Finishes, 1);
        QVERIFY(R.Requests().isEmpty());
        QVERIFY(!R.Many.Running());
        QCOMPARE(SendManySummaryText(*R.Summary), AnsiString("0 af 0 sendt."));
    }

    // Over TLS to the stand-in: twenty texts, the tenth refused; then the
    // send again goes to that one only. Every text reaches the service
    // exactly once, and "SendteSMS.txt" holds every send and the refusal.
    void TwentyOverTlsThenTheRefusedAgain()
    {
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        Service.Control(R"({"balance": "1000.00",
                            "refuse_send": {"code": 4, "error": "For lav saldo", "text": "Tekst 10"}})");
        TTestDir Dir;
        {
            TIniFile Ini(Dir.File("PelkoVivozav.ini"));
            WriteSetting(Ini, SettingsKeys::Mobilnummer, AnsiString(TFakeOperator::Mobile));
            WriteSetting(Ini, SettingsKeys::Adgangskode, AnsiString(TFakeOperator::PasswordMd5()));
        }
        TIniFile Ini(Dir.File("PelkoVivozav.ini"));
        TScriptedPrompter Boxes;
        TAccountSession Session(Ini, TDataFiles(Dir.Path()), Service.Endpoint(), [] { return Noon; }, Boxes);
        QCOMPARE(Session.LogOn(), TLogonEnd::LoggedOn);
        TSendMany Many(Session.Sender());
        std::optional<TSendManySummary> Summary;
        connect(&Many, &TSendMany::Finished, this, [&](const TSendManySummary& S) { Summary = S; });
        QList<TSendInput> L = List(20);
        for (TSendInput& In : L) In.FromNumber = TFakeOperator::Mobile;
        Many.Start(L);
        QTRY_VERIFY_WITH_TIMEOUT(Summary.has_value(), 60000);
        QCOMPARE(Summary->Sent, 19);
        QCOMPARE(Entries(Summary->Refused), QStringList{"3000100"});
        QCOMPARE(Summary->Refused.first().Reason, AnsiString("For lav saldo"));
        QVERIFY(Summary->Unknown.isEmpty() && Summary->NotReached.isEmpty() && Summary->Errors.isEmpty());
        QCOMPARE(SendManySummaryText(*Summary), AnsiString("19 af 20 sendt. 1 afvist: 3000100 (For lav saldo)."));

        const QList<TSendInput> Again = ResendInputs(*Summary, {});
        QCOMPARE(Again.size(), 1);
        QCOMPARE(Again.first().Text, AnsiString("Tekst 10"));
        Service.Control(R"({"refuse_send": null})");
        Summary.reset();
        Many.Start(Again);
        QTRY_VERIFY_WITH_TIMEOUT(Summary.has_value(), 60000);
        QCOMPARE(SendManySummaryText(*Summary), AnsiString("1 af 1 sendt."));

        // What the service received: 21 sends, and each text taken once.
        int Sends = 0;
        for (const QByteArray& Request : Service.Requests()) Sends += Request.contains("<SendMessage ") ? 1 : 0;
        QCOMPARE(Sends, 21);
        const QJsonArray Sent = QJsonDocument::fromJson(Service.State()).object().value("sent").toArray();
        QStringList Texts;
        for (const QJsonValue& V : Sent) {
            Texts.append(V.toObject().value("text").toString());
            QCOMPARE(V.toObject().value("to").toArray().size(), 1);
        }
        Texts.sort();
        QStringList Expected;
        for (int I = 0; I < 20; ++I) Expected.append(QString::fromLatin1(L[I].Text));
        QCOMPARE(Texts, Expected);
        // The sent-messages file: each of the 21 sends, and the one refusal.
        const QByteArray File = Dir.Read("SendteSMS.txt");
        QCOMPARE(int(File.count("Sendt til: ")), 21);
        QCOMPARE(int(File.count("Tekst 10\r\n")), 2);
        QCOMPARE(int(File.count("IKKE SENDT")), 1);
        QVERIFY(File.contains("For lav saldo"));
    }
};

QTEST_GUILESS_MAIN(TestSendMany)
#include "tst_SendMany.moc"
