// pelkovivozav-send's whole send, in this process, over TLS against the
// local stand-in: on its own, and handed over to a window that holds the
// data folder. What the user reads, the exit status, what the service got
// and what the data files hold afterwards.
#include "cli/AccountSession.h"
#include "cli/Questions.h"
#include "cli/SendRun.h"
#include "messages/HandedOverSends.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"
#include "settings/Settings.h"
#include "support/DeadEndpoint.h"
#include "support/FakeOperator.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QBuffer>
#include <QtTest>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {
const QDateTime Noon(QDate(2026, 12, 17), QTime(12, 0, 5));

class TScriptedQuestions : public TQuestions {
public:
    QList<TAnswer> Answers;
    QStringList Asked;
    TAnswer Ask(const QString& Caption, const QString&) override
    {
        Asked.append(Caption);
        return Answers.isEmpty() ? TAnswer::NoTerminal : Answers.takeFirst();
    }
};

// A data folder set up in the window: the stand-in's account, a small
// address book, a standard message.
struct TFolder {
    TTestDir Dir;
    explicit TFolder(const QByteArray& Digest = TFakeOperator::PasswordMd5())
    {
        TIniFile Ini(Dir.File("PelkoVivozav.ini"));
        WriteSetting(Ini, SettingsKeys::Mobilnummer, AnsiString(TFakeOperator::Mobile));
        WriteSetting(Ini, SettingsKeys::Adgangskode, AnsiString(Digest));
        Dir.Write("Personer.txt", "Nummer;Fornavn;Efternavn;Gruppe\r\n"
                                  "40404040;Anna;Berg;Venner\r\n"
                                  "50505050;Bo;Dahl;Venner\r\n"
                                  "60606060;Carl;Eng;Arbejde\r\n");
        Dir.Write("StdTekster.ini", "[M\xF8" "de]\r\nTekst=\xA4Husk m\xF8" "det\xA4\r\n");
    }
    void Confirm(int Above)
    {
        TIniFile Ini(Dir.File("PelkoVivozav.ini"));
        WriteSetting(Ini, SettingsKeys::BekraeftAfsendelse, true);
        WriteSetting(Ini, SettingsKeys::BekraeftAfsendelseAntal, Above);
    }
};

// One run of the command with these arguments.
struct TCommand {
    QBuffer In, Out, Err;
    TScriptedQuestions Questions;
    int Status = -1;

    int Run(TFolder& Folder, const TEndpoint& Endpoint, const QList<QByteArray>& Arguments,
            const QByteArray& Input = {})
    {
        In.setData(Input);
        In.open(QIODevice::ReadOnly);
        Out.open(QIODevice::WriteOnly);
        Err.open(QIODevice::WriteOnly);
        const TParseResult Parsed = ParseSendOptions(Arguments, QDateTime::currentDateTime());
        if (Parsed.Status != TParseStatus::Ok) {
            qWarning() << Parsed.Error;
            return -1;
        }
        TSendConsole Console{Folder.Dir.Path(), In, Out, Err, Questions};
        Console.Endpoint = Endpoint;
        Console.Clock = [] { return Noon; };
        Console.FolderWaitMs = 0;
        Status = RunSend(Parsed.Options, Console);
        return Status;
    }
    QString Said() const { return QString::fromUtf8(Out.data() + Err.data()); }
};

// The last request of the service's operation Op ("<SendMessage ").
QByteArray Last(const QList<QByteArray>& Requests, const char* Op)
{
    for (auto R = Requests.crbegin(); R != Requests.crend(); ++R)
        if (R->contains(Op)) return *R;
    return {};
}

int Count(const QList<QByteArray>& Requests, const char* Needle)
{
    int N = 0;
    for (const QByteArray& R : Requests) N += R.contains(Needle);
    return N;
}

QByteArray Later() { return QDateTime::currentDateTime().addDays(2).toString(QStringLiteral("yyyy-MM-ddT09:00")).toUtf8(); }
}

class TestSendRun : public QObject {
    Q_OBJECT
private slots:
    void SendsToNumbersNamesAndGroups()
    {
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        Service.Control(R"({"balance": "50.00", "domestic": "0.29", "foreign": "1.50"})");
        TFolder F;
        TCommand C;
        QCOMPARE(C.Run(F, Service.Endpoint(), {"--gruppe", "Venner", "Carl Eng", "70707070", "Hej alle"}), 0);
        const QString Said = C.Said();
        QVERIFY2(Said.contains("4 beskeder") && Said.contains("kr 1.16") && Said.contains("SMS afsendt"), qPrintable(Said));
        const QList<QByteArray> Requests = Service.Requests();
        QCOMPARE(Count(Requests, "<SendMessage "), 1);
        for (const char* N : {"40404040", "50505050", "60606060", "70707070"})
            QVERIFY2(Last(Requests, "<SendMessage ").contains(QByteArray("<string>") + N), N);
        // The window's lines and record.
        // Typed numbers first, then the persons in the tree's order.
        QVERIFY(F.Dir.Read("Log.txt").contains(
            "Sender SMS til 70707070-\"60606060 > Carl Eng\"-\"40404040 > Anna Berg\"-\"50505050 > Bo Dahl\"\r\n"));
        QVERIFY(F.Dir.Read("SendteSMS.txt").contains("Hej alle\r\n----------"));
    }

    void SchedulesStandardMessageFromStandardInputAndDryRun()
    {
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        TFolder F;
        {
            TCommand C;
            QCOMPARE(C.Run(F, Service.Endpoint(), {"--senere", Later(), "--standard", "møde", "Anna Berg"}), 0);
            QCOMPARE(Count(Service.Requests(), "<ScheduleMessage "), 1);
            const QByteArray Scheduled = Last(Service.Requests(), "<ScheduleMessage ");
            QVERIFY(Scheduled.contains("T09:00:00</sendDate>"));
            QVERIFY(Scheduled.contains("<smscontents>Husk m\xC3\xB8" "det</smscontents>"));
        }
        {
            TCommand C;
            QCOMPARE(C.Run(F, Service.Endpoint(), {"40404040", "-"}, "Fra en pipe\n"), 0);
            QVERIFY(Last(Service.Requests(), "<SendMessage ").contains("<smscontents>Fra en pipe</smscontents>"));
        }
        const QByteArray Sent = F.Dir.Read("SendteSMS.txt");
        TCommand Dry;
        QCOMPARE(Dry.Run(F, Service.Endpoint(), {"--proev", "40404040", "Kun et kig"}), 0);
        QCOMPARE(Count(Service.Requests(), "Kun et kig"), 0);
        QCOMPARE(F.Dir.Read("SendteSMS.txt"), Sent);
        QVERIFY(Dry.Said().contains("10 tegn"));
    }

    // Each exit status a script acts on, from what it comes from.
    void ExitStatuses_data()
    {
        QTest::addColumn<QByteArray>("Control");
        QTest::addColumn<bool>("Dead");
        QTest::addColumn<QByteArray>("Digest");
        QTest::addColumn<QByteArray>("Recipient");
        QTest::addColumn<int>("Status");
        QTest::addColumn<int>("SendsOnWire");
        const QByteArray Good = TFakeOperator::PasswordMd5();
        QTest::newRow("refused") << QByteArray(R"({"refuse_send": {"code": 3, "error": "Ingen saldo"}})") << false << Good
                                 << QByteArray("40404040") << 1 << 1;
        QTest::newRow("bad number") << QByteArray() << false << Good << QByteArray("12") << 65 << 0;
        QTest::newRow("unknown name") << QByteArray() << false << Good << QByteArray("Dora Fisk") << 65 << 0;
        QTest::newRow("unreachable") << QByteArray() << true << Good << QByteArray("40404040") << 69 << 0;
        QTest::newRow("answer lost") << QByteArray(R"({"next": [{}, {}, {}, {"close_mid": true}]})") << false << Good
                                     << QByteArray("40404040") << 76 << 1;
        QTest::newRow("logon refused") << QByteArray() << false << QByteArray(32, 'a') << QByteArray("40404040") << 77 << 0;
        QTest::newRow("not set up") << QByteArray() << false << QByteArray() << QByteArray("40404040") << 78 << 0;
    }
    void ExitStatuses()
    {
        QFETCH(QByteArray, Control);
        QFETCH(bool, Dead);
        QFETCH(QByteArray, Digest);
        QFETCH(QByteArray, Recipient);
        QFETCH(int, Status);
        QFETCH(int, SendsOnWire);
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        if (!Control.isEmpty()) Service.Control(Control);
        TFolder F(Digest);
        TCommand C;
        QCOMPARE(C.Run(F, Dead ? DeadEndpoint() : Service.Endpoint(), {Recipient, "Hej"}), Status);
        QCOMPARE(Count(Service.Requests(), "<SendMessage "), SendsOnWire);
        QVERIFY(!C.Said().isEmpty());
        if (Status == 76) QVERIFY(F.Dir.Read("SendteSMS.txt").contains(QStringToAnsi(QString::fromUtf8("MÅSKE IKKE SENDT"))));
    }

    void AsksAsTheWindowDoes()
    {
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        TFolder F;
        F.Confirm(0);
        TCommand No;
        No.Questions.Answers = {TQuestions::TAnswer::No};
        QCOMPARE(No.Run(F, Service.Endpoint(), {"40404040", "Hej"}), 1);
        QCOMPARE(No.Questions.Asked, QStringList{QString::fromUtf8("Bekræft SMS afsendelse")});
        TCommand Cron; // no terminal to ask on
        QCOMPARE(Cron.Run(F, Service.Endpoint(), {"40404040", "Hej"}), 64);
        QVERIFY(Cron.Said().contains("--ja"));
        QCOMPARE(Count(Service.Requests(), "<SendMessage "), 0);
        TCommand Yes;
        QCOMPARE(Yes.Run(F, Service.Endpoint(), {"--ja", "40404040", "Hej"}), 0);
        QVERIFY(Yes.Questions.Asked.isEmpty());
        QCOMPARE(Count(Service.Requests(), "<SendMessage "), 1);
    }

    // A copy that holds the folder and cannot be reached (another user's):
    // nothing is written, and a later try may do.
    void FolderHeldByUnreachableCopy()
    {
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        TFolder F;
        const int Fd = ::open(QFile::encodeName(F.Dir.File("PelkoVivozav.lock")).constData(), O_RDWR | O_CREAT, 0600);
        QVERIFY(Fd >= 0);
        struct flock Lock { };
        Lock.l_type = F_WRLCK;
        QCOMPARE(::fcntl(Fd, F_OFD_SETLK, &Lock), 0);
        TCommand C;
        QCOMPARE(C.Run(F, Service.Endpoint(), {"40404040", "Hej"}), 75);
        ::close(Fd);
        QVERIFY(!F.Dir.Exists("Log.txt"));
        QVERIFY(Service.Requests().isEmpty());
    }

    // With the window holding the folder, the window sends: one logon (the
    // window's), one send, the window's lines and record, and the outcome
    // and balance back on the command's terminal.
    void HandsOverToTheWindow()
    {
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        Service.Control(R"({"balance": "50.00", "domestic": "0.29", "foreign": "1.50"})");
        TFolder F;
        const TDataFiles Files(F.Dir.Path());
        TSingleInstance Window(F.Dir.Path(), {Files.IniFileName, Files.LogFileName, Files.PersonFileName,
                                              Files.SentFileName, Files.StdTextFileName});
        QCOMPARE(Window.Claim(), TSingleInstance::TClaim::First);
        TIniFile Ini(Files.IniFileName);
        TScriptedPrompter Boxes;
        TAccountSession Session(Ini, Files, Service.Endpoint(), [] { return Noon; }, Boxes);
        QCOMPARE(Session.LogOn(), TLogonEnd::LoggedOn);
        THandedOverSends Desk(Session.Account(), Session.Sender());
        connect(&Window, &TSingleInstance::StatusRequested, &Desk, &THandedOverSends::StatusRequested);
        connect(&Window, &TSingleInstance::SendRequested, &Desk, &THandedOverSends::SendRequested);

        TCommand C;
        std::atomic<bool> Done = false;
        std::thread Command([&] {
            C.Run(F, DeadEndpoint(), {"--ja", "Bo Dahl", "Fra kommandolinjen"});
            Done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(Done, 120000);
        Command.join();
        QCOMPARE(C.Status, 0);
        const QString Said = C.Said();
        QVERIFY2(Said.contains("SMS afsendt") && Said.contains("Saldo nu"), qPrintable(Said));
        QCOMPARE(Count(Service.Requests(), "<Login "), 1);
        QCOMPARE(Count(Service.Requests(), "<SendMessage "), 1);
        QVERIFY(F.Dir.Read("Log.txt").contains("Sender SMS til \"50505050 > Bo Dahl\""));
        QVERIFY(F.Dir.Read("SendteSMS.txt").contains("Fra kommandolinjen"));
        QVERIFY(Boxes.Shown.isEmpty());
    }

    // A window that is not logged on (yet) takes no send: the command says
    // so, sends nothing itself and may try again later.
    void WindowNotLoggedOn()
    {
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        TFolder F;
        const TDataFiles Files(F.Dir.Path());
        TSingleInstance Window(F.Dir.Path(), {Files.IniFileName, Files.LogFileName, Files.PersonFileName,
                                              Files.SentFileName, Files.StdTextFileName});
        QCOMPARE(Window.Claim(), TSingleInstance::TClaim::First);
        TIniFile Ini(Files.IniFileName);
        TScriptedPrompter Boxes;
        TAccountSession Session(Ini, Files, Service.Endpoint(), [] { return Noon; }, Boxes);
        THandedOverSends Desk(Session.Account(), Session.Sender());
        connect(&Window, &TSingleInstance::StatusRequested, &Desk, &THandedOverSends::StatusRequested);
        connect(&Window, &TSingleInstance::SendRequested, &Desk, &THandedOverSends::SendRequested);
        TCommand C;
        std::atomic<bool> Done = false;
        std::thread Command([&] {
            C.Run(F, Service.Endpoint(), {"--ja", "40404040", "Hej"});
            Done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(Done, 120000);
        Command.join();
        QCOMPARE(C.Status, 75);
        QVERIFY(Service.Requests().isEmpty());
        QVERIFY(!F.Dir.Exists("SendteSMS.txt"));
    }
};

QTEST_GUILESS_MAIN(TestSendRun)
#include "tst_SendRun.moc"
