// The transport and the worker over real TLS against the local
// operator stand-in (tools/fake-operator), with a test CA. Verification is
// never switched off.
#include "service/RequestKinds.h"
#include "service/SOAPThread.h"
#include "service/SoapTransport.h"
#include "service/Templates.h"
#include "service/XmlText.h"
#include "support/FakeOperator.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <dlfcn.h>
#include <memory>
#include <thread>

namespace {

struct TOutcome {
    bool Finished = false;
    QByteArray Result;
    QByteArray Response;
    QByteArray Request;
    bool RequestLeft = false;
};

// One worker, the way the main window runs it: finished-lambda on a receiver,
// deleteLater inside it.
TOutcome RunWorker(const TEndpoint& E, const QByteArray& Body, const QByteArray& Tag, quint8 Kind = rkLogin,
                   int LimitMs = 90000)
{
    TOutcome O;
    auto* T = new TSOAPThread(E, Body, Tag, Kind);
    QEventLoop Loop;
    QObject Receiver;
    QObject::connect(T, &QThread::finished, &Receiver, [&O, &Loop, T] {
        O.Finished = true;
        O.Result = T->Result();
        O.Response = T->Response();
        O.Request = T->Request();
        O.RequestLeft = T->RequestLeft();
        T->deleteLater();
        Loop.quit();
    });
    QTimer::singleShot(LimitMs, &Loop, &QEventLoop::quit);
    T->start();
    Loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return O;
}

QByteArray WithCredentials(QByteArray Template, const QByteArray& Mobile = TFakeOperator::Mobile,
                           const QByteArray& Password = TFakeOperator::PasswordMd5())
{
    SetElementText("<cellphone>", Template, Mobile);
    SetElementText("<password>", Template, Password);
    return Template;
}

QByteArray ExpectedWire(const TEndpoint& E, const QByteArray& Envelope)
{
    QByteArray W = "POST /SmsSender.asmx HTTP/1.1\r\n";
    for (const QByteArray& L : SoapHeaderLines(E, Envelope.size())) W += L + "\r\n";
    return W + "\r\n" + Envelope;
}

// ---- A name lookup that hangs ----
// tests/support/stall_resolver.c, preloaded, makes every lookup of this name
// hang for a minute, as behind a dead name server.
constexpr const char* StalledHost = "lookup-hangs.invalid";

// How many lookups have begun to hang; null unless this process runs with
// the shim preloaded.
using TStalledLookups = int (*)();
TStalledLookups StalledLookups()
{
    return reinterpret_cast<TStalledLookups>(dlsym(RTLD_DEFAULT, "pv_stalled_lookups"));
}
// Lookups that stopped hanging. The stall is far longer than any test step,
// so a count of 0 after a step shows that the step did not wait for it.
int EndedLookups()
{
    return reinterpret_cast<TStalledLookups>(dlsym(RTLD_DEFAULT, "pv_ended_lookups"))();
}

// Runs the current test function (and data row) again in a child process of
// this test program with the shim preloaded; Output gets what it printed.
bool PassesUnderStalledResolver(QByteArray& Output)
{
    QString Function = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag() && *QTest::currentDataTag())
        Function += ':' + QString::fromUtf8(QTest::currentDataTag());
    // An AddressSanitizer runtime has to stay the first library of the
    // process, ahead of anything preloaded.
    QStringList Preload;
    QFile Maps(QStringLiteral("/proc/self/maps"));
    if (Maps.open(QIODevice::ReadOnly)) {
        for (const QByteArray& Line : Maps.readAll().split('\n')) {
            const qsizetype Slash = Line.indexOf('/');
            if (Slash < 0) continue;
            const QString Path = QString::fromLocal8Bit(Line.mid(Slash).trimmed());
            if (Path.section('/', -1).startsWith(QLatin1String("libasan.so")) && !Preload.contains(Path))
                Preload << Path;
        }
    }
    Preload << QStringLiteral(PV_STALL_RESOLVER);
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("LD_PRELOAD"), Preload.join(':'));
    Env.insert(QStringLiteral("PV_STALL_HOST"), QString::fromLatin1(StalledHost));
    Env.insert(QStringLiteral("PV_STALL_SECONDS"), QStringLiteral("3600"));
    QProcess Child;
    Child.setProcessEnvironment(Env);
    Child.setProcessChannelMode(QProcess::MergedChannels);
    Child.start(QCoreApplication::applicationFilePath(), {Function});
    const bool Ended = Child.waitForFinished(400000);
    if (!Ended) {
        Child.kill();
        Child.waitForFinished(10000);
    }
    Output = Child.readAll();
    return Ended && Child.exitStatus() == QProcess::NormalExit && Child.exitCode() == 0;
}

// Runs the rest of the calling test in a child under the shim, unless this is
// that child.
#define PV_UNDER_STALLED_RESOLVER()                                                  \
    do {                                                                             \
        if (!StalledLookups()) {                                                     \
            QByteArray ChildOutput;                                                  \
            const bool ChildPassed = PassesUnderStalledResolver(ChildOutput);        \
            QVERIFY2(ChildPassed, ChildOutput.constData());                          \
            return;                                                                  \
        }                                                                            \
    } while (false)

// Waits (on a thread of its own) until a lookup of the stalled name has begun.
bool WaitForStalledLookup(int Before, int LimitMs = 300000)
{
    QElapsedTimer Clock;
    Clock.start();
    while (StalledLookups()() <= Before) {
        if (Clock.elapsed() > LimitMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A worker deaf to the abort flag until released, as one stuck in a call
// that nothing interrupts.
class TStuckWorker : public TSOAPThread {
public:
    using TSOAPThread::TSOAPThread;
    static inline std::atomic<bool> Release{false};

protected:
    void run() override
    {
        while (!Release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        FResult = "ran on"; // written after ShutdownAll has given up on it
    }
};

} // namespace

class TSoapTransportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void wireBytesLogin();
    void wireBytesLargeBody();
    void logonRoundTrip();
    void wrongCredentials();
    void contactsAndSend();
    void answers_data();
    void answers();
    void timeLimits_data();
    void timeLimits();
    void oversizeAnswer();
    void productCap_data();
    void productCap();
    void productCapHoldsALargeAddressBook();
    void badCertificates_data();
    void badCertificates();
    void refusedConnection();
    void severalInFlight();
    void keptAlive();
    void deadKeptConnection_data();
    void deadKeptConnection();
    void abortFlag();
    void shutdownAllStalled();
    void shutdownAllWithQueuedCompletion();
    void shutdownAllAbandonsAStuckWorker();
    void stalledNameLookup_data();
    void stalledNameLookup();
    void shutdownAllInStalledNameLookup();

private:
    TEndpoint Short() const
    {
        TEndpoint E = FOp->Endpoint();
        E.WaitTimeoutMs = 1500;
        E.ConnectTimeoutMs = 5000;
        return E;
    }
    std::unique_ptr<TFakeOperator> FOp;
};

void TSoapTransportTest::initTestCase()
{
    // The program uses no proxy: a proxy in the environment must not matter.
    qputenv("https_proxy", "http://127.0.0.1:9");
    qputenv("HTTPS_PROXY", "http://127.0.0.1:9");
    qputenv("all_proxy", "http://127.0.0.1:9");
    // A child run under the resolver shim never gets past the lookup: it
    // needs no stand-in.
    if (StalledLookups()) return;
    FOp = std::make_unique<TFakeOperator>();
    QVERIFY2(FOp->Started(), qPrintable(FOp->Error()));
}

void TSoapTransportTest::init()
{
    if (FOp) QVERIFY(!FOp->Control(R"({"reset": true})").isEmpty());
}

void TSoapTransportTest::cleanup() { QCOMPARE(TSOAPThread::LiveCount(), 0); }

void TSoapTransportTest::cleanupTestCase() { FOp.reset(); }

void TSoapTransportTest::wireBytesLogin()
{
    const TEndpoint E = FOp->Endpoint();
    const QByteArray Body = WithCredentials(LoginTemplate());
    const TOutcome O = RunWorker(E, Body, "<LoginResult>");
    QVERIFY(O.Finished);
    QCOMPARE(O.Result, QByteArray(""));
    QCOMPARE(O.Request, SoapEnvelope(Body)); // FRequest is replaced by the envelope
    const QList<QByteArray> Seen = FOp->Requests();
    QCOMPARE(Seen.size(), 1);
    const QByteArray Expected = ExpectedWire(E, SoapEnvelope(Body));
    QCOMPARE(Seen.first(), Expected);
    // Spelled out once, so a change of SoapHeaderLines cannot hide a change of the wire.
    QVERIFY(Seen.first().startsWith("POST /SmsSender.asmx HTTP/1.1\r\n"
                                    "Content-Type: application/soap+xml; charset=utf-8\r\n"
                                    "Content-Length: " + QByteArray::number(SoapEnvelope(Body).size()) + "\r\n"
                                    "Host: localhost\r\n"
                                    "Accept: text/html, */*\r\n"
                                    "Accept-Encoding: identity\r\n"
                                    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n<?xml"));
}

void TSoapTransportTest::wireBytesLargeBody()
{
    // A body of several KB: no "Expect: 100-continue", same six lines.
    const TEndpoint E = FOp->Endpoint();
    QByteArray Body = WithCredentials(SendMessageTemplate());
    SetElementText("<smsTo>", Body, "<string>20304050</string><string>+4640506070</string>");
    SetElementText("<smscontents>", Body, XmlEscape(QByteArray(3000, 'a') + "<&>\xc3\xa6"));
    SetElementText("<fromNumber>", Body, TFakeOperator::Mobile);
    const TOutcome O = RunWorker(E, Body, "<SendMessageResult>", rkSendMessage);
    QVERIFY(O.Finished);
    QCOMPARE(GetElementText(O.Result, "<ResultCode>"), QByteArray("0"));
    const QList<QByteArray> Seen = FOp->Requests();
    QCOMPARE(Seen.size(), 1);
    QCOMPARE(Seen.first(), ExpectedWire(E, SoapEnvelope(Body)));
}

void TSoapTransportTest::logonRoundTrip()
{
    const TEndpoint E = FOp->Endpoint();
    TOutcome O = RunWorker(E, WithCredentials(LoginTemplate()), "<LoginResult>", rkLogin);
    QCOMPARE(O.Result, QByteArray(""));
    QVERIFY(O.Response.contains("<LoginResult></LoginResult>"));

    FOp->Control(R"({"login_self_closing": true})");
    O = RunWorker(E, WithCredentials(LoginTemplate()), "<LoginResult>", rkLogin);
    QCOMPARE(O.Result, QByteArray(""));
    QVERIFY(O.Response.contains("<LoginResult />"));
    FOp->Control(R"({"login_self_closing": false})");

    O = RunWorker(E, WithCredentials(GetBalanceTemplate()), "<GetBalanceResult>", rkBalance);
    QCOMPARE(O.Result, QByteArray("100.00"));

    O = RunWorker(E, WithCredentials(GetPricePlanTemplate()), "<GetPricePlanResult>", rkPricePlan);
    QCOMPARE(GetElementText(O.Result, "<DomesticPrice>"), QByteArray("0.29"));
    QCOMPARE(GetElementText(O.Result, "<ForeignPrice>"), QByteArray("1.50"));
}

void TSoapTransportTest::wrongCredentials()
{
    const TEndpoint E = FOp->Endpoint();
    TOutcome O = RunWorker(E, WithCredentials(LoginTemplate(), "20202020", "00000000000000000000000000000000"),
                           "<LoginResult>");
    QCOMPARE(O.Result, QByteArray("Mobilnummer eller adgangskode er forkert. Pr\xc3\xb8v igen."));
    // Other operations answer a SOAP fault with status 500: "ERR", nothing kept.
    O = RunWorker(E, WithCredentials(GetBalanceTemplate(), "11111111"), "<GetBalanceResult>", rkBalance);
    QCOMPARE(O.Result, QByteArray("ERR"));
    QCOMPARE(O.Response, QByteArray());
    O = RunWorker(E, WithCredentials(SendMessageTemplate(), "11111111"), "<SendMessageResult>", rkSendMessage);
    QCOMPARE(GetElementText(O.Result, "<ResultCode>"), QByteArray("2"));
}

void TSoapTransportTest::contactsAndSend()
{
    const TEndpoint E = FOp->Endpoint();
    TOutcome O = RunWorker(E, WithCredentials(GetRemoteContactsTemplate()), "<GetRemoteContactsResult>", rkRemoteContacts);
    QVERIFY(O.Result.startsWith("<Contacts><Contact><FirstName>S\xc3\xb8ren</FirstName>"));
    QVERIFY(O.Result.contains("<LastName>\xc3\x86r\xc3\xb8 &amp; S\xc3\xb8n</LastName>"));
    QVERIFY(O.Result.contains("<LastName>&lt;Andersen&gt;</LastName>"));

    FOp->Control(R"({"balance": "10.00"})");
    QByteArray Body = WithCredentials(ScheduleMessageTemplate());
    SetElementText("<smsTo>", Body, "<string>20304050</string><string>+4640506070</string>");
    SetElementText("<smscontents>", Body, "Hej");
    SetElementText("<sendDate>", Body, "2011-12-13T14:05:09");
    O = RunWorker(E, Body, "<ScheduleMessageResult>", rkScheduleMessage);
    QCOMPARE(GetElementText(O.Result, "<ResultCode>"), QByteArray("0"));
    const QJsonObject State = QJsonDocument::fromJson(FOp->State()).object();
    QCOMPARE(State.value("balance").toString(), QStringLiteral("8.21")); // 10.00 - 0.29 - 1.50

    FOp->Control(R"({"refuse_send": {"code": 7, "error": "Afsender ikke godkendt", "count": 1}})");
    O = RunWorker(E, Body, "<ScheduleMessageResult>", rkScheduleMessage);
    QCOMPARE(GetElementText(O.Result, "<ResultCode>"), QByteArray("7"));
    QCOMPARE(GetElementText(O.Result, "<ErrorString>"), QByteArray("Afsender ikke godkendt"));
}

void TSoapTransportTest::answers_data()
{
    QTest::addColumn<QByteArray>("Behaviour");
    QTest::addColumn<QByteArray>("Expected");
    QTest::addColumn<bool>("ResponseKept");
    // Every row asks GetBalance (100.00) with a 1.5 s limit for each wait.
    QTest::newRow("plain") << QByteArray("{}") << QByteArray("100.00") << true;
    QTest::newRow("server closes mid-answer") << QByteArray(R"({"close_mid": true})") << QByteArray("ERR") << false;
    QTest::newRow("closes mid-answer, chunked") << QByteArray(R"({"close_mid": true, "chunked": true})")
                                               << QByteArray("ERR") << false;
    QTest::newRow("500 with SOAP fault")
        << QByteArray(R"({"status": 500, "body": "<soap:Envelope><soap:Body><soap:Fault><GetBalanceResult>1</GetBalanceResult></soap:Fault></soap:Body></soap:Envelope>"})")
        << QByteArray("ERR") << false;
    QTest::newRow("302 not followed") << QByteArray(R"({"redirect": "https://localhost:1/SmsSender.asmx"})")
                                      << QByteArray("ERR") << false;
    QTest::newRow("401") << QByteArray(R"({"status": 401, "headers": {"WWW-Authenticate": "Basic realm=\"x\""}})")
                         << QByteArray("ERR") << false;
    QTest::newRow("407") << QByteArray(R"({"status": 407})") << QByteArray("ERR") << false;
    QTest::newRow("404") << QByteArray(R"({"status": 404})") << QByteArray("ERR") << false;
    QTest::newRow("503") << QByteArray(R"({"status": 503})") << QByteArray("ERR") << false;
    QTest::newRow("204 empty is success") << QByteArray(R"({"status": 204, "body": ""})") << QByteArray("ERR2") << false;
    QTest::newRow("empty 200") << QByteArray(R"({"body": ""})") << QByteArray("ERR2") << false;
    QTest::newRow("result element with attributes") << QByteArray(R"({"result_attrs": true})") << QByteArray("ERR2") << true;
    QTest::newRow("self-closing result") << QByteArray(R"({"self_closing": true})") << QByteArray("") << true;
    QTest::newRow("chunked") << QByteArray(R"({"chunked": true})") << QByteArray("100.00") << true;
    QTest::newRow("chunked in pieces") << QByteArray(R"({"chunked": true, "pieces": 5, "gap": 0.1})")
                                       << QByteArray("100.00") << true;
    QTest::newRow("no length, ends with the connection") << QByteArray(R"({"no_length": true})")
                                                         << QByteArray("100.00") << true;
    QTest::newRow("interim 100 skipped") << QByteArray(R"({"interim": true})") << QByteArray("100.00") << true;
    QTest::newRow("two interim 100 skipped") << QByteArray(R"({"interim": [100, 100]})") << QByteArray("100.00") << true;
    QTest::newRow("interim 102 is a failure") << QByteArray(R"({"interim": 102})") << QByteArray("ERR") << false;
    QTest::newRow("interim 103 is a failure") << QByteArray(R"({"interim": 103})") << QByteArray("ERR") << false;
    QTest::newRow("100, then 103") << QByteArray(R"({"interim": [100, 103]})") << QByteArray("ERR") << false;
    // A connection lost before the head of the answer has ended is no answer,
    // whatever status it began with.
    QTest::newRow("lost inside the head after 200") << QByteArray(R"({"raw": "HTTP/1.1 200 OK\r\nContent-Ty"})")
                                                   << QByteArray("ERR") << false;
    QTest::newRow("lost after the status line") << QByteArray(R"({"raw": "HTTP/1.1 200 OK\r\n"})")
                                               << QByteArray("ERR") << false;
    QTest::newRow("lost inside the status line") << QByteArray(R"({"raw": "HTTP/1.1 200 O"})")
                                                << QByteArray("ERR") << false;
    QTest::newRow("lost after 204 and a header") << QByteArray(R"({"raw": "HTTP/1.1 204 No Content\r\nServer: x\r\n"})")
                                                << QByteArray("ERR") << false;
    QTest::newRow("whole head, body ends with the connection")
        << QByteArray(R"({"raw": "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\n\r\n<GetBalanceResult>7.50</GetBalanceResult>"})")
        << QByteArray("7.50") << true;
    // The status line alone takes longer than the limit, but no byte is
    // further from the one before than the limit.
    QTest::newRow("status line dripped, each byte within the limit") << QByteArray(R"({"drip": 0.15, "drip_bytes": 24})")
                                                                     << QByteArray("100.00") << true;
    QTest::newRow("head dripped, a byte later than the limit") << QByteArray(R"({"drip": 2.5, "drip_bytes": 3})")
                                                              << QByteArray("ERR") << false;
    QTest::newRow("each wait below the limit, total above") << QByteArray(R"({"pieces": 3, "gap": 0.9})")
                                                            << QByteArray("100.00") << true;
    QTest::newRow("delay below the limit") << QByteArray(R"({"delay": 0.7})") << QByteArray("100.00") << true;
    QTest::newRow("delay over the limit") << QByteArray(R"({"delay": 4})") << QByteArray("ERR") << false;
    QTest::newRow("stall mid-body over the limit") << QByteArray(R"({"stall": 4})") << QByteArray("ERR") << false;
    QTest::newRow("body that never ends") << QByteArray(R"({"endless": "silent"})") << QByteArray("ERR") << false;
    QTest::newRow("hostile text unchanged")
        << QByteArray(R"({"result_text": "<b>&amp;</b> \u00e6\u00f8\u00e5 &lt; ]]> \u0001"})")
        << QByteArray("<b>&amp;</b> \xc3\xa6\xc3\xb8\xc3\xa5 &lt; ]]> \x01") << true;
    QTest::newRow("result text ERR2") << QByteArray(R"({"result_text": "ERR2"})") << QByteArray("ERR2") << true;
    QTest::newRow("body exactly ERR") << QByteArray(R"({"body": "ERR"})") << QByteArray("ERR") << true;
    QTest::newRow("raw bytes above 127") << QByteArray(R"({"body_b64": "PEdldEJhbGFuY2VSZXN1bHQ+/+b4gDwvR2V0QmFsYW5jZVJlc3VsdD4="})")
                                         << QByteArray("\xff\xe6\xf8\x80") << true;
}

void TSoapTransportTest::answers()
{
    QFETCH(QByteArray, Behaviour);
    QFETCH(QByteArray, Expected);
    QFETCH(bool, ResponseKept);
    QVERIFY(!FOp->Control(R"({"next": )" + Behaviour + "}").isEmpty());
    const TOutcome O = RunWorker(Short(), WithCredentials(GetBalanceTemplate()), "<GetBalanceResult>", rkBalance);
    QVERIFY(O.Finished);
    QCOMPARE(O.Result, Expected);
    if (ResponseKept)
        QVERIFY(!O.Response.isEmpty());
    else
        QCOMPARE(O.Response, QByteArray());
}

void TSoapTransportTest::timeLimits_data()
{
    QTest::addColumn<QByteArray>("Behaviour");
    QTest::addColumn<int>("Kind");
    QTest::addColumn<int>("DeadlineMs");
    QTest::addColumn<int>("ContactListDeadlineMs");
    QTest::addColumn<int>("MinBytesPerSecond");
    QTest::addColumn<int>("RateWindowMs");
    QTest::addColumn<bool>("Whole");
    const int Long = 600000;
    const int Balance = rkBalance, Contacts = rkRemoteContacts;
    // Answers that trickle on, each byte well within the limit for each wait.
    QTest::newRow("a byte now and then, past the deadline")
        << QByteArray(R"({"endless": "dribble", "gap": 0.2})") << Balance << 2000 << Long << 0 << 30000 << false;
    QTest::newRow("a whole answer dripped, past the deadline")
        << QByteArray(R"({"drip": 0.05})") << Balance << 2000 << Long << 0 << 30000 << false;
    QTest::newRow("the contact list dripped, past its own deadline")
        << QByteArray(R"({"endless": "dribble", "gap": 0.2})") << Contacts << Long << 2000 << 0 << 30000 << false;
    QTest::newRow("a byte now and then, below the pace")
        << QByteArray(R"({"endless": "dribble", "gap": 0.5})") << Balance << Long << Long << 50 << 2000 << false;
    // What the limits let through.
    QTest::newRow("the contact list outlasts the common deadline")
        << QByteArray(R"({"pieces": 3, "gap": 1.0})") << Contacts << 1000 << Long << 0 << 30000 << true;
    QTest::newRow("pieces at a pace above the minimum")
        << QByteArray(R"({"pieces": 6, "gap": 0.4})") << Balance << Long << Long << 10 << 2000 << true;
}

void TSoapTransportTest::timeLimits()
{
    // The request ends like one that timed out ("ERR", nothing kept), and it
    // does end: a worker still running when the test gives up counts as a
    // failure.
    QFETCH(QByteArray, Behaviour);
    QFETCH(int, Kind);
    QFETCH(int, DeadlineMs);
    QFETCH(int, ContactListDeadlineMs);
    QFETCH(int, MinBytesPerSecond);
    QFETCH(int, RateWindowMs);
    QFETCH(bool, Whole);
    QVERIFY(!FOp->Control(R"({"next": )" + Behaviour + "}").isEmpty());
    TEndpoint E = FOp->Endpoint(); // the product's limit for each wait
    E.DeadlineMs = DeadlineMs;
    E.ContactListDeadlineMs = ContactListDeadlineMs;
    E.MinAnswerBytesPerSecond = MinBytesPerSecond;
    E.RateWindowMs = RateWindowMs;
    const bool List = Kind == rkRemoteContacts;
    const TOutcome O = RunWorker(E, WithCredentials(List ? GetRemoteContactsTemplate() : GetBalanceTemplate()),
                                 List ? "<GetRemoteContactsResult>" : "<GetBalanceResult>", quint8(Kind), 90000);
    QVERIFY2(O.Finished, "the request did not end");
    if (Whole) {
        QVERIFY2(List ? O.Result.startsWith("<Contacts>") : O.Result == "100.00", O.Result.constData());
    } else {
        QCOMPARE(O.Result, QByteArray("ERR"));
        QCOMPARE(O.Response, QByteArray());
    }
}

void TSoapTransportTest::oversizeAnswer()
{
    QCOMPARE(ServiceEndpoint().MaxAnswerBytes, DefaultMaxAnswerBytes);
    TEndpoint E = Short();
    E.MaxAnswerBytes = 1024 * 1024;
    // Declared length above the cap, and a chunked answer growing past it.
    for (const char* B : {R"({"next": {"pad": 2000000}})", R"({"next": {"pad": 2000000, "chunked": true}})",
                          R"({"next": {"pad": 2000000, "no_length": true}})"}) {
        FOp->Control(B);
        const TOutcome O = RunWorker(E, WithCredentials(GetBalanceTemplate()), "<GetBalanceResult>", rkBalance);
        QCOMPARE(O.Result, QByteArray("ERR"));
        QCOMPARE(O.Response, QByteArray());
    }
    // Just below the cap: whole.
    FOp->Control(R"({"next": {"pad": 1000000, "chunked": true}})");
    TOutcome O = RunWorker(E, WithCredentials(GetBalanceTemplate()), "<GetBalanceResult>", rkBalance);
    QCOMPARE(O.Result, QByteArray("100.00") + QByteArray(1000000, 'x'));
    // The product's cap: an answer far above it fails.
    FOp->Control(R"({"next": {"pad": )" + QByteArray::number(8 * DefaultMaxAnswerBytes) + R"(, "chunked": true}})");
    O = RunWorker(FOp->Endpoint(), WithCredentials(GetBalanceTemplate()), "<GetBalanceResult>", rkBalance);
    QCOMPARE(O.Result, QByteArray("ERR"));
}

void TSoapTransportTest::productCap_data()
{
    QTest::addColumn<int>("Kind");
    QTest::addColumn<qint64>("Size");
    QTest::addColumn<bool>("Chunked");
    QTest::addColumn<bool>("Whole");
    const qint64 Cap = DefaultMaxAnswerBytes;
    QTest::newRow("at the cap, declared length") << int(rkBalance) << Cap << false << true;
    QTest::newRow("at the cap, chunked") << int(rkBalance) << Cap << true << true;
    QTest::newRow("one byte over, declared length") << int(rkBalance) << Cap + 1 << false << false;
    QTest::newRow("one byte over, chunked") << int(rkBalance) << Cap + 1 << true << false;
    // The contact list alone has room for a large business customer's list.
    const qint64 Contacts = ContactListMaxAnswerBytes;
    QTest::newRow("contact list over the common cap") << int(rkRemoteContacts) << 2 * Cap << true << true;
    QTest::newRow("contact list at its cap") << int(rkRemoteContacts) << Contacts << false << true;
    QTest::newRow("contact list one byte over its cap") << int(rkRemoteContacts) << Contacts + 1 << true << false;
    QTest::newRow("logon answer over the common cap") << int(rkLogin) << 2 * Cap << true << false;
}

void TSoapTransportTest::productCap()
{
    // The worker takes an answer of the product's cap for its kind whole,
    // and one byte more is a failure however the length is told.
    QFETCH(int, Kind);
    QFETCH(qint64, Size);
    QFETCH(bool, Chunked);
    QFETCH(bool, Whole);
    QJsonObject Next{{"pad_to", double(Size)}, {"chunked", Chunked}};
    FOp->Control(QJsonDocument(QJsonObject{{"next", Next}}).toJson(QJsonDocument::Compact));
    const QByteArray Body = WithCredentials(Kind == rkRemoteContacts ? GetRemoteContactsTemplate()
                                            : Kind == rkLogin        ? LoginTemplate()
                                                                     : GetBalanceTemplate());
    const QByteArray Tag = Kind == rkRemoteContacts ? "<GetRemoteContactsResult>"
                         : Kind == rkLogin          ? "<LoginResult>"
                                                    : "<GetBalanceResult>";
    const TOutcome O = RunWorker(FOp->Endpoint(), Body, Tag, quint8(Kind));
    QVERIFY(O.Finished);
    if (Whole) {
        QCOMPARE(O.Response.size(), Size);
        const QByteArray Before = Kind == rkRemoteContacts ? QByteArray("</Contacts>") : QByteArray("100.00");
        const qsizetype Pad = O.Result.size() - O.Result.indexOf(Before) - Before.size();
        QVERIFY(O.Result.indexOf(Before) >= 0);
        QCOMPARE(O.Result.count('x'), Pad);
        QVERIFY(O.Result.endsWith("xxxx"));
    } else {
        QCOMPARE(O.Result, QByteArray("ERR"));
        QCOMPARE(O.Response, QByteArray());
    }
}

void TSoapTransportTest::productCapHoldsALargeAddressBook()
{
    // The contact list's cap stays near what the service sends, but above
    // the largest list a business customer plausibly keeps: 100,000 with
    // long names full of characters that travel escaped.
    // Written out directly: a JSON document of this size takes long to build.
    const QByteArray First = QStringLiteral("{\"first\": \"Anne-Marie Søgaard <").toUtf8();
    const QByteArray Last = QStringLiteral(">\", \"last\": \"Kjærgaard-Østergård & Sønner\", \"number\": \"+45").toUtf8();
    QByteArray Json = "{\"contacts\": [";
    for (int I = 0; I < 100000; ++I)
        Json += (I ? "," : "") + First + QByteArray::number(I) + Last + QByteArray::number(20000000 + I) + "\"}";
    QVERIFY(!FOp->Control(Json + "]}").isEmpty());
    const TOutcome O = RunWorker(FOp->Endpoint(), WithCredentials(GetRemoteContactsTemplate()),
                                 "<GetRemoteContactsResult>", rkRemoteContacts);
    QVERIFY(O.Finished);
    QCOMPARE(O.Result.count("<Contact>"), 100000);
    QVERIFY2(O.Response.size() < ContactListMaxAnswerBytes, QByteArray::number(O.Response.size()).constData());
}

void TSoapTransportTest::badCertificates_data()
{
    QTest::addColumn<int>("Cert");
    QTest::addColumn<bool>("SystemStore");
    QTest::newRow("wrong host name") << int(TFakeOperator::CertWrongHost) << false;
    QTest::newRow("expired") << int(TFakeOperator::CertExpired) << false;
    QTest::newRow("unknown CA") << int(TFakeOperator::CertUnknownCa) << false;
    QTest::newRow("test CA not in the system store") << int(TFakeOperator::CertGood) << true;
}

void TSoapTransportTest::badCertificates()
{
    QFETCH(int, Cert);
    QFETCH(bool, SystemStore);
    TFakeOperator Op{TFakeOperator::TCert(Cert)};
    QVERIFY2(Op.Started(), qPrintable(Op.Error()));
    TEndpoint E = Op.Endpoint();
    if (SystemStore) E.CaBundle.clear();
    const TOutcome O = RunWorker(E, WithCredentials(LoginTemplate()), "<LoginResult>");
    QCOMPARE(O.Result, QByteArray("ERR"));
    QCOMPARE(O.Response, QByteArray());
    QCOMPARE(Op.Requests().size(), 0); // nothing reached the server, in the clear or otherwise
}

void TSoapTransportTest::refusedConnection()
{
    TEndpoint E;
    {
        TFakeOperator Gone;
        QVERIFY(Gone.Started());
        E = Gone.Endpoint();
    } // stopped: nobody listens on that port any more
    const TOutcome O = RunWorker(E, WithCredentials(LoginTemplate()), "<LoginResult>");
    QCOMPARE(O.Result, QByteArray("ERR"));
    QCOMPARE(O.Response, QByteArray());
}

void TSoapTransportTest::severalInFlight()
{
    const TEndpoint E = FOp->Endpoint();
    FOp->Control(R"({"next": {"delay": 0.5, "count": 2}})");
    struct TJob {
        QByteArray Body, Tag;
        quint8 Kind;
    };
    const QList<TJob> Jobs{
        {WithCredentials(LoginTemplate()), "<LoginResult>", rkLogin},
        {WithCredentials(GetBalanceTemplate()), "<GetBalanceResult>", rkBalance},
        {WithCredentials(GetPricePlanTemplate()), "<GetPricePlanResult>", rkPricePlan},
        {WithCredentials(GetRemoteContactsTemplate()), "<GetRemoteContactsResult>", rkRemoteContacts},
        {WithCredentials(GetBalanceTemplate()), "<GetBalanceResult>", rkBalance},
    };
    QObject Receiver;
    QMap<quint8, QList<QByteArray>> Results;
    int Done = 0;
    QEventLoop Loop;
    for (const TJob& J : Jobs) {
        auto* T = new TSOAPThread(E, J.Body, J.Tag, J.Kind);
        connect(T, &QThread::finished, &Receiver, [&, T] {
            Results[T->Kind()].append(T->Result());
            T->deleteLater();
            if (++Done == Jobs.size()) Loop.quit();
        });
        T->start();
    }
    QCOMPARE(TSOAPThread::LiveCount(), int(Jobs.size()));
    QTimer::singleShot(60000, &Loop, &QEventLoop::quit);
    Loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Done, int(Jobs.size()));
    QCOMPARE(Results[rkLogin], QList<QByteArray>{""});
    QCOMPARE(Results[rkBalance], (QList<QByteArray>{"100.00", "100.00"}));
    QVERIFY(Results[rkPricePlan].value(0).contains("<DomesticPrice>0.29</DomesticPrice>"));
    QVERIFY(Results[rkRemoteContacts].value(0).startsWith("<Contacts>"));
}

int OperationCount(const QList<QByteArray>& Requests, const QByteArray& Operation)
{
    int N = 0;
    for (const QByteArray& R : Requests) N += R.contains("<" + Operation + " xmlns=") ? 1 : 0;
    return N;
}

QJsonObject StateOf(const TFakeOperator& Op) { return QJsonDocument::fromJson(Op.State()).object(); }

void TSoapTransportTest::keptAlive()
{
    // Once the connections kept from earlier tests are gone, a run of
    // requests of every kind rides on one connection, each with the same
    // bytes on the wire as a request on a fresh one.
    QVERIFY(!FOp->Control(R"({"down": true})").isEmpty());
    QVERIFY(!FOp->Control(R"({"down": false, "reset": true})").isEmpty());
    const TEndpoint E = FOp->Endpoint();
    QByteArray Send = WithCredentials(SendMessageTemplate());
    SetElementText("<smsTo>", Send, "<string>20304050</string>");
    SetElementText("<smscontents>", Send, "Hej");
    const struct {
        QByteArray Body, Tag;
        quint8 Kind;
    } Steps[] = {
        {WithCredentials(LoginTemplate()), "<LoginResult>", rkLogin},
        {WithCredentials(GetBalanceTemplate()), "<GetBalanceResult>", rkBalance},
        {WithCredentials(GetPricePlanTemplate()), "<GetPricePlanResult>", rkPricePlan},
        {WithCredentials(GetRemoteContactsTemplate()), "<GetRemoteContactsResult>", rkRemoteContacts},
        {Send, "<SendMessageResult>", rkSendMessage},
        {WithCredentials(GetBalanceTemplate()), "<GetBalanceResult>", rkBalance},
    };
    QList<QByteArray> Expected;
    for (const auto& S : Steps) {
        const TOutcome O = RunWorker(E, S.Body, S.Tag, S.Kind);
        QVERIFY(O.Finished);
        QVERIFY2(O.Result != "ERR" && O.Result != "ERR2", O.Result.constData());
        Expected.append(ExpectedWire(E, SoapEnvelope(S.Body)));
    }
    QCOMPARE(FOp->Requests(), Expected);
    QCOMPARE(FOp->Handshakes(), 1);
}

void TSoapTransportTest::deadKeptConnection_data()
{
    QTest::addColumn<QByteArray>("Trouble"); // what the stand-in does to the kept connection
    QTest::addColumn<int>("Kind");
    QTest::addColumn<int>("OnTheWire");      // times the request reached the stand-in
    QTest::addColumn<QByteArray>("Result");
    QTest::addColumn<bool>("Left");
    const QByteArray Dies = R"({"next": {"raw": ""}})"; // reads the request, closes without a byte
    // libcurl would send these again on a fresh connection by itself, and
    // the customer would pay twice: the outcome is unknown instead.
    QTest::newRow("send, dies unanswered") << Dies << int(rkSendMessage) << 1 << QByteArray("ERR") << true;
    QTest::newRow("scheduled send, dies unanswered") << Dies << int(rkScheduleMessage) << 1 << QByteArray("ERR") << true;
    // Asking again only reads.
    QTest::newRow("balance, asked again") << Dies << int(rkBalance) << 2 << QByteArray("100.00") << true;
    QTest::newRow("logon, asked again") << Dies << int(rkLogin) << 2 << QByteArray("") << true;
    QTest::newRow("contacts, asked again") << Dies << int(rkRemoteContacts) << 2 << QByteArray("<Contacts>") << true;
    // Closed while idle: found dead before use, the request goes on a new
    // connection, which the service, now away, refuses before TLS.
    QTest::newRow("send, service gone while idle") << QByteArray(R"({"down": true})") << int(rkSendMessage) << 0
                                                   << QByteArray("ERR") << false;
    // A reused connection has no handshake of its own: the limit for each
    // wait holds on it all the same.
    QTest::newRow("balance, silent past the wait limit") << QByteArray(R"({"next": {"delay": 4}})") << int(rkBalance)
                                                         << 1 << QByteArray("ERR") << true;
    QTest::newRow("send, silent past the wait limit") << QByteArray(R"({"next": {"delay": 4}})") << int(rkSendMessage)
                                                      << 1 << QByteArray("ERR") << true;
}

void TSoapTransportTest::deadKeptConnection()
{
    QFETCH(QByteArray, Trouble);
    QFETCH(int, Kind);
    QFETCH(int, OnTheWire);
    QFETCH(QByteArray, Result);
    QFETCH(bool, Left);
    const TEndpoint E = Short();
    // A connection to keep.
    QCOMPARE(RunWorker(E, WithCredentials(LoginTemplate()), "<LoginResult>").Result, QByteArray(""));
    QVERIFY(!FOp->Control(R"({"clear_requests": true})").isEmpty());
    QVERIFY(!FOp->Control(Trouble).isEmpty());

    struct TRequest {
        QByteArray Body, Tag, Operation;
    };
    QByteArray Send = WithCredentials(Kind == rkScheduleMessage ? ScheduleMessageTemplate() : SendMessageTemplate());
    SetElementText("<smsTo>", Send, "<string>20304050</string>");
    SetElementText("<smscontents>", Send, "Hej");
    SetElementText("<sendDate>", Send, "2011-12-13T14:05:09");
    const TRequest R = Kind == rkSendMessage       ? TRequest{Send, "<SendMessageResult>", "SendMessage"}
                     : Kind == rkScheduleMessage   ? TRequest{Send, "<ScheduleMessageResult>", "ScheduleMessage"}
                     : Kind == rkBalance           ? TRequest{WithCredentials(GetBalanceTemplate()), "<GetBalanceResult>", "GetBalance"}
                     : Kind == rkRemoteContacts    ? TRequest{WithCredentials(GetRemoteContactsTemplate()),
                                                           "<GetRemoteContactsResult>", "GetRemoteContacts"}
                                                   : TRequest{WithCredentials(LoginTemplate()), "<LoginResult>", "Login"};
    const TOutcome O = RunWorker(E, R.Body, R.Tag, quint8(Kind));
    QVERIFY(O.Finished);
    if (Kind == rkRemoteContacts && Result != "ERR")
        QVERIFY2(O.Result.startsWith(Result), O.Result.constData());
    else
        QCOMPARE(O.Result, Result);
    QCOMPARE(O.RequestLeft, Left);
    QCOMPARE(OperationCount(FOp->Requests(), R.Operation), OnTheWire);
    // The stand-in books a send it read, answered or not: once at most.
    const bool Sends = Kind == rkSendMessage || Kind == rkScheduleMessage;
    QCOMPARE(StateOf(*FOp).value("sent").toArray().size(), Sends ? OnTheWire : 0);
    QVERIFY(!FOp->Control(R"({"down": false})").isEmpty());
}

void TSoapTransportTest::abortFlag()
{
    // The answer trickles on, never tripping the wait limit, until the
    // deadline two minutes on: only the flag can end this call sooner.
    FOp->Control(R"({"next": {"endless": "dribble"}})");
    std::atomic<bool> Abort{false};
    std::thread Setter([&Abort] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Abort = true;
    });
    const TTransportResult R = PostSoap(FOp->Endpoint(), SoapEnvelope(WithCredentials(GetBalanceTemplate())), &Abort);
    Setter.join();
    QVERIFY(!R.Ok);
    QVERIFY(R.Body.isEmpty());
    // Set before the call: nothing is sent.
    FOp->Control(R"({"reset": true})");
    const TTransportResult R2 = PostSoap(FOp->Endpoint(), SoapEnvelope(LoginTemplate()), &Abort);
    QVERIFY(!R2.Ok);
    QCOMPARE(FOp->Requests().size(), 0);
}

void TSoapTransportTest::shutdownAllStalled()
{
    // Three workers on answers that trickle on without tripping the wait
    // limit, until the deadline two minutes on: only the abort ends them sooner.
    FOp->Control(R"({"next": {"endless": "dribble", "count": 3}})");
    auto Receiver = std::make_unique<QObject>();
    int Completions = 0;
    for (int I = 0; I < 3; ++I) {
        auto* T = new TSOAPThread(FOp->Endpoint(), WithCredentials(GetBalanceTemplate()), "<GetBalanceResult>", rkBalance);
        connect(T, &QThread::finished, Receiver.get(), [&Completions, T] {
            ++Completions;
            T->deleteLater();
        });
        T->start();
    }
    QCOMPARE(TSOAPThread::LiveCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(FOp->Requests().size(), 3, 60000); // all three are waiting for data
    TSOAPThread::ShutdownAll();
    QCOMPARE(TSOAPThread::LiveCount(), 0);
    // The main window goes away before the event loop runs again; its queued
    // completions go with it.
    Receiver.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Completions, 0);
}

void TSoapTransportTest::shutdownAllWithQueuedCompletion()
{
    // A worker that has finished, its completion queued but not yet run, when
    // ShutdownAll comes: deleted once, and the queued handler never runs.
    auto Receiver = std::make_unique<QObject>();
    int Completions = 0;
    auto* T = new TSOAPThread(FOp->Endpoint(), WithCredentials(LoginTemplate()), "<LoginResult>", rkLogin);
    connect(T, &QThread::finished, Receiver.get(), [&Completions, T] {
        ++Completions;
        T->deleteLater();
    });
    T->start();
    QVERIFY(T->wait(30000));
    QCOMPARE(TSOAPThread::LiveCount(), 1);
    TSOAPThread::ShutdownAll();
    QCOMPARE(TSOAPThread::LiveCount(), 0);
    Receiver.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Completions, 0);
}

void TSoapTransportTest::shutdownAllAbandonsAStuckWorker()
{
    // A worker that does not stop when asked: ShutdownAll returns all the
    // same, the worker runs on in memory that stays its own, and its
    // completion reaches nobody, though the receiver here lives on.
    TStuckWorker::Release = false;
    // Should ShutdownAll wait for it after all, the worker is let go after
    // a long while, so that the test fails instead of hanging.
    std::atomic<bool> BackstopFired{false};
    std::thread Backstop([&BackstopFired] {
        for (int I = 0; I < 30000 && !TStuckWorker::Release; ++I)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!TStuckWorker::Release) BackstopFired = true;
        TStuckWorker::Release = true;
    });
    QObject Receiver;
    int Completions = 0;
    auto* T = new TStuckWorker(FOp->Endpoint(), WithCredentials(LoginTemplate()), "<LoginResult>", rkLogin);
    connect(T, &QThread::finished, &Receiver, [&Completions, T] {
        ++Completions;
        T->deleteLater();
    });
    T->start();
    TSOAPThread::ShutdownAll();
    // Returned while the worker was still stuck: it did not wait for it.
    const bool ReturnedFirst = !BackstopFired;
    TStuckWorker::Release = true;
    Backstop.join();
    QVERIFY(ReturnedFirst);
    QCOMPARE(TSOAPThread::LiveCount(), 0);
    QVERIFY(T->wait(20000));
    QCOMPARE(T->Result(), QByteArray("ran on"));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Completions, 0);
}

void TSoapTransportTest::stalledNameLookup_data()
{
    QTest::addColumn<int>("ConnectTimeoutMs");
    QTest::addColumn<bool>("Abort");
    QTest::newRow("connect limit") << 1000 << false;
    QTest::newRow("abort flag") << 30000 << true;
}

void TSoapTransportTest::stalledNameLookup()
{
    // The lookup of the service's name hangs for a minute. The connect limit
    // covers the lookup, and the abort flag ends the request during it.
    PV_UNDER_STALLED_RESOLVER();
    QFETCH(int, ConnectTimeoutMs);
    QFETCH(bool, Abort);
    TEndpoint E; // the product's time-outs
    E.Host = StalledHost;
    E.ConnectTimeoutMs = ConnectTimeoutMs;
    const int Before = StalledLookups()();
    std::atomic<bool> Stop{false};
    std::atomic<bool> Stalled{false};
    std::thread Watcher([&] {
        Stalled = WaitForStalledLookup(Before);
        if (Abort) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Stop = true;
        }
    });
    const TTransportResult R = PostSoap(E, SoapEnvelope(WithCredentials(GetBalanceTemplate())), &Stop);
    // Ended while the lookup still hung, not after it.
    QCOMPARE(EndedLookups(), 0);
    Watcher.join();
    QVERIFY(Stalled); // the request did hang in the lookup
    QVERIFY(!R.Ok);
    QVERIFY(R.Body.isEmpty());
}

void TSoapTransportTest::shutdownAllInStalledNameLookup()
{
    // Closing the window while a logon hangs in the lookup of the service's
    // name, with the product's time-outs: ShutdownAll returns at once, and no
    // completion follows.
    PV_UNDER_STALLED_RESOLVER();
    TEndpoint E; // the product's time-outs
    E.Host = StalledHost;
    QCOMPARE(E.ConnectTimeoutMs, 30000);
    const int Before = StalledLookups()();
    auto Receiver = std::make_unique<QObject>();
    int Completions = 0;
    auto* T = new TSOAPThread(E, WithCredentials(LoginTemplate()), "<LoginResult>", rkLogin);
    QPointer<TSOAPThread> Worker(T);
    connect(T, &QThread::finished, Receiver.get(), [&Completions, T] {
        ++Completions;
        T->deleteLater();
    });
    T->start();
    QVERIFY(WaitForStalledLookup(Before));
    TSOAPThread::ShutdownAll();
    QCOMPARE(EndedLookups(), 0); // did not wait for the lookup
    QCOMPARE(TSOAPThread::LiveCount(), 0);
    // On a busy machine the worker may have missed the grace and been
    // abandoned on its way out: let it finish its cleanup before this
    // process ends, or the leak checker sees its half-freed handle.
    if (Worker) Worker->wait(300000);
    Receiver.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Completions, 0);
}

QTEST_GUILESS_MAIN(TSoapTransportTest)
#include "tst_SoapTransport.moc"
