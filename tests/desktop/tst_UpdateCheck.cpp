#include "desktop/QvUpdateCheck.h"
#include "platform/SwitchTimer.h"
#include "support/UpdateSite.h"
#include <QtTest>
#include <memory>

namespace {
struct TOffers {
    QList<QByteArray> Versions;
    TQvUpdateCheck::TNewVersionEvent Event()
    {
        return [this](const AnsiString& V) { Versions.append(V); };
    }
};

// Runs one check of Checker now and waits until its completion has been handled.
bool RunOneCheck(TQvUpdateCheck& Checker)
{
    Checker.TimerTick();
    if (Checker.Timer()->Enabled() || !Checker.Worker()) return false;
    return QTest::qWaitFor([&] { return Checker.Worker() == nullptr; }, 60000);
}
}

class TstUpdateCheck : public QObject {
    Q_OBJECT
    std::unique_ptr<TUpdateSite> FSite;

private slots:
    void initTestCase()
    {
        FSite = std::make_unique<TUpdateSite>();
        QVERIFY2(FSite->Started(), qPrintable(FSite->Error()));
    }
    void cleanupTestCase() { FSite.reset(); }
    void init() { QVERIFY(FSite->Control(R"({"reset": true})")); }

    void ReadsNumbers_data()
    {
        QTest::addColumn<QByteArray>("Text");
        QTest::addColumn<double>("Value");
        QTest::newRow("plain") << QByteArray("0.31") << 0.31;
        QTest::newRow("whole") << QByteArray("1") << 1.0;
        QTest::newRow("blanks around") << QByteArray("  0.31 ") << 0.31;
        QTest::newRow("sign and exponent") << QByteArray("+1.5e2") << 150.0;
        QTest::newRow("negative") << QByteArray("-0.2") << -0.2;
        QTest::newRow("no leading digit") << QByteArray(".5") << 0.5;
        QTest::newRow("no digit after the point") << QByteArray("5.") << 5.0;
        QTest::newRow("line break after") << QByteArray("0.31\n") << 0.0;
        QTest::newRow("CR LF after") << QByteArray("0.31\r\n") << 0.0;
        QTest::newRow("tab before") << QByteArray("\t0.31") << 0.0;
        QTest::newRow("comma as separator") << QByteArray("0,31") << 0.0;
        QTest::newRow("thousands separator") << QByteArray("1.000.000") << 0.0;
        QTest::newRow("exponent without digits") << QByteArray("1e") << 0.0;
        QTest::newRow("sign only") << QByteArray("-") << 0.0;
        QTest::newRow("point only") << QByteArray(".") << 0.0;
        QTest::newRow("empty") << QByteArray("") << 0.0;
        QTest::newRow("word") << QByteArray("Error") << 0.0;
        QTest::newRow("too large") << QByteArray("1e999") << 0.0;
        QTest::newRow("trailing text") << QByteArray("0.31beta") << 0.0;
    }
    void ReadsNumbers()
    {
        QFETCH(QByteArray, Text);
        QFETCH(double, Value);
        QCOMPARE(ReadVersionNumber(Text), Value);
    }

    // The verdict on an answer, for a current version that reads as a number
    // and for one that does not.
    void Judges_data()
    {
        QTest::addColumn<QByteArray>("Current");
        QTest::addColumn<QByteArray>("Result");
        QTest::addColumn<bool>("Offer");
        QTest::addColumn<QByteArray>("Version");
        QTest::addColumn<bool>("Failed");
        QTest::newRow("newer") << QByteArray("0.30") << QByteArray("0.31") << true << QByteArray("0.31") << false;
        QTest::newRow("same") << QByteArray("0.30") << QByteArray("0.30") << false << QByteArray("0.30") << false;
        QTest::newRow("same number, other text") << QByteArray("0.30") << QByteArray("0.3") << false << QByteArray("0.3") << false;
        QTest::newRow("older") << QByteArray("0.30") << QByteArray("0.29") << false << QByteArray("0.29") << false;
        QTest::newRow("after the first =") << QByteArray("0.30") << QByteArray("name=0.31") << true << QByteArray("0.31") << false;
        QTest::newRow("second = kept") << QByteArray("0.30") << QByteArray("a=b=0.31") << false << QByteArray("b=0.31") << false;
        QTest::newRow("failed fetch") << QByteArray("0.30") << QByteArray("Error") << false << QByteArray("Error") << true;
        QTest::newRow("Error after =") << QByteArray("0.30") << QByteArray("v=Error") << false << QByteArray("Error") << true;
        QTest::newRow("empty body") << QByteArray("0.30") << QByteArray("") << false << QByteArray("") << false;
        QTest::newRow("no number: same text") << QByteArray("beta") << QByteArray("beta") << false << QByteArray("beta") << false;
        QTest::newRow("no number: one letter off") << QByteArray("beta") << QByteArray("betb") << true << QByteArray("betb") << false;
        QTest::newRow("no number: case counts") << QByteArray("beta") << QByteArray("Beta") << true << QByteArray("Beta") << false;
        QTest::newRow("no number: a number") << QByteArray("beta") << QByteArray("0.1") << true << QByteArray("0.1") << false;
        QTest::newRow("zero: other spelling") << QByteArray("0") << QByteArray("0.0") << true << QByteArray("0.0") << false;
    }
    void Judges()
    {
        QFETCH(QByteArray, Current);
        QFETCH(QByteArray, Result);
        QFETCH(bool, Offer);
        QFETCH(QByteArray, Version);
        QFETCH(bool, Failed);
        const TUpdateVerdict V = JudgeUpdateAnswer(Result, Current);
        QCOMPARE(V.Offer, Offer);
        if (Offer) QCOMPARE(V.Version, Version);
        QCOMPARE(V.Failed, Failed);
    }

    // Whole checks over the wire: what the site answers, whether the user is
    // offered the version, and when the next check comes.
    void Checks_data()
    {
        QTest::addColumn<QByteArray>("Site");        // control JSON; "dead" for no server
        QTest::addColumn<QList<QByteArray>>("Offered");
        QTest::addColumn<int>("NextMs");
        const QList<QByteArray> None;
        const int Day = UpdateNextDayMs, Hour = UpdateRetryMs;
        QTest::newRow("0.31") << QByteArray(R"({"body": "0.31"})") << QList<QByteArray>{"0.31"} << Day;
        QTest::newRow("0.30") << QByteArray(R"({"body": "0.30"})") << None << Day;
        QTest::newRow("0.3") << QByteArray(R"({"body": "0.3"})") << None << Day;
        QTest::newRow("0.29") << QByteArray(R"({"body": "0.29"})") << None << Day;
        QTest::newRow("1") << QByteArray(R"({"body": "1"})") << QList<QByteArray>{"1"} << Day;
        QTest::newRow("name=0.31") << QByteArray(R"({"body": "name=0.31"})") << QList<QByteArray>{"0.31"} << Day;
        QTest::newRow("0.31 line break") << QByteArray(R"({"body": "0.31\n"})") << None << Day;
        QTest::newRow("blanks") << QByteArray(R"({"body": " 0.31 "})") << QList<QByteArray>{" 0.31 "} << Day;
        QTest::newRow("Error") << QByteArray(R"({"body": "Error"})") << None << Hour;
        QTest::newRow("empty body") << QByteArray(R"({"body": ""})") << None << Day;
        QTest::newRow("302") << QByteArray(R"({"body": "0.31", "redirect": "/zaridude.php?OldVer=0.29"})") << None << Hour;
        QTest::newRow("404") << QByteArray(R"({"body": "0.31", "status": 404})") << None << Hour;
        QTest::newRow("500") << QByteArray(R"({"body": "0.31", "status": 500})") << None << Hour;
        QTest::newRow("no server") << QByteArray("dead") << None << Hour;
        QTest::newRow("never answers") << QByteArray(R"({"hang": true})") << None << Hour;
        QTest::newRow("endless body") << QByteArray(R"({"endless": true})") << None << Hour;
        // Each byte well within the read time-out, the body below the size
        // cap for hours: only the deadline ends it.
        QTest::newRow("a byte now and then, without end") << QByteArray(R"({"drip": 0.1})") << None << Hour;
    }
    void Checks()
    {
        QFETCH(QByteArray, Site);
        QFETCH(QList<QByteArray>, Offered);
        QFETCH(int, NextMs);
        QByteArray Url = FSite->Url();
        if (Site == "dead") Url = "http://127.0.0.1:1/zaridude.php?OldVer=0.30";
        else QVERIFY(FSite->Control(Site));

        TOffers Offers;
        TQvUpdateCheck Checker(Url, "0.30", Offers.Event());
        // A site that never answers is given up after the read time-out, one
        // that drips without end at the deadline; the test does not wait the
        // product's 15 and 60 seconds for them.
        TUpdateFetchLimits Limits = Checker.Limits();
        Limits.ReadTimeoutMs = 500;
        Limits.DeadlineMs = 3000;
        Checker.SetLimits(Limits);
        Checker.SetActive(true);
        QVERIFY(RunOneCheck(Checker));
        QCOMPARE(Offers.Versions, Offered);
        QVERIFY(Checker.Timer()->Enabled());
        QCOMPARE(Checker.Timer()->Interval(), NextMs);
    }

    void TimerFollowsTheChecks()
    {
        TOffers Offers;
        TQvUpdateCheck Checker(FSite->Url(), "0.30", Offers.Event());
        QVERIFY(!Checker.Active());
        QVERIFY(!Checker.Timer()->Enabled());
        Checker.SetActive(true);
        QVERIFY(Checker.Timer()->Enabled());
        QCOMPARE(Checker.Timer()->Interval(), UpdateFirstCheckMs);

        // After a success the next check is a day away; switching on again
        // while on changes nothing.
        QVERIFY(RunOneCheck(Checker));
        QCOMPARE(Checker.Timer()->Interval(), UpdateNextDayMs);
        Checker.SetActive(true);
        QCOMPARE(Checker.Timer()->Interval(), UpdateNextDayMs);

        // A failure brings the next one to an hour, the next success back to a day.
        QVERIFY(FSite->Control(R"({"status": 503})"));
        QVERIFY(RunOneCheck(Checker));
        QCOMPARE(Checker.Timer()->Interval(), UpdateRetryMs);
        QVERIFY(FSite->Control(R"({"status": 200, "body": "0.32"})"));
        QVERIFY(RunOneCheck(Checker));
        QCOMPARE(Checker.Timer()->Interval(), UpdateNextDayMs);
        QCOMPARE(Offers.Versions, QList<QByteArray>{"0.32"});

        Checker.SetActive(false);
        QVERIFY(!Checker.Timer()->Enabled());
    }

    // The offer is made before the next countdown begins: a box the user
    // leaves open does not let a second check start beneath it.
    void NextCountdownAfterTheOffer()
    {
        QVERIFY(FSite->Control(R"({"body": "0.31"})"));
        bool EnabledDuringOffer = true;
        std::unique_ptr<TQvUpdateCheck> Checker;
        Checker = std::make_unique<TQvUpdateCheck>(FSite->Url(), "0.30",
                                                   [&](const AnsiString&) { EnabledDuringOffer = Checker->Timer()->Enabled(); });
        Checker->SetActive(true);
        QVERIFY(RunOneCheck(*Checker));
        QVERIFY(!EnabledDuringOffer);
        QVERIFY(Checker->Timer()->Enabled());
    }

    // What goes on the wire: one plain GET of the address, no cookie kept
    // from an earlier answer, and a redirect not followed.
    void Request()
    {
        QVERIFY(FSite->Control(R"({"body": "0.30", "set_cookie": "sid=abc; Path=/"})"));
        TOffers Offers;
        TQvUpdateCheck Checker(UpdateCheckUrl(FSite->Host(), "0.30"), "0.30", Offers.Event());
        Checker.SetActive(true);
        QVERIFY(RunOneCheck(Checker));
        QVERIFY(FSite->Control(R"({"redirect": "/elsewhere"})"));
        QVERIFY(RunOneCheck(Checker));
        const QList<QByteArray> Requests = FSite->Requests();
        QCOMPARE(Requests.size(), 2);
        for (const QByteArray& R : Requests) {
            QVERIFY2(R.startsWith("GET /zaridude.php?OldVer=0.30 HTTP/1.1\r\n"), R.constData());
            QVERIFY2(!R.toLower().contains("\ncookie:"), R.constData());
        }
    }

    void AddressesOnTheMakersHost()
    {
        QCOMPARE(UpdateCheckUrl("www.maker.example", "0.30"), QByteArray("http://www.maker.example/zaridude.php?OldVer=0.30"));
        // The user is told to run what the offer downloads: never over plain HTTP.
        QCOMPARE(UpdateDownloadUrl("www.maker.example"), QByteArray("https://www.maker.example/DazazErududoZizedoz.exe"));
    }

    // Freeing the checker while a check waits on a silent site: the check is
    // told to stop, never reaches the freed checker, and closing does not
    // wait for the read time-out.
    void FreedWhileACheckRuns()
    {
        QVERIFY(FSite->Control(R"({"hang": true})"));
        const int AbandonedBefore = TUpdateCheckThread::AbandonedCount();
        TOffers Offers;
        auto Checker = std::make_unique<TQvUpdateCheck>(FSite->Url(), "beta", Offers.Event());
        Checker->SetActive(true);
        Checker->TimerTick();
        QVERIFY(QTest::qWaitFor([&] { return FSite->Requests().size() == 1; }, 60000));
        QPointer<TUpdateCheckThread> Worker = Checker->Worker();
        QVERIFY(Worker && Worker->isRunning());
        Checker.reset();
        // Stopped within the destructor's short grace, not left running.
        QCOMPARE(TUpdateCheckThread::AbandonedCount(), AbandonedBefore);
        QVERIFY(Worker.isNull());
        QCoreApplication::processEvents();
        QVERIFY(Offers.Versions.isEmpty());
    }

    // The check has ended and its completion waits in the queue when the
    // checker goes: the completion is dropped with the checker, the worker
    // freed with it.
    void FreedWithTheCompletionQueued()
    {
        QVERIFY(FSite->Control(R"({"body": "0.31"})"));
        TOffers Offers;
        auto Checker = std::make_unique<TQvUpdateCheck>(FSite->Url(), "0.30", Offers.Event());
        Checker->TimerTick();
        QPointer<TUpdateCheckThread> Worker = Checker->Worker();
        QVERIFY(Worker);
        QVERIFY(Worker->wait(30000));
        Checker.reset();
        QVERIFY(Worker.isNull());
        QCoreApplication::processEvents();
        QVERIFY(Offers.Versions.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstUpdateCheck)
#include "tst_UpdateCheck.moc"
