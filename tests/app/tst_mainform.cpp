#include "app/MainUnit.h"
#include "app/QtDanish.h"
#include "app/WholeNumberSpin.h"
#include "platform/Errors.h"
#include "platform/QuitOnSignal.h"
#include "platform/TextFile.h"
#include "settings/Settings.h"
#include "support/DeadEndpoint.h"
#include "support/LocaleScope.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include "ui_MainForm.h"
#include <QCryptographicHash>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <csignal>

namespace {
const QDateTime Now(QDate(2026, 12, 15), QTime(10, 0, 0));

const char* VersionNotice = "Du har installeret en ny version af Pelko Vivozav\r\r"
                            "Du kan se ændringer i versions loggen ved at trykke på knappen på \"Om\" fanen.";

QByteArray LastLine(const QByteArray& File)
{
    QList<QByteArray> Lines = File.split('\n');
    if (!Lines.isEmpty() && Lines.last().isEmpty()) Lines.removeLast();
    return Lines.isEmpty() ? QByteArray() : Lines.last();
}
}

class TstMainForm : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> Make(const TTestDir& Dir, TScriptedPrompter& P)
    {
        return std::make_unique<TMainForm>(Dir.Path(), P, DeadEndpoint(), [] { return Now; });
    }

private slots:
    void FirstRunInEmptyFolder()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        {
            auto F = Make(Dir, P);
            QVERIFY(!Dir.Exists("PelkoVivozav.ini")); // opening the INI objects touches no file
            QCOMPARE(F->StatusText(), QString("- - -"));
            F->ApplicationEventsActivate();
            QCOMPARE(F->StatusText(), QString("Indtast mobilnummer og adgangskode"));
            QCOMPARE(F->ui->PanelStatus->palette().color(QPalette::Window), QColor(255, 0, 0));
            QCOMPARE(F->FLogonState, lsNone);
            QCOMPARE(P.Texts("Information"), QStringList{QString::fromUtf8(VersionNotice)});
            QCOMPARE(P.Shown.first().Caption, QString("Information"));
            QVERIFY(Dir.Read("PelkoVivozav.ini").contains("[System]\r\nKlient version=0.30\r\n"));
            QCOMPARE(Dir.Read("Log.txt"), QByteArray("15-12-2026 10:00:00: Program start\r\n"));
            QCOMPARE(F->ui->MemoLog->PlainText(), QString("15-12-2026 10:00:00: Program start"));
            // A later activation runs nothing again.
            F->ApplicationEventsActivate();
            QCOMPARE(P.Shown.size(), 1);
        }
        QCOMPARE(LastLine(Dir.Read("Log.txt")), QByteArray("15-12-2026 10:00:00: Program stop\r"));

        // Second run: no notice; the old log shows before the new start line.
        TScriptedPrompter P2;
        auto F = Make(Dir, P2);
        F->ApplicationEventsActivate();
        QVERIFY(P2.Shown.isEmpty());
        QCOMPARE(F->ui->MemoLog->PlainText().split('\n').size(), 3);
    }

    void StartSettlesAnInterruptedSave()
    {
        // A kill during a save left the address book cut, beside the copy of
        // its old content that an in-place save keeps, and a full temporary
        // file of an atomic save: the start puts the old content back before
        // loading, and the temporary file goes.
        TTestDir Dir, Kept;
        SetOldContentFolder(Kept.Path());
        const auto Reset = qScopeGuard([] { SetOldContentFolder(QString()); });
        const QByteArray Old = "Nummer;Fornavn;Efternavn;Gruppe\r\n12345678;Hans;Petersen;Familie\r\n";
        Dir.Write("Personer.txt", "Nummer;Forn");
        Kept.Write("0123456789abcdef-Personer.txt", "PelkoVivozav gammelt indhold 1\n" + Dir.File("Personer.txt").toUtf8()
                                                        + "\n" + QByteArray(64, '0') + "\n"
                                                        + QCryptographicHash::hash(Old, QCryptographicHash::Sha256).toHex()
                                                        + "\n" + Old);
        Dir.Write("Personer.txt.PelkoVivozav-ny", Old);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QVERIFY(P.Shown.isEmpty());
        QCOMPARE(Dir.Read("Personer.txt"), Old);
        QVERIFY(!Dir.Exists("Personer.txt.PelkoVivozav-ny"));
        QVERIFY(!Kept.Exists("0123456789abcdef-Personer.txt"));
        QCOMPARE(F->ui->TreeViewPersoner->model()->rowCount(), 1);
    }

    void OtherVersionBringsTheNoticeBack()
    {
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=0.3\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->ApplicationEventsActivate();
        QCOMPARE(P.Texts("Information").size(), 1);
        QCOMPARE(ReadSetting(*F->FSettings, SettingsKeys::KlientVersion), QByteArray("0.30"));
    }

    void QuitDuringTheVersionNoticeStopsTheActivation()
    {
        // The desktop session ends (SIGTERM) while the first-run notice is
        // open: the notice closes without the user having read it, so the
        // version must not be recorded and the notice shows at the next start.
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QuitOnTerminationSignals();
        P.WhileOpen = [&] {
            if (P.Shown.last().Kind != "Information") return;
            // The box's own event loop, ended by the quit as a real one is.
            QEventLoop BoxLoop;
            QTimer Safety;
            Safety.setSingleShot(true);
            QObject::connect(&Safety, &QTimer::timeout, &BoxLoop, &QEventLoop::quit);
            Safety.start(30000);
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            BoxLoop.exec();
            QVERIFY(Safety.isActive()); // ended by the quit, not by the safety net
        };
        QTimer::singleShot(0, F.get(), [&] { F->ApplicationEventsActivate(); });
        QCoreApplication::exec(); // the program's event loop, which the signal ends
        QCOMPARE(P.Texts("Information").size(), 1);
        QCOMPARE(ReadSetting(*F->FSettings, SettingsKeys::KlientVersion), QByteArray());
        QCOMPARE(Dir.Read("Log.txt"), QByteArray("15-12-2026 10:00:00: Program start\r\n"));
        F.reset();

        // The next start shows the notice again; closed by the user, it is recorded.
        TScriptedPrompter P2;
        auto F2 = Make(Dir, P2);
        F2->ApplicationEventsActivate();
        QCOMPARE(P2.Texts("Information"), QStringList{QString::fromUtf8(VersionNotice)});
        QCOMPARE(ReadSetting(*F2->FSettings, SettingsKeys::KlientVersion), QByteArray("0.30"));
    }

    void UnwritableLogStopsTheFirstActivation()
    {
        TTestDir Dir;
        QDir(Dir.Path()).mkdir("Log.txt"); // a folder where the log file should be: no write can succeed
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->ApplicationEventsActivate();
        const QStringList Errors = P.Texts("Error");
        QCOMPARE(Errors.size(), 1);
        QVERIFY2(Errors.first().contains(Dir.File("Log.txt")), qPrintable(Errors.first()));
        QVERIFY(Errors.first().endsWith('.'));
        QCOMPARE(P.Shown.first().Caption, QString("Pelko Vivozav"));
        // The steps after "Program start" never ran: no notice, no version written.
        QVERIFY(P.Texts("Information").isEmpty());
        QVERIFY(!Dir.Exists("PelkoVivozav.ini"));
        QVERIFY(F->ui->MemoLog->PlainText().isEmpty());

        // A logged status whose line cannot be written is not shown either.
        QVERIFY_THROWS_EXCEPTION(EInOutError, F->ShowStatus("Saldo modtaget", 2, 5, true));
        QCOMPARE(F->StatusText(), QString("Indtast mobilnummer og adgangskode"));
    }

    void ShowStatusAndTheReturnToKlar()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->FLogonState = lsLoggedOn;
        F->ShowStatus("SMS afsendt", 2, 5, true);
        QCOMPARE(F->StatusText(), QString("Klar - SMS afsendt"));
        QCOMPARE(F->ui->PanelStatus->palette().color(QPalette::Window), QColor(0, 255, 0));
        QCOMPARE(Dir.Read("Log.txt"), QByteArray("15-12-2026 10:00:00: SMS afsendt\r\n"));
        QVERIFY(F->TimerVisStatus->Pending());
        QCOMPARE(F->TimerVisStatus->Interval(), 5000);

        F->ShowStatus("Henter saldo", 2, 3, false); // a second timed status restarts with its own seconds
        QCOMPARE(F->TimerVisStatus->Interval(), 3000);
        QVERIFY(F->TimerVisStatus->Pending());
        F->ShowStatus("FEJL: ERR", 1, 0, false);   // an untimed one cancels the return
        QVERIFY(!F->TimerVisStatus->Enabled());

        F->ShowStatus("Saldo modtaget", 2, 5, false);
        F->TimerVisStatusTimer();
        QCOMPARE(F->StatusText(), QString("Klar"));
        QVERIFY(!F->TimerVisStatus->Enabled());

        // Not logged on: the timed text stays when its time is up.
        F->FLogonState = lsChecking;
        F->ShowStatus("Saldo modtaget", 2, 5, false);
        F->TimerVisStatusTimer();
        QCOMPARE(F->StatusText(), QString("Saldo modtaget"));

        // The real timer does fire on its own.
        F->FLogonState = lsLoggedOn;
        F->ShowStatus("Saldo modtaget", 2, 1, false);
        QTRY_COMPARE_WITH_TIMEOUT(F->StatusText(), QString("Klar"), 5000);
    }

    void ClearingTheLogs()
    {
        TTestDir Dir;
        Dir.Write("Log.txt", "a\r\nb\r\n");
        Dir.Write("SendteSMS.txt", "x\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->ApplicationEventsActivate();
        const QByteArray LogBefore = Dir.Read("Log.txt");

        P.Shown.clear();
        P.Answers = {false};
        F->MemoLogDblClick();
        QCOMPARE(P.Shown.size(), 1);
        QCOMPARE(P.Shown[0].Caption, QString::fromUtf8("Spørgsmål"));
        QCOMPARE(P.Shown[0].Text, QString("Vil du slette hele loggen?"));
        QVERIFY(P.Shown[0].DefaultNo);
        QCOMPARE(Dir.Read("Log.txt"), LogBefore);
        QVERIFY(!F->ui->MemoLog->PlainText().isEmpty());

        P.Answers = {true};
        F->MemoLogDblClick();
        QVERIFY(Dir.Exists("Log.txt"));
        QCOMPARE(Dir.Read("Log.txt").size(), 0);
        QVERIFY(F->ui->MemoLog->PlainText().isEmpty());
        F->ShowStatus("Saldo modtaget", 2, 5, true);
        QCOMPARE(Dir.Read("Log.txt"), QByteArray("15-12-2026 10:00:00: Saldo modtaget\r\n"));

        P.Answers = {true};
        F->MemoSendteBeskederDblClick();
        QCOMPARE(P.Shown.last().Text, QString("Vil du slette hele loggen med afsendte beskeder?"));
        QCOMPARE(Dir.Read("SendteSMS.txt").size(), 0);
        QVERIFY(F->ui->MemoSendteBeskeder->PlainText().isEmpty());
    }

    void DoubleClickInTheViewAsksTheQuestion()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        P.Answers = {false};
        QTest::mouseDClick(F->ui->MemoLog->viewport(), Qt::LeftButton);
        QCOMPARE(P.Texts("Question"), QStringList{"Vil du slette hele loggen?"});
    }

    void LogSentMessageAppendsARecord()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", "Nummer;Fornavn;Efternavn;Gruppe\r\n87654321;Poul;Andersen;Familie\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->ui->ComboBoxFraNummer->addItem("12345678");
        F->ToggleNodeCheck(F->FAddressBook.Group(0));
        F->ui->EditEkstraNumre->setText("12345678");
        F->ui->MemoBeskedTekst->setPlainText(QString::fromUtf8("Hej\nVi ses i morgen på søndag"));
        F->LogSentMessage();
        F->LogSentMessage();
        const QByteArray Record = "15-12-2026 10:00:00 \r\nFra nummer: 12345678\r\n"
                                  "Sendt til: 12345678-\"87654321 > Poul Andersen\"\r\n"
                                  "Hej\r\nVi ses i morgen p\xE5 s\xF8ndag\r\n----------\r\n";
        QCOMPARE(Dir.Read("SendteSMS.txt"), Record + Record);
        QCOMPARE(F->ui->MemoSendteBeskeder->PlainText().count('\n'), 11);
    }

    void SetupPageLoadsAndSaves()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->ui->PageControl1->setCurrentWidget(F->ui->TabSheetSetup); // runs TabSheetSetupShow
        QCOMPARE(F->ui->EditMobilnummer->text(), QString());
        QVERIFY(F->ui->CheckMobilOgKode->isChecked());
        QCOMPARE(F->ui->SpinBekraeftAfsendelse->value(), 0);
        QCOMPARE(F->ui->SpinHentSaldo->value(), 10);

        // Only a check box changed: no logon, state kept, confirmation shown.
        F->FLogonState = lsLoggedOn;
        F->ui->CheckSendTilTray->setChecked(true);
        F->BtnGemSetupClick();
        QCOMPARE(F->FLogonState, lsLoggedOn);
        QCOMPARE(P.Texts("Information"), QStringList{QString::fromUtf8("Opsætning er gemt.")});
        QVERIFY(F->TimerCheckSaldo->Enabled());
        QCOMPARE(F->TimerCheckSaldo->Interval(), 600000);

        // A typed mobile number without a password: logged off, red prompt, nothing sent.
        QTest::keyClicks(F->ui->EditMobilnummer, "12345678");
        F->BtnGemSetupClick();
        QCOMPARE(F->FLogonState, lsNone);
        QCOMPARE(F->StatusText(), QString("Indtast mobilnummer og adgangskode"));

        // A typed password is stored as its digest and shows as 32 stars.
        QTest::keyClicks(F->ui->EditAdgangskode, QString::fromUtf8("kodeå"));
        F->BtnGemSetupClick();
        const QByteArray Digest = "e417b7d8f9489702cf06d773236f69e2"; // MD5 of "kode\xE5"
        QCOMPARE(ReadSetting(*F->FSettings, SettingsKeys::Adgangskode), Digest);
        F->BtnAnnullerSetupClick();
        QCOMPARE(F->ui->EditAdgangskode->text().size(), 32);
        QCOMPARE(F->ui->EditAdgangskode->displayText(), QString(32, QLatin1Char('*')));
        F->BtnGemSetupClick(); // untouched: the digest stays
        QCOMPARE(ReadSetting(*F->FSettings, SettingsKeys::Adgangskode), Digest);

        // Editing the field that shows the digest hashes the edited text.
        QTest::keyClicks(F->ui->EditAdgangskode, "x");
        F->BtnGemSetupClick();
        QCOMPARE(ReadSetting(*F->FSettings, SettingsKeys::Adgangskode), QByteArray("12fb1433cbc4eee4ae1624c83ef8d8fc"));

        // A character that code page 1252 cannot hold shows, is stored and is hashed as '?'.
        F->ui->EditMobilnummer->clear();
        for (const QString& Key : {QString("1"), QString("2"), QString::fromUtf8("Ω"), QString::fromUtf8("€")})
            QTest::sendKeyEvent(QTest::Click, F->ui->EditMobilnummer, Qt::Key_unknown, Key, Qt::NoModifier);
        QCOMPARE(F->ui->EditMobilnummer->text(), QString::fromUtf8("12?€"));
        F->BtnGemSetupClick();
        QCOMPARE(ReadSetting(*F->FSettings, SettingsKeys::Mobilnummer), QByteArray("12?\x80"));
        F->ui->EditMobilnummer->setText("12345678");
        F->BtnGemSetupClick();

        // Unsaved edits are lost when the page is shown again.
        QTest::keyClicks(F->ui->EditMobilnummer, "99");
        F->ui->PageControl1->setCurrentIndex(0);
        F->ui->PageControl1->setCurrentWidget(F->ui->TabSheetSetup);
        QCOMPARE(F->ui->EditMobilnummer->text(), QString("12345678"));
    }

    void SetupPageClampsStoredValues()
    {
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", "[System]\r\nHent saldo antal minutter=5\r\nBekr\xE6" "ft afsendelse ved antal=1500\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->TabSheetSetupShow();
        QCOMPARE(F->ui->SpinHentSaldo->value(), 10);
        QCOMPARE(F->ui->SpinBekraeftAfsendelse->value(), 999);
        F->StartBalanceTimer(); // the timer still uses the stored 5 minutes
        QCOMPARE(F->TimerCheckSaldo->Interval(), 300000);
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
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->show();
        F->ui->PageControl1->setCurrentWidget(F->ui->TabSheetSetup);
        QSpinBox* Spin = F->ui->SpinHentSaldo;
        Spin->setFocus();
        Spin->selectAll();
        QTest::keyClick(Spin, Qt::Key_Delete);
        QTest::keyClicks(Spin, Typed);
        F->ui->BtnGemSetup->click(); // as a keyboard shortcut does: the field keeps the focus
        QCOMPARE(ReadSetting(*F->FSettings, SettingsKeys::HentSaldoMinutter), Saved);
        QCOMPARE(Spin->text(), QString::number(Saved));

        // Leaving the field corrects it at once.
        Spin->setFocus();
        Spin->selectAll();
        QTest::keyClick(Spin, Qt::Key_Delete);
        QTest::keyClicks(Spin, Typed);
        F->ui->EditMobilnummer->setFocus();
        QCOMPARE(Spin->value(), Saved);
    }

    void EnterIsRefusedInWholeNumberFields()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->show();
        QApplication::setActiveWindow(F.get());
        QVERIFY(QTest::qWaitForWindowActive(F.get()));
        F->ui->PageControl1->setCurrentWidget(F->ui->TabSheetSetup);
        TWholeNumberSpin* Spin = F->ui->SpinHentSaldo;
        QSignalSpy Refused(Spin, &TWholeNumberSpin::KeyRefused);
        Spin->setFocus();
        Spin->selectAll();
        QTest::keyClick(Spin, Qt::Key_Delete);
        QTest::keyClicks(Spin, "5");
        QCOMPARE(Refused.size(), 0);
        for (const Qt::Key Key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(F->focusWidget(), Key);
        QCOMPARE(Refused.size(), 2); // each with a beep
        // The typed text stays as it was until the field is left.
        QCOMPARE(Spin->text(), QString("5"));
        QVERIFY(Spin->hasFocus());
        QTest::keyClicks(F->focusWidget(), "x");
        QCOMPARE(Refused.size(), 3);
        QCOMPARE(Spin->text(), QString("5"));
        F->ui->EditMobilnummer->setFocus();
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
        TTestDir Dir;
        const QByteArray Ini = "[System]\r\nHent saldo antal minutter=30\r\nBekr\xE6" "ft afsendelse ved antal=50\r\n";
        Dir.Write("PelkoVivozav.ini", Ini);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->ui->PageControl1->setCurrentWidget(F->ui->TabSheetSetup);
        QCOMPARE(F->ui->SpinHentSaldo->text(), QString("30"));
        QCOMPARE(F->ui->SpinBekraeftAfsendelse->text(), QString("50"));
        F->ui->BtnGemSetup->click();
        QCOMPARE(P.Texts("Error"), QStringList());
        QCOMPARE(ReadSetting(*F->FSettings, SettingsKeys::HentSaldoMinutter), 30);
        QCOMPARE(ReadSetting(*F->FSettings, SettingsKeys::BekraeftAfsendelseAntal), 50);
        // Typed ASCII digits read as such.
        F->ui->SpinHentSaldo->setFocus();
        F->ui->SpinHentSaldo->selectAll();
        QTest::keyClick(F->ui->SpinHentSaldo, Qt::Key_Delete);
        QTest::keyClicks(F->ui->SpinHentSaldo, "45");
        F->ui->BtnGemSetup->click();
        QCOMPARE(ReadSetting(*F->FSettings, SettingsKeys::HentSaldoMinutter), 45);
    }

    void FailedSettingsWriteStopsTheSave()
    {
        TTestDir Dir;
        QDir(Dir.Path()).mkdir("PelkoVivozav.ini");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->TabSheetSetupShow();
        QTest::keyClicks(F->ui->EditMobilnummer, "1");
        F->ui->BtnGemSetup->click(); // through the handler's failure convention
        QCOMPARE(P.Texts("Error"), QStringList{"Unable to write to " + Dir.File("PelkoVivozav.ini") + "."});
        QVERIFY(P.Texts("Information").isEmpty());
        QCOMPARE(F->StatusText(), QString("- - -")); // the logon step never ran
    }

    void QtTextsAreDanish()
    {
        // Message boxes read "Ja" and "Nej" like the rest of the program.
        QTranslator* Danish = InstallDanishQtTranslation(*qApp);
        QVERIFY2(Danish, "Qt's Danish translation (qtbase_da.qm) is not installed");
        const auto Remove = qScopeGuard([Danish] {
            QCoreApplication::removeTranslator(Danish);
            delete Danish;
        });
        QMessageBox Box(QMessageBox::Question, QString::fromUtf8("Spørgsmål"), "?",
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(Box.button(QMessageBox::Yes)->text(), QString("&Ja"));
        QCOMPARE(Box.button(QMessageBox::No)->text(), QString("&Nej"));
        QCOMPARE(Box.button(QMessageBox::Cancel)->text(), QString("Annuller"));
    }

    void WindowFrame()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QCOMPARE(F->size(), QSize(560, 601));
        QCOMPARE(F->minimumSize(), F->maximumSize());
        QVERIFY(!(F->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(F->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(F->windowTitle(), QString("Pelko Vivozav"));
        QCOMPARE(F->ui->PageControl1->currentWidget(), F->ui->TabSheetSMS);
        QCOMPARE(F->TimerCheckSaldo->Interval(), 3600000);
        QVERIFY(!F->TimerCheckSaldo->Enabled());
        QVERIFY(!F->TimerVisStatus->Enabled());
    }

    void PopupMenus()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QStringList Names, Captions;
        for (QAction* A : F->PopupMenuPersoner->actions()) {
            Names << A->objectName();
            Captions << (A->isSeparator() ? QString("-") : A->text());
        }
        QCOMPARE(Names, (QStringList{"Fjernallecheck1", "N1", "Redigervalgte1", "Opretnyperson1", "Sletvalgte1", "N2",
                                     "Redigergruppenavn1", "Sletgruppe1", "N4", "ImportfraPelko1", "ImportfraCSVfil1",
                                     "EksportfraPelko1"}));
        QCOMPARE(Captions, (QStringList{"Fjern alle check", "-", "Rediger valgte person", "Opret ny person",
                                        "Slet valgte person", "-", "Rediger gruppe navn", "Slet gruppe", "-",
                                        "Import fra Pelko", "Import fra CSV fil", "Eksport til Pelko"}));
        const QList<QAction*> Tray = F->PopupMenuTray->actions();
        QCOMPARE(Tray.size(), 3);
        QCOMPARE(Tray[0]->text(), QString("Vis Pelko Vivozav"));
        QCOMPARE(F->PopupMenuTray->defaultAction(), Tray[0]);
        QVERIFY(Tray[1]->isSeparator());
        QCOMPARE(Tray[2]->text(), QString("Afslut"));
    }
};

QTEST_MAIN(TstMainForm)
#include "tst_mainform.moc"
