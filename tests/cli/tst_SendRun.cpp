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
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {
const QDateTime Noon(QDate(2026, 12, 17), QTime(12, 0, 5));

class TScriptedQuestions : public TQuestions {
public:
    QList<TAnswer> Answers;
    QStringList Asked;
    QStringList Texts;
    TAnswer Ask(const QString& Caption, const QString& Text) override
    {
        Asked.append(Caption);
        Texts.append(Text);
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
                                  "60606060;Carl;Eng;Arbejde\r\n"
                                  "80808080;Dorte;;Klub\r\n");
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

// Every request of the operation Op, in the order they came.
QList<QByteArray> All(const QList<QByteArray>& Requests, const char* Op)
{
    QList<QByteArray> Found;
    for (const QByteArray& R : Requests)
        if (R.contains(Op)) Found.append(R);
    return Found;
}

// The send (or schedule) whose text is exactly Text (UTF-8 as on the wire).
QByteArray WithText(const QList<QByteArray>& Requests, const QByteArray& Text)
{
    for (const QByteArray& R : Requests)
        if ((R.contains("<SendMessage ") || R.contains("<ScheduleMessage "))
            && R.contains("<smscontents>" + Text + "</smscontents>"))
            return R;
    return {};
}

// The numbers a send request goes to, in its order.
QList<QByteArray> SentTo(const QByteArray& Request)
{
    QList<QByteArray> Numbers;
    const qsizetype To = Request.indexOf("<smsTo>"), End = Request.indexOf("</smsTo>");
    if (To < 0 || End < To) return Numbers;
    for (QByteArray Item : Request.mid(To, End - To).split('<'))
        if (Item.startsWith("string>")) Numbers.append(Item.mid(7));
    return Numbers;
}

// The data folder's window: it holds the folder, is logged on to the
// stand-in and takes the sends the command hands it.
struct TWindowHolder {
    TDataFiles Files;
    TSingleInstance Instance;
    TIniFile Ini;
    TScriptedPrompter Boxes;
    TAccountSession Session;
    THandedOverSends Desk;
    TWindowHolder(TFolder& F, const TEndpoint& Endpoint)
        : Files(F.Dir.Path())
        , Instance(F.Dir.Path(), {Files.IniFileName, Files.LogFileName, Files.PersonFileName, Files.SentFileName,
                                  Files.StdTextFileName})
        , Ini(Files.IniFileName)
        , Session(Ini, Files, Endpoint, [] { return Noon; }, Boxes)
        , Desk(Session.Account(), Session.Sender())
    {
        QObject::connect(&Instance, &TSingleInstance::StatusRequested, &Desk, &THandedOverSends::StatusRequested);
        QObject::connect(&Instance, &TSingleInstance::SendRequested, &Desk, &THandedOverSends::SendRequested);
    }
    bool Ready() { return Instance.Claim() == TSingleInstance::TClaim::First && Session.LogOn() == TLogonEnd::LoggedOn; }
};

// Runs the command on a thread of its own while this thread serves the
// window's side; false when it had not ended within two minutes (it is
// waited for all the same: its own waits are bounded).
bool RunBesideTheWindow(TCommand& C, TFolder& F, const TEndpoint& Endpoint, const QList<QByteArray>& Arguments)
{
    std::atomic<bool> Done = false;
    std::thread Command([&] {
        C.Run(F, Endpoint, Arguments);
        Done = true;
    });
    const QDeadlineTimer Deadline(120000);
    while (!Done && !Deadline.hasExpired()) QTest::qWait(10);
    const bool InTime = Done;
    Command.join();
    return InTime;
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
        TWindowHolder Window(F, Service.Endpoint());
        QVERIFY(Window.Ready());
        TCommand C;
        QVERIFY(RunBesideTheWindow(C, F, DeadEndpoint(), {"--ja", "Bo Dahl", "Fra kommandolinjen"}));
        QCOMPARE(C.Status, 0);
        const QString Said = C.Said();
        QVERIFY2(Said.contains("SMS afsendt") && Said.contains("Saldo nu"), qPrintable(Said));
        QCOMPARE(Count(Service.Requests(), "<Login "), 1);
        QCOMPARE(Count(Service.Requests(), "<SendMessage "), 1);
        QVERIFY(F.Dir.Read("Log.txt").contains("Sender SMS til \"50505050 > Bo Dahl\""));
        QVERIFY(F.Dir.Read("SendteSMS.txt").contains("Fra kommandolinjen"));
        QVERIFY(Window.Boxes.Shown.isEmpty());
    }

    // A text with fields: one request per distinct text, each to the
    // recipients who get it, sent now or each scheduled for the same moment.
    void PersonalTextsOneRequestPerText_data()
    {
        QTest::addColumn<bool>("Scheduled");
        QTest::newRow("now") << false;
        QTest::newRow("later") << true;
    }
    void PersonalTextsOneRequestPerText()
    {
        QFETCH(bool, Scheduled);
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        Service.Control(R"({"balance": "50.00", "domestic": "0.29", "foreign": "1.50"})");
        TFolder F;
        TCommand C;
        QList<QByteArray> Args{"--gruppe", "Venner", "Carl Eng", "Hej {fornavn}, {navn} på {nummer}"};
        if (Scheduled) Args = QList<QByteArray>{"--senere", Later()} + Args;
        QCOMPARE(C.Run(F, Service.Endpoint(), Args), 0);
        const QString Said = C.Said();
        // What the first recipient (Carl, in the tree's order) gets, and the
        // exact figures: 30, 31 and 27 characters, 3 messages at 0.29.
        QVERIFY2(Said.contains(QString::fromUtf8("3 forskellige tekster til 3 modtagere"))
                     && Said.contains(QString::fromUtf8("60606060 > Carl Eng får:\n  Hej Carl, Carl Eng på 60606060\n"))
                     && Said.contains(QString::fromUtf8("27–31 tegn, 3 beskeder, kr 0.87")),
                 qPrintable(Said));
        const char* Op = Scheduled ? "<ScheduleMessage " : "<SendMessage ";
        const QList<QByteArray> Requests = Service.Requests();
        QCOMPARE(All(Requests, Op).size(), 3);
        QCOMPARE(All(Requests, Scheduled ? "<SendMessage " : "<ScheduleMessage ").size(), 0);
        const struct { QByteArray Text, Number; } Expected[] = {
            {"Hej Carl, Carl Eng p\xC3\xA5 60606060", "60606060"},
            {"Hej Anna, Anna Berg p\xC3\xA5 40404040", "40404040"},
            {"Hej Bo, Bo Dahl p\xC3\xA5 50505050", "50505050"},
        };
        QByteArray Moment;
        for (const auto& E : Expected) {
            const QByteArray Request = WithText(Requests, E.Text);
            QVERIFY2(!Request.isEmpty(), E.Text.constData());
            QCOMPARE(SentTo(Request), QList<QByteArray>{E.Number});
            if (!Scheduled) continue;
            const qsizetype At = Request.indexOf("<sendDate>");
            QVERIFY(At >= 0);
            const QByteArray This = Request.mid(At, Request.indexOf("</sendDate>") - At);
            QVERIFY(Moment.isEmpty() || This == Moment);
            Moment = This;
        }
        // Each request with its line and its record, as from the window.
        const QByteArray Log = F.Dir.Read("Log.txt"), Sent = F.Dir.Read("SendteSMS.txt");
        for (const char* Entry : {"\"60606060 > Carl Eng\"", "\"40404040 > Anna Berg\"", "\"50505050 > Bo Dahl\""})
            QVERIFY2(Log.contains(QByteArray("Sender SMS til ") + Entry + "\r\n"), Entry);
        for (const char* Text : {"Hej Carl, Carl Eng p\xE5 60606060\r\n---", "Hej Anna, Anna Berg p\xE5 40404040\r\n---",
                                 "Hej Bo, Bo Dahl p\xE5 50505050\r\n---"})
            QVERIFY2(Sent.contains(Text), Text);
    }

    // One text refused in the middle of three: the run says which
    // recipient and why, reports the others sent and exits 1; every
    // request has its record. JSON carries the same per recipient.
    void OneTextRefused()
    {
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        const QByteArray Refuse = R"({"refuse_send": {"code": 4, "error": "For lav saldo", "text": "Hej Anna", "count": 5}})";
        Service.Control(Refuse);
        TFolder F;
        TCommand C;
        QCOMPARE(C.Run(F, Service.Endpoint(), {"--ja", "Carl Eng", "Anna Berg", "Bo Dahl", "Hej {fornavn}"}), 1);
        const QString Said = C.Said();
        QVERIFY2(Said.contains(QString::fromUtf8("2 af 3 sendt.\nAfvist af Pelko:\n  40404040 > Anna Berg (For lav saldo)\n"
                                                 "Sendt:\n  60606060 > Carl Eng\n  50505050 > Bo Dahl\n")),
                 qPrintable(Said));
        QCOMPARE(All(Service.Requests(), "<SendMessage ").size(), 3);
        const QByteArray Sent = F.Dir.Read("SendteSMS.txt");
        for (const char* Text : {"Hej Carl\r\n---", "Hej Anna\r\n---", "Hej Bo\r\n---"})
            QVERIFY2(Sent.contains(Text), Text);
        QCOMPARE(Sent.count("IKKE SENDT - "), 1);
        QVERIFY(Sent.contains("Pelko afviste den. Fejl: For lav saldo"));

        Service.Control(Refuse);
        TCommand Json;
        QCOMPARE(Json.Run(F, Service.Endpoint(), {"--json", "--ja", "Carl Eng", "Anna Berg", "Bo Dahl", "Hej {fornavn}"}), 1);
        const QJsonObject J = QJsonDocument::fromJson(Json.Out.data()).object();
        QCOMPARE(J.value("outcome").toString(), QStringLiteral("partial"));
        QCOMPARE(J.value("exit_status").toInt(), 1);
        QCOMPARE(J.value("personal").toBool(), true);
        QCOMPARE(J.value("requests").toArray().size(), 3);
        QStringList Results;
        for (const QJsonValue& R : J.value("recipients").toArray())
            Results << R.toObject().value("number").toString() + '=' + R.toObject().value("text").toString() + '='
                           + R.toObject().value("result").toString() + '=' + R.toObject().value("reason").toString();
        QCOMPARE(Results, (QStringList{"60606060=Hej Carl=sent=", "40404040=Hej Anna=refused=For lav saldo",
                                       "50505050=Hej Bo=sent="}));
    }

    // Every request went and no answer came: as for a single send, nobody
    // can tell, and the status says do not send again blindly.
    void AllTextsUnknown()
    {
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        // Logon, prices and balance answer; both sends lose their answer.
        Service.Control(R"({"next": [{}, {}, {}, {"close_mid": true, "count": 2}]})");
        TFolder F;
        TCommand C;
        QCOMPARE(C.Run(F, Service.Endpoint(), {"--ja", "Anna Berg", "Bo Dahl", "Hej {fornavn}"}), 76);
        QCOMPARE(All(Service.Requests(), "<SendMessage ").size(), 2);
        QVERIFY2(C.Said().contains(QString::fromUtf8("0 af 2 sendt.\nMåske sendt")), qPrintable(C.Said()));
        QCOMPARE(F.Dir.Read("SendteSMS.txt").count(QStringToAnsi(QString::fromUtf8("MÅSKE IKKE SENDT"))), 2);
    }

    // An unknown field stops the send before anything is asked or goes,
    // naming the field, as other bad input does.
    void UnknownFieldRefused_data()
    {
        QTest::addColumn<QByteArray>("Text");
        QTest::addColumn<QString>("Named");
        QTest::newRow("misspelt") << QByteArray("Hej {fornavnn}") << QString("Ukendt felt: {fornavnn}");
        QTest::newRow("beside a known one") << QByteArray("{Fornavn}: {alder} og {by}")
                                            << QString("Ukendte felter: {alder}, {by}");
    }
    void UnknownFieldRefused()
    {
        QFETCH(QByteArray, Text);
        QFETCH(QString, Named);
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        TFolder F;
        TCommand C;
        QCOMPARE(C.Run(F, Service.Endpoint(), {"--ja", "Anna Berg", Text}), 65);
        QVERIFY2(C.Err.data().contains(Named.toUtf8()) && C.Said().contains("Intet sendt"), qPrintable(C.Said()));
        QVERIFY(Service.Requests().isEmpty());
        QVERIFY(!F.Dir.Exists("SendteSMS.txt"));
    }

    // Recipients lacking a field the text uses: the user is told which and
    // chooses; as the other questions, --ja answers yes and no terminal
    // sends nothing.
    void MissingFieldQuestion_data()
    {
        QTest::addColumn<bool>("AssumeYes");
        QTest::addColumn<int>("Answer"); // a TQuestions::TAnswer; -1 none
        QTest::addColumn<int>("Status");
        QTest::addColumn<bool>("Asked");
        QTest::newRow("answered no") << false << int(TQuestions::TAnswer::No) << 1 << true;
        QTest::newRow("answered yes") << false << int(TQuestions::TAnswer::Yes) << 0 << true;
        QTest::newRow("no terminal") << false << int(TQuestions::TAnswer::NoTerminal) << 64 << true;
        QTest::newRow("--ja") << true << -1 << 0 << false;
    }
    void MissingFieldQuestion()
    {
        QFETCH(bool, AssumeYes);
        QFETCH(int, Answer);
        QFETCH(int, Status);
        QFETCH(bool, Asked);
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        TFolder F;
        TCommand C;
        if (Answer >= 0) C.Questions.Answers = {TQuestions::TAnswer(Answer)};
        QList<QByteArray> Args{"--gruppe", "Klub", "Anna Berg", "70707070", "Hej {fornavn} {efternavn}!"};
        if (AssumeYes) Args.prepend("--ja");
        QCOMPARE(C.Run(F, Service.Endpoint(), Args), Status);
        // The preview names them either way.
        QVERIFY2(C.Said().contains(QString::fromUtf8("Mangler: 1 modtager har intet fornavn: 70707070\nMangler: 2 modtagere har intet efternavn: 70707070, 80808080 > Dorte")), qPrintable(C.Said()));
        QCOMPARE(C.Questions.Asked, Asked ? QStringList{"Manglende felter"} : QStringList{});
        if (Asked) {
            const QString Question = C.Questions.Texts.value(0);
            QVERIFY2(Question.contains("2 modtagere har intet efternavn: 70707070, 80808080 > Dorte")
                         && Question.contains("Vil du sende alligevel"),
                     qPrintable(Question));
        }
        const QList<QByteArray> Sends = All(Service.Requests(), "<SendMessage ");
        if (Status != 0) {
            QCOMPARE(Sends.size(), 0);
            return;
        }
        // Sent with the fields empty where they are missing.
        QCOMPARE(Sends.size(), 3);
        QCOMPARE(SentTo(WithText(Sends, "Hej  !")), QList<QByteArray>{"70707070"});
        QCOMPARE(SentTo(WithText(Sends, "Hej Dorte !")), QList<QByteArray>{"80808080"});
        QCOMPARE(SentTo(WithText(Sends, "Hej Anna Berg!")), QList<QByteArray>{"40404040"});
    }

    // The questions before the send weigh the exact figures: Anna's text
    // is 161 characters (2 parts) and Bo's 159 (1), so 3 messages costing
    // 0.87, where the typed text's length would say 4 costing 1.16.
    void QuestionsWeighTheExactFigures_data()
    {
        QTest::addColumn<int>("ConfirmAbove"); // -1: no confirmation
        QTest::addColumn<QByteArray>("Balance");
        QTest::addColumn<QStringList>("Asked");
        QTest::newRow("3 messages: not above 3") << 3 << QByteArray("50.00") << QStringList{};
        QTest::newRow("3 messages: above 2") << 2 << QByteArray("50.00") << QStringList{QString::fromUtf8("Bekræft SMS afsendelse")};
        QTest::newRow("0.87 within 1.00") << -1 << QByteArray("1.00") << QStringList{};
        QTest::newRow("0.87 beyond 0.80") << -1 << QByteArray("0.80") << QStringList{QString::fromUtf8("Saldoen rækker ikke")};
    }
    void QuestionsWeighTheExactFigures()
    {
        QFETCH(int, ConfirmAbove);
        QFETCH(QByteArray, Balance);
        QFETCH(QStringList, Asked);
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        Service.Control(R"({"domestic": "0.29", "balance": ")" + Balance + R"("})");
        TFolder F;
        if (ConfirmAbove >= 0) F.Confirm(ConfirmAbove);
        TCommand C;
        C.Questions.Answers = {TQuestions::TAnswer::No};
        const int Status = C.Run(F, Service.Endpoint(), {"Anna Berg", "Bo Dahl", QByteArray(156, 'x') + " {fornavn}"});
        QVERIFY2(C.Said().contains("3 beskeder, kr 0.87"), qPrintable(C.Said()));
        QCOMPARE(C.Questions.Asked, Asked);
        QCOMPARE(Status, Asked.isEmpty() ? 0 : 1);
    }

    // Braces without a field are text: the one request a text without
    // fields always was, byte for byte the request the window's own send
    // makes of the same input.
    void TextWithoutFieldsIsOneRequest()
    {
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        TFolder F;
        TCommand C;
        const QByteArray Text = "Kode {1234} til {{fornavn}} { }";
        QCOMPARE(C.Run(F, Service.Endpoint(), {"--ja", "--gruppe", "Venner", "70707070", Text}), 0);
        QVERIFY2(C.Said().contains("SMS afsendt.\n") && !C.Said().contains("Personlig"), qPrintable(C.Said()));
        const QList<QByteArray> Sends = All(Service.Requests(), "<SendMessage ");
        QCOMPARE(Sends.size(), 1);
        QCOMPARE(SentTo(Sends.first()), (QList<QByteArray>{"70707070", "40404040", "50505050"}));

        // The same input sent by the account directly.
        Service.Control(R"({"clear_requests": true})");
        const TDataFiles Files(F.Dir.Path());
        TIniFile Ini(Files.IniFileName);
        TScriptedPrompter Boxes;
        TAccountSession Session(Ini, Files, Service.Endpoint(), [] { return Noon; }, Boxes);
        QCOMPARE(Session.LogOn(), TLogonEnd::LoggedOn);
        TSendInput Input;
        Input.FromNumber = Session.Account().SenderNumbers().value(0);
        Input.Text = Text;
        Input.Entries = {"70707070", "40404040 > Anna Berg", "50505050 > Bo Dahl"};
        QString RecordError;
        QCOMPARE(Session.Send(Input, RecordError).Kind, TSendResult::TKind::Accepted);
        const QByteArray Direct = Last(Service.Requests(), "<SendMessage ");
        const auto Body = [](const QByteArray& R) { return R.mid(R.indexOf("\r\n\r\n")); };
        QCOMPARE(Body(Sends.first()), Body(Direct));
    }

    // Through a window that holds the folder: each text handed over as a
    // request of its own, the window's one logon, and the outcome of each
    // back on the command's terminal.
    void PersonalTextsThroughTheWindow_data()
    {
        QTest::addColumn<bool>("RefuseBo");
        QTest::addColumn<int>("Status");
        QTest::addColumn<QString>("Told");
        QTest::newRow("all go") << false << 0 << QString::fromUtf8("SMS afsendt: 2 forskellige tekster til 2 modtagere.");
        QTest::newRow("one refused")
            << true << 1
            << QString::fromUtf8("1 af 2 sendt.\nAfvist af Pelko:\n  50505050 > Bo Dahl (Ugyldigt nummer)\nSendt:\n  40404040 > Anna Berg\n");
    }
    void PersonalTextsThroughTheWindow()
    {
        QFETCH(bool, RefuseBo);
        QFETCH(int, Status);
        QFETCH(QString, Told);
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        Service.Control(R"({"balance": "50.00", "domestic": "0.29", "foreign": "1.50"})");
        if (RefuseBo) Service.Control(R"({"refuse_send": {"code": 5, "error": "Ugyldigt nummer", "text": "Hej Bo"}})");
        TFolder F;
        TWindowHolder Window(F, Service.Endpoint());
        QVERIFY(Window.Ready());
        TCommand C;
        QVERIFY(RunBesideTheWindow(C, F, DeadEndpoint(), {"--ja", "--gruppe", "Venner", "Hej {fornavn}"}));
        QCOMPARE(C.Status, Status);
        QVERIFY2(C.Said().contains(Told) && C.Said().contains("Saldo nu: kr "), qPrintable(C.Said()));
        const QList<QByteArray> Requests = Service.Requests();
        QCOMPARE(All(Requests, "<Login ").size(), 1);
        QCOMPARE(All(Requests, "<SendMessage ").size(), 2);
        QCOMPARE(SentTo(WithText(Requests, "Hej Anna")), QList<QByteArray>{"40404040"});
        QCOMPARE(SentTo(WithText(Requests, "Hej Bo")), QList<QByteArray>{"50505050"});
        const QByteArray Log = F.Dir.Read("Log.txt");
        QVERIFY(Log.contains("Sender SMS til \"40404040 > Anna Berg\"\r\n"));
        QVERIFY(Log.contains("Sender SMS til \"50505050 > Bo Dahl\"\r\n"));
        QVERIFY(Window.Boxes.Shown.isEmpty());
    }

    // A window that is not logged on (yet) takes no send: the command says
    // so, sends nothing itself and may try again later.
    void WindowNotLoggedOn()
    {
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        TFolder F;
        TWindowHolder Window(F, Service.Endpoint());
        QCOMPARE(Window.Instance.Claim(), TSingleInstance::TClaim::First);
        TCommand C;
        QVERIFY(RunBesideTheWindow(C, F, Service.Endpoint(), {"--ja", "40404040", "Hej"}));
        QCOMPARE(C.Status, 75);
        QVERIFY(Service.Requests().isEmpty());
        QVERIFY(!F.Dir.Exists("SendteSMS.txt"));
    }
};

QTEST_GUILESS_MAIN(TestSendRun)
#include "tst_SendRun.moc"
