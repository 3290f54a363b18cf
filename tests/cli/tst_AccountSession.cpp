// The command-line sender's account on its own, over TLS against the local
// stand-in: what it writes to the data folder and what it hears.
#include "cli/AccountSession.h"
#include "platform/IniFile.h"
#include "settings/Settings.h"
#include "support/DeadEndpoint.h"
#include "support/FakeOperator.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QtTest>

namespace {
// Each session below gets this as its clock, through a lambda, so the times it works with do not
// depend on when the test runs.
const QDateTime Noon(QDate(2026, 12, 17), QTime(12, 0, 5));

// Writes through a TIniFile of its own, which is destroyed on return, before the test opens the
// same file for the session. The digest is stored as given, so an empty one makes the case of
// missing credentials.
void SaveCredentials(const TTestDir& Dir, const QByteArray& Mobile, const QByteArray& Digest)
{
    TIniFile Ini(Dir.File("PelkoVivozav.ini"));
    WriteSetting(Ini, SettingsKeys::Mobilnummer, AnsiString(Mobile));
    WriteSetting(Ini, SettingsKeys::Adgangskode, AnsiString(Digest));
}

// The log and record checks below look for this very number and text, so a change here must be
// followed there.
TSendInput Message()
{
    TSendInput In;
    In.FromNumber = TFakeOperator::Mobile;
    In.Text = "Hej fra skriptet";
    In.Entries = {"30303030"};
    return In;
}
}

class TestAccountSession : public QObject {
    Q_OBJECT
private slots:
    void LogsOnSendsAndReadsTheBalanceAfter()
    {
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        // Has to come before LogOn, since the balance and prices compared right after it are the
        // ones set here.
        Service.Control(R"({"balance": "50.00", "domestic": "0.29", "foreign": "1.50"})");
        TTestDir Dir;
        SaveCredentials(Dir, TFakeOperator::Mobile, TFakeOperator::PasswordMd5());
        TIniFile Ini(Dir.File("PelkoVivozav.ini"));
        TScriptedPrompter Boxes;
        TAccountSession Session(Ini, TDataFiles(Dir.Path()), Service.Endpoint(), [] { return Noon; }, Boxes);
        QCOMPARE(Session.LogOn(), TLogonEnd::LoggedOn);
        QCOMPARE(Session.Account().Balance(), AnsiString("50.00"));
        // Prices are held as whole ten-thousandths: 0.29 becomes 2900 and 1.50 becomes 15000.
        QCOMPARE(Session.Account().DomesticPrice(), 2900);
        QCOMPARE(Session.Account().ForeignPrice(), 15000);
        QString RecordError;
        const TSendResult R = Session.Send(Message(), RecordError);
        QCOMPARE(int(R.Kind), int(TSendResult::TKind::Accepted));
        QVERIFY(RecordError.isEmpty());
        QVERIFY(Session.RefreshBalance());
        QVERIFY(Boxes.Shown.isEmpty());
        // The window's lines, in the window's order.
        const QByteArray Log = Dir.Read("Log.txt");
        QStringList Order;
        for (const char* Line : {"Tester mobilnummer og adgangskode", "Mobilnummer og adgangskode er i orden",
                                 "Sender SMS til 30303030", "SMS afsendt", "Saldo modtaget"})
            QVERIFY2(Log.contains(Line), Line);
        // The loop has shown both lines to be present, so neither position can be -1, and the
        // comparison is a true one of order.
        QVERIFY(Log.indexOf("Sender SMS til 30303030") < Log.indexOf("SMS afsendt"));
        QVERIFY(Dir.Read("SendteSMS.txt").contains("Sendt til: 30303030\r\nHej fra skriptet\r\n----------"));
    }

    void Refusals_data()
    {
        QTest::addColumn<QByteArray>("Digest");
        QTest::addColumn<bool>("Dead");
        QTest::addColumn<int>("End");
        // As long as an MD5 digest in hex but not the account's, so the logon reaches the service
        // and is turned down there.
        QTest::newRow("wrong password") << QByteArray(32, 'a') << false << int(TLogonEnd::Refused);
        QTest::newRow("no credentials") << QByteArray() << false << int(TLogonEnd::NoCredentials);
        // The credentials are right here, so the dead endpoint alone decides the outcome, and
        // NeverLeft is told apart from Refused.
        QTest::newRow("nobody listens") << TFakeOperator::PasswordMd5() << true << int(TLogonEnd::NeverLeft);
    }
    void Refusals()
    {
        QFETCH(QByteArray, Digest);
        QFETCH(bool, Dead);
        QFETCH(int, End);
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        TTestDir Dir;
        SaveCredentials(Dir, TFakeOperator::Mobile, Digest);
        TIniFile Ini(Dir.File("PelkoVivozav.ini"));
        TScriptedPrompter Boxes;
        TAccountSession Session(Ini, TDataFiles(Dir.Path()), Dead ? DeadEndpoint() : Service.Endpoint(),
                                [] { return Noon; }, Boxes);
        QCOMPARE(int(Session.LogOn()), End);
        // A refusal is the one end here that comes from an answer of the service, so a reason must
        // be kept with it.
        if (End == int(TLogonEnd::Refused)) QVERIFY(!Session.Account().LogonRefusal().isEmpty());
        // A logon, however it ends, must not create the record of sent messages.
        QVERIFY(!Dir.Exists("SendteSMS.txt"));
    }

    void RefusedSendIsRecordedAsNotSent()
    {
        TFakeOperator Service;
        QVERIFY2(Service.Started(), qPrintable(Service.Error()));
        // Concerns sends alone: the logon below must still succeed, or the test would stop before
        // it reached Send.
        Service.Control(R"({"refuse_send": {"code": 3, "error": "Ugyldigt nummer"}})");
        TTestDir Dir;
        SaveCredentials(Dir, TFakeOperator::Mobile, TFakeOperator::PasswordMd5());
        TIniFile Ini(Dir.File("PelkoVivozav.ini"));
        TScriptedPrompter Boxes;
        TAccountSession Session(Ini, TDataFiles(Dir.Path()), Service.Endpoint(), [] { return Noon; }, Boxes);
        QCOMPARE(Session.LogOn(), TLogonEnd::LoggedOn);
        QString RecordError;
        const TSendResult R = Session.Send(Message(), RecordError);
        QCOMPARE(int(R.Kind), int(TSendResult::TKind::Refused));
        QCOMPARE(R.Outcome.Code, 3);
        // The record file and the log both have to tell of the failure, each in its own words.
        QVERIFY(Dir.Read("SendteSMS.txt").contains("IKKE SENDT"));
        QVERIFY(Dir.Read("Log.txt").contains("SMS afsendelse fejlede"));
    }
};

// Runs with a QCoreApplication, so the test needs no display; the prompter takes the place of
// message boxes.
QTEST_GUILESS_MAIN(TestAccountSession)
#include "tst_AccountSession.moc"
