// The setup page on its own: the page on a bare window with a fake host, the
// settings file in a test folder. What saving sets off in the rest of the
// program (a new logon, the balance timer, autostart) is the window's and
// is tested there.
#include "platform/IniFile.h"
#include "settings/WholeNumberSpin.h"
#include "settings/Settings.h"
#include "settings/SetupPage.h"
#include "support/LocaleScope.h"
#include "support/PageFixture.h"
#include <QMainWindow>
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include "ui_SetupPage.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest>

namespace {
const QDateTime Now(QDate(2026, 12, 15), QTime(10, 0, 0));

// The page on a bare window, over "PelkoVivozav.ini" as Ini gives it.
class TSetupFixture {
public:
    explicit TSetupFixture(const QByteArray& Ini = {}, bool IniIsFolder = false)
        : FIniFile(Prepared(Ini, IniIsFolder))
        , FHost(P, &FWindow, [] { return Now; })
        , FPage(new TSetupPage(FHost, FIniFile))
    {
        FWindow.setCentralWidget(FPage);
        QObject::connect(FPage, &TSetupPage::Saved, [this](bool Edited) { FSaved << Edited; });
    }
    TTestDir Dir;
    TScriptedPrompter P;
    QMainWindow& Window() { return FWindow; }
    TSetupPage& Page() { return *FPage; }
    TIniFile& Ini() { return FIniFile; }
    Ui::TSetupPage& Controls() const { return FPage->Controls(); }
    // Each save that reached its end, with whether number or password was typed.
    const QList<bool>& Saved() const { return FSaved; }

private:
    QString Prepared(const QByteArray& Ini, bool IniIsFolder) const
    {
        if (IniIsFolder) QDir(Dir.Path()).mkdir("PelkoVivozav.ini");
        else if (!Ini.isEmpty()) Dir.Write("PelkoVivozav.ini", Ini);
        return Dir.File("PelkoVivozav.ini");
    }
    TIniFile FIniFile;
    TFakeHost FHost;
    QList<bool> FSaved;
    QMainWindow FWindow;
    TSetupPage* FPage; // the window's
};
}

class TstSetupPage : public QObject {
    Q_OBJECT

private slots:
    void LoadsAndSaves()
    {
        TSetupFixture S;
        S.Page().TabSheetSetupShow();
        QCOMPARE(S.Controls().EditMobilnummer->text(), QString());
        QVERIFY(S.Controls().CheckMobilOgKode->isChecked());
        QCOMPARE(S.Controls().SpinBekraeftAfsendelse->value(), 0);
        QCOMPARE(S.Controls().SpinHentSaldo->value(), 10);

        // Only a check box changed: saved, no new logon asked for, confirmation shown.
        S.Controls().CheckSendTilTray->setChecked(true);
        S.Page().BtnGemSetupClick();
        QVERIFY(ReadSetting(S.Ini(), SettingsKeys::SendTilTray));
        QCOMPARE(S.Saved(), QList<bool>{false});
        QCOMPARE(S.P.Texts("Information"), QStringList{QString::fromUtf8("Opsætning er gemt.")});

        // A typed mobile number asks for a new logon.
        QTest::keyClicks(S.Controls().EditMobilnummer, "12345678");
        S.Page().BtnGemSetupClick();
        QCOMPARE(S.Saved(), (QList<bool>{false, true}));

        // A typed password is stored as its digest and shows as 32 stars.
        QTest::keyClicks(S.Controls().EditAdgangskode, QString::fromUtf8("kodeå"));
        S.Page().BtnGemSetupClick();
        QCOMPARE(S.Saved().last(), true);
        const QByteArray Digest = "e417b7d8f9489702cf06d773236f69e2"; // MD5 of "kode\xE5"
        QCOMPARE(ReadSetting(S.Ini(), SettingsKeys::Adgangskode), Digest);
        S.Page().BtnAnnullerSetupClick();
        QCOMPARE(S.Controls().EditAdgangskode->text().size(), 32);
        QCOMPARE(S.Controls().EditAdgangskode->displayText(), QString(32, QLatin1Char('*')));
        S.Page().BtnGemSetupClick(); // untouched: the digest stays, no new logon
        QCOMPARE(S.Saved().last(), false);
        QCOMPARE(ReadSetting(S.Ini(), SettingsKeys::Adgangskode), Digest);

        // Editing the field that shows the digest hashes the edited text.
        QTest::keyClicks(S.Controls().EditAdgangskode, "x");
        S.Page().BtnGemSetupClick();
        QCOMPARE(ReadSetting(S.Ini(), SettingsKeys::Adgangskode), QByteArray("12fb1433cbc4eee4ae1624c83ef8d8fc"));

        // A character that code page 1252 cannot hold shows, is stored and is hashed as '?'.
        S.Controls().EditMobilnummer->clear();
        for (const QString& Key : {QString("1"), QString("2"), QString::fromUtf8("Ω"), QString::fromUtf8("€")})
            QTest::sendKeyEvent(QTest::Click, S.Controls().EditMobilnummer, Qt::Key_unknown, Key, Qt::NoModifier);
        QCOMPARE(S.Controls().EditMobilnummer->text(), QString::fromUtf8("12?€"));
        S.Page().BtnGemSetupClick();
        QCOMPARE(ReadSetting(S.Ini(), SettingsKeys::Mobilnummer), QByteArray("12?\x80"));
        S.Controls().EditMobilnummer->setText("12345678");
        S.Page().BtnGemSetupClick();

        // Unsaved edits are lost when the page is shown again.
        QTest::keyClicks(S.Controls().EditMobilnummer, "99");
        S.Page().TabSheetSetupShow();
        QCOMPARE(S.Controls().EditMobilnummer->text(), QString("12345678"));
    }

    void ClampsStoredValues()
    {
        TSetupFixture S("[System]\r\nHent saldo antal minutter=5\r\nBekr\xE6" "ft afsendelse ved antal=1500\r\n");
        S.Page().TabSheetSetupShow();
        QCOMPARE(S.Controls().SpinHentSaldo->value(), 10);
        QCOMPARE(S.Controls().SpinBekraeftAfsendelse->value(), 999);
    }

    void WholeNumberFieldsAreBroughtIntoRange_data()
    {
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<int>("Saved");
        QTest::newRow("below") << "5" << 10;
        QTest::newRow("above") << "75" << 60;
        QTest::newRow("inside") << "42" << 42;
        QTest::newRow("empty") << "" << 10;
        QTest::newRow("letters refused") << "x3y0" << 30;
    }
    void WholeNumberFieldsAreBroughtIntoRange()
    {
        QFETCH(QString, Typed);
        QFETCH(int, Saved);
        TSetupFixture S;
        S.Window().show();
        S.Page().TabSheetSetupShow();
        QSpinBox* Spin = S.Controls().SpinHentSaldo;
        Spin->setFocus();
        Spin->selectAll();
        QTest::keyClick(Spin, Qt::Key_Delete);
        QTest::keyClicks(Spin, Typed);
        S.Controls().BtnGemSetup->click(); // as a keyboard shortcut does: the field keeps the focus
        QCOMPARE(ReadSetting(S.Ini(), SettingsKeys::HentSaldoMinutter), Saved);
        QCOMPARE(Spin->text(), QString::number(Saved));

        // Leaving the field corrects it at once.
        Spin->setFocus();
        Spin->selectAll();
        QTest::keyClick(Spin, Qt::Key_Delete);
        QTest::keyClicks(Spin, Typed);
        S.Controls().EditMobilnummer->setFocus();
        QCOMPARE(Spin->value(), Saved);
    }

    void EnterIsRefusedInWholeNumberFields()
    {
        TSetupFixture S;
        QMainWindow& W = S.Window();
        W.show();
        QApplication::setActiveWindow(&W);
        QVERIFY(QTest::qWaitForWindowActive(&W));
        S.Page().TabSheetSetupShow();
        TWholeNumberSpin* Spin = S.Controls().SpinHentSaldo;
        QSignalSpy Refused(Spin, &TWholeNumberSpin::KeyRefused);
        Spin->setFocus();
        Spin->selectAll();
        QTest::keyClick(Spin, Qt::Key_Delete);
        QTest::keyClicks(Spin, "5");
        QCOMPARE(Refused.size(), 0);
        for (const Qt::Key Key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(W.focusWidget(), Key);
        QCOMPARE(Refused.size(), 2); // each with a beep
        // The typed text stays as it was until the field is left.
        QCOMPARE(Spin->text(), QString("5"));
        QVERIFY(Spin->hasFocus());
        QTest::keyClicks(W.focusWidget(), "x");
        QCOMPARE(Refused.size(), 3);
        QCOMPARE(Spin->text(), QString("5"));
        S.Controls().EditMobilnummer->setFocus();
        QCOMPARE(Spin->text(), QString("10"));
    }

    void WholeNumberFieldsUnderOtherDigits_data()
    {
        QTest::addColumn<QString>("Locale");
        QTest::newRow("Arabic, Egypt") << "ar_EG";
        QTest::newRow("Persian, Iran") << "fa_IR";
    }
    void WholeNumberFieldsUnderOtherDigits()
    {
        // The fields show the digits the settings file holds whatever the
        // locale writes, so an untouched save writes back what was there.
        QFETCH(QString, Locale);
        const TLocaleScope Scope(Locale);
        QVERIFY(QLocale().zeroDigit() != QLatin1String("0")); // the locale really writes other digits
        TSetupFixture S("[System]\r\nHent saldo antal minutter=30\r\nBekr\xE6" "ft afsendelse ved antal=50\r\n");
        S.Page().TabSheetSetupShow();
        QCOMPARE(S.Controls().SpinHentSaldo->text(), QString("30"));
        QCOMPARE(S.Controls().SpinBekraeftAfsendelse->text(), QString("50"));
        S.Controls().BtnGemSetup->click();
        QCOMPARE(S.P.Texts("Error"), QStringList());
        QCOMPARE(ReadSetting(S.Ini(), SettingsKeys::HentSaldoMinutter), 30);
        QCOMPARE(ReadSetting(S.Ini(), SettingsKeys::BekraeftAfsendelseAntal), 50);
        // Typed ASCII digits read as such.
        S.Controls().SpinHentSaldo->setFocus();
        S.Controls().SpinHentSaldo->selectAll();
        QTest::keyClick(S.Controls().SpinHentSaldo, Qt::Key_Delete);
        QTest::keyClicks(S.Controls().SpinHentSaldo, "45");
        S.Controls().BtnGemSetup->click();
        QCOMPARE(ReadSetting(S.Ini(), SettingsKeys::HentSaldoMinutter), 45);
    }

    // The captions name what the program starts with and hides in on this
    // desktop; the keys they edit keep their first wording, so a settings
    // file written before reads and is written the same.
    void CaptionsNameTheDesktopWhileTheKeysStay()
    {
        TSetupFixture S("[System]\r\nStart sammen med Windows=1\r\nSend til tray=1\r\n");
        S.Page().TabSheetSetupShow();
        QCOMPARE(S.Controls().CheckStartMedWindows->text(),
                 QString::fromUtf8("Start Pelko Vivozav op sammen med skrivebordet"));
        QCOMPARE(S.Controls().CheckSendTilTray->text(),
                 QString::fromUtf8("Send Pelko Vivozav til meddelelsesområdet ved opstart"));
        QVERIFY(S.Controls().CheckStartMedWindows->isChecked());
        QVERIFY(S.Controls().CheckSendTilTray->isChecked());

        // No text of the window names the other system or uses the English word.
        const QRegularExpression Foreign("\\b(tray|windows)\\b", QRegularExpression::CaseInsensitiveOption);
        QStringList Found;
        for (QWidget* W : S.Window().findChildren<QWidget*>()) {
            QStringList Texts{W->toolTip(), W->whatsThis(), W->accessibleName(), W->accessibleDescription()};
            if (auto* B = qobject_cast<QAbstractButton*>(W)) Texts << B->text();
            if (auto* L = qobject_cast<QLabel*>(W)) Texts << L->text();
            if (auto* G = qobject_cast<QGroupBox*>(W)) Texts << G->title();
            if (auto* T = qobject_cast<QTabWidget*>(W))
                for (int I = 0; I < T->count(); ++I) Texts << T->tabText(I) << T->tabToolTip(I);
            for (const QString& Text : Texts)
                if (Text.contains(Foreign)) Found << W->objectName() + ": " + Text;
        }
        QVERIFY2(Found.isEmpty(), qPrintable(Found.join("; ")));

        // Saved off and on again: the old keys, and only they, are written.
        for (const bool On : {false, true}) {
            S.Controls().CheckStartMedWindows->setChecked(On);
            S.Controls().CheckSendTilTray->setChecked(On);
            S.Page().BtnGemSetupClick();
            const QByteArray File = S.Dir.Read("PelkoVivozav.ini");
            const QByteArray Flag = On ? "1" : "0";
            QVERIFY2(File.contains("\r\nStart sammen med Windows=" + Flag + "\r\n"), File.constData());
            QVERIFY2(File.contains("\r\nSend til tray=" + Flag + "\r\n"), File.constData());
            QVERIFY(!File.contains("skrivebordet"));
            QVERIFY(!File.contains("meddelelsesomr"));
        }
    }

    void FailedSettingsWriteStopsTheSave()
    {
        TSetupFixture S({}, true);
        S.Page().TabSheetSetupShow();
        QTest::keyClicks(S.Controls().EditMobilnummer, "1");
        S.Controls().BtnGemSetup->click(); // through the handler's failure convention
        QCOMPARE(S.P.Texts("Error"), QStringList{"Unable to write to " + S.Dir.File("PelkoVivozav.ini") + "."});
        QVERIFY(S.P.Texts("Information").isEmpty());
        QVERIFY(S.Saved().isEmpty()); // nothing after the failed write ran
    }
};

QTEST_MAIN(TstSetupPage)
#include "tst_SetupPage.moc"
