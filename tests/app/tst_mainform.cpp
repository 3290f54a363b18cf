#include "platform/ElidedLabel.h"
#include "app/StatusLine.h"
#include "messages/SendRequest.h"
#include "service/AccountRules.h"
#include "support/MainWindow.h"
#include "logs/LogView.h"
#include "app/QtDanish.h"
#include "app/WindowPlacement.h"
#include "settings/WholeNumberSpin.h"
#include "platform/Errors.h"
#include "platform/QuitOnSignal.h"
#include "platform/TextFile.h"
#include "settings/Settings.h"
#include "support/AccountAnswers.h"
#include "support/DeadEndpoint.h"
#include "support/KeptCopy.h"
#include "support/LocaleScope.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTableView>
#include <QTextDocument>
#include <QTimeEdit>
#include <QToolTip>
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

    QTemporaryDir FConfigHome;

    std::unique_ptr<TMainForm> Make(const TTestDir& Dir, TScriptedPrompter& P) { return NewWindow(Dir, P, DeadEndpoint(), Now); }

private slots:
    // Saving the setup page applies the autostart setting: in a
    // configuration folder of this test program's own, never the user's.
    void initTestCase()
    {
        QVERIFY(FConfigHome.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FConfigHome.path()));
    }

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
            QCOMPARE(Controls(F).Shell.PanelStatus->palette().color(QPalette::Window), QColor(255, 0, 0));
            QCOMPARE(F->Account().LogonState(), lsNone);
            QCOMPARE(P.Texts("Information"), QStringList{QString::fromUtf8(VersionNotice)});
            QCOMPARE(P.Shown.first().Caption, QString("Information"));
            QVERIFY(Dir.Read("PelkoVivozav.ini").contains("[System]\r\nKlient version=0.30\r\n"));
            QCOMPARE(Dir.Read("Log.txt"), QByteArray("15-12-2026 10:00:00: Program start\r\n"));
            QCOMPARE(Controls(F).Log.MemoLogFil->PlainText(), QString("15-12-2026 10:00:00: Program start"));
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
        QCOMPARE(Controls(F).Log.MemoLogFil->PlainText().split('\n').size(), 3);
    }

    void StartSettlesAnInterruptedSave_data()
    {
        QTest::addColumn<bool>("WrittenSince");
        QTest::newRow("cut by the kill") << false;
        QTest::newRow("written since") << true;
    }

    void StartSettlesAnInterruptedSave()
    {
        // A kill during a save left the address book cut, beside the copy of
        // its old content that an in-place save keeps, and a full temporary
        // file of an atomic save: the start puts the old content back before
        // loading, and the temporary file goes. A file written since the kill
        // is not put back: the start tells where the old content is kept.
        QFETCH(bool, WrittenSince);
        TTestDir Dir, Kept;
        SetOldContentFolder(Kept.Path());
        const auto Reset = qScopeGuard([] { SetOldContentFolder(QString()); });
        const QByteArray Old = "Nummer;Fornavn;Efternavn;Gruppe\r\n12345678;Hans;Petersen;Familie\r\n";
        const QByteArray New = "Nummer;Fornavn;Efternavn;Gruppe\r\n87654321;Grete;Petersen;Familie\r\n";
        const QByteArray Since = "Nummer;Fornavn;Efternavn;Gruppe\r\n";
        Dir.Write("Personer.txt", Old);
        Kept.Write("0123456789abcdef-Personer.txt", KeptCopy(Dir.File("Personer.txt"), New, Old));
        Dir.Write("Personer.txt", WrittenSince ? Since : New.left(40) + Old.mid(40));
        Dir.Write("Personer.txt.PelkoVivozav-ny", Old);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QVERIFY(!Dir.Exists("Personer.txt.PelkoVivozav-ny"));
        QVERIFY(!Kept.Exists("0123456789abcdef-Personer.txt"));
        if (!WrittenSince) {
            QVERIFY(P.Shown.isEmpty());
            QCOMPARE(Dir.Read("Personer.txt"), Old);
            QCOMPARE(Controls(F).AddressBook.TreeViewPersoner->model()->rowCount(), 1);
            return;
        }
        QCOMPARE(Dir.Read("Personer.txt"), Since);
        const QStringList Aside = QDir(Kept.Path()).entryList(QDir::Files);
        QCOMPARE(Aside.size(), 1);
        QCOMPARE(Kept.Read(Aside.first()), Old);
        const QStringList Errors = P.Texts("Error");
        QCOMPARE(Errors.size(), 1);
        QVERIFY2(Errors.first().contains(Dir.File("Personer.txt")) && Errors.first().contains(Kept.File(Aside.first())),
                 qPrintable(Errors.first()));
        QCOMPARE(Controls(F).AddressBook.TreeViewPersoner->model()->rowCount(), 0);
    }

    void OtherVersionBringsTheNoticeBack()
    {
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=0.3\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->ApplicationEventsActivate();
        QCOMPARE(P.Texts("Information").size(), 1);
        QCOMPARE(ReadSetting(F->Settings(), SettingsKeys::KlientVersion), QByteArray("0.30"));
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
        QCOMPARE(ReadSetting(F->Settings(), SettingsKeys::KlientVersion), QByteArray());
        QCOMPARE(Dir.Read("Log.txt"), QByteArray("15-12-2026 10:00:00: Program start\r\n"));
        F.reset();
        ForgetEndingOnSignal();

        // The next start shows the notice again; closed by the user, it is recorded.
        TScriptedPrompter P2;
        auto F2 = Make(Dir, P2);
        F2->ApplicationEventsActivate();
        QCOMPARE(P2.Texts("Information"), QStringList{QString::fromUtf8(VersionNotice)});
        QCOMPARE(ReadSetting(F2->Settings(), SettingsKeys::KlientVersion), QByteArray("0.30"));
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
        QVERIFY(Controls(F).Log.MemoLogFil->PlainText().isEmpty());

        // A logged status whose line cannot be written is not shown either.
        QVERIFY_THROWS_EXCEPTION(EInOutError, F->ShowStatus("Saldo modtaget", 2, 5, true));
        QCOMPARE(F->StatusText(), QString("Indtast mobilnummer og adgangskode"));
    }

    void ShowStatusAndTheReturnToKlar()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QVERIFY(AnswerLogon(F->Account()));
        F->ShowStatus("SMS afsendt", 2, 5, true);
        QCOMPARE(F->StatusText(), QString("Klar - SMS afsendt"));
        QCOMPARE(Controls(F).Shell.PanelStatus->palette().color(QPalette::Window), QColor(0, 255, 0));
        QVERIFY(Dir.Read("Log.txt").endsWith("\r\n15-12-2026 10:00:00: SMS afsendt\r\n"));
        QVERIFY(F->TimerVisStatus().Pending());
        QCOMPARE(F->TimerVisStatus().Interval(), 5000);

        F->ShowStatus("Henter saldo", 2, 3, false); // a second timed status restarts with its own seconds
        QCOMPARE(F->TimerVisStatus().Interval(), 3000);
        QVERIFY(F->TimerVisStatus().Pending());
        F->ShowStatus("FEJL: ERR", 1, 0, false);   // an untimed one cancels the return
        QVERIFY(!F->TimerVisStatus().Enabled());

        F->ShowStatus("Saldo modtaget", 2, 5, false);
        F->TimerVisStatusTimer();
        QCOMPARE(F->StatusText(), QString("Klar"));
        QVERIFY(!F->TimerVisStatus().Enabled());

        // Not logged on (the service refused the logon): the timed text
        // stays when its time is up.
        F->Account().RequestDone("Forkert adgangskode", "raw", rkLogin);
        QCOMPARE(F->Account().LogonState(), lsNone);
        F->ShowStatus("Saldo modtaget", 2, 5, false);
        F->TimerVisStatusTimer();
        QCOMPARE(F->StatusText(), QString("Saldo modtaget"));

        // The real timer does fire on its own.
        QVERIFY(AnswerLogon(F->Account()));
        F->ShowStatus("Saldo modtaget", 2, 1, false);
        QTRY_COMPARE_WITH_TIMEOUT(F->StatusText(), QString("Klar"), 60000);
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
        F->Log().DblClick();
        QCOMPARE(P.Shown.size(), 1);
        QCOMPARE(P.Shown[0].Caption, QString::fromUtf8("Spørgsmål"));
        QCOMPARE(P.Shown[0].Text, QString("Vil du slette hele loggen?"));
        QVERIFY(P.Shown[0].DefaultNo);
        QCOMPARE(Dir.Read("Log.txt"), LogBefore);
        QVERIFY(!Controls(F).Log.MemoLogFil->PlainText().isEmpty());

        P.Answers = {true};
        F->Log().DblClick();
        QVERIFY(Dir.Exists("Log.txt"));
        QCOMPARE(Dir.Read("Log.txt").size(), 0);
        QVERIFY(Controls(F).Log.MemoLogFil->PlainText().isEmpty());
        F->ShowStatus("Saldo modtaget", 2, 5, true);
        QCOMPARE(Dir.Read("Log.txt"), QByteArray("15-12-2026 10:00:00: Saldo modtaget\r\n"));

        P.Answers = {true};
        F->SentLog().DblClick();
        QCOMPARE(P.Shown.last().Text, QString("Vil du slette hele loggen med afsendte beskeder?"));
        QCOMPARE(Dir.Read("SendteSMS.txt").size(), 0);
        QVERIFY(Controls(F).SentLog.MemoLogFil->PlainText().isEmpty());
    }

    void DoubleClickInTheViewAsksTheQuestion()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        P.Answers = {false};
        QTest::mouseDClick(Controls(F).Log.MemoLogFil->viewport(), Qt::LeftButton);
        QCOMPARE(P.Texts("Question"), QStringList{"Vil du slette hele loggen?"});
    }

    void LogSentMessageAppendsARecord()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", "Nummer;Fornavn;Efternavn;Gruppe\r\n87654321;Poul;Andersen;Familie\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        Controls(F).Composer.ComboBoxFraNummer->addItem("12345678");
        F->AddressBook().ToggleNodeCheck(F->AddressBook().AddressBook().Group(0));
        Controls(F).Composer.EditEkstraNumre->setText("12345678");
        Controls(F).Composer.MemoBeskedTekst->setPlainText(QString::fromUtf8("Hej\nVi ses i morgen på søndag"));
        F->Composer().LogSentMessage();
        F->Composer().LogSentMessage();
        const QByteArray Record = "15-12-2026 10:00:00 \r\nFra nummer: 12345678\r\n"
                                  "Sendt til: 12345678-\"87654321 > Poul Andersen\"\r\n"
                                  "Hej\r\nVi ses i morgen p\xE5 s\xF8ndag\r\n----------\r\n";
        QCOMPARE(Dir.Read("SendteSMS.txt"), Record + Record);
        QCOMPARE(Controls(F).SentLog.MemoLogFil->PlainText().count('\n'), 11);
    }

    // The other tabs' pages are built as their tab first shows (start-up
    // builds only the first tab's). Built then, each shows what it would
    // have shown built at the start: the setup as stored, the logs with what
    // was written before and at their newest line, the traffic from the
    // first request on, the standard messages, while the composer has had
    // their names from the start and keeps the one it shows. A page built
    // in a window made as small as it goes gets the room it needs.
    void LaterPagesShowWhatCameBefore()
    {
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", "[System]\r\nMobilnummer=12345678\r\nKlient version=" + QByteArray(ClientVersion) + "\r\n");
        Dir.Write("StdTekster.ini", "[Hilsen]\r\nTekst=Hej\r\n[Tak]\r\nTekst=Tak\r\n");
        Dir.Write("Personer.txt", "Nummer;Fornavn;Efternavn;Gruppe\r\n87654321;Poul;Andersen;Familie\r\n");
        TScriptedPrompter P;
        auto F = ShownWindow(Dir, P, DeadEndpoint(), Now);
        QVERIFY(QTest::qWaitForWindowExposed(F.get()));
        QTRY_VERIFY(F->Activated());
        const auto Built = [&](auto* Page) { return F->findChild<decltype(Page)>() != nullptr; };
        QVERIFY(!Built((TStdMessagesPage*)nullptr));
        QVERIFY(!Built((TSetupPage*)nullptr));
        QVERIFY(!Built((TDebugLogPage*)nullptr));
        QCOMPARE(F->findChildren<TLogPage*>().size(), 0);
        Ui::TMainForm& Shell = F->Controls();
        F->resize(F->minimumSize());
        QCoreApplication::processEvents();

        QComboBox* Picker = F->Composer().Controls().ComboBoxStandardBeskeder;
        QCOMPARE(Picker->count(), 2);
        QCOMPARE(Picker->itemText(1), QString("Tak"));
        Picker->setCurrentIndex(1);
        F->WriteLog("Efter start");
        F->AddressBook().ToggleNodeCheck(F->AddressBook().AddressBook().Group(0));
        F->Composer().Controls().MemoBeskedTekst->setPlainText("Hej Poul");
        F->Composer().LogSentMessage();
        emit F->Account().Traffic("<GetBalance/>", true);
        QVERIFY(Built((TDebugLogPage*)nullptr)); // the first request builds it
        emit F->Account().Traffic("<Answer/>", false);

        // Each page shows, with the room it needs, once its tab is chosen.
        const auto Open = [&](QWidget* Sheet, auto Page) {
            Shell.PageControl1->setCurrentWidget(Sheet);
            QCoreApplication::processEvents();
            QWidget* Shown = &(F.get()->*Page)();
            QVERIFY2(Shown->isVisible() && Sheet->isAncestorOf(Shown), qPrintable(Sheet->objectName()));
            QVERIFY2(Shown->width() >= Shown->minimumSizeHint().width()
                         && Shown->height() >= Shown->minimumSizeHint().height(),
                     qPrintable(Sheet->objectName()));
        };
        Open(Shell.TabSheetStdBeskeder, &TMainForm::StdMessages);
        QCOMPARE(F->StdMessages().Controls().ListBoxStdBeskrivelse->count(), 2);
        QCOMPARE(Picker->currentIndex(), 1);
        Open(Shell.TabSheetSetup, &TMainForm::Setup);
        QCOMPARE(F->Setup().Controls().EditMobilnummer->text(), QString("12345678"));
        Open(Shell.TabSheetLog, &TMainForm::Log);
        TLogView* Log = F->Log().View();
        QVERIFY(Log->PlainText().contains("Program start"));
        QVERIFY(Log->PlainText().contains("Efter start"));
        QCOMPARE(Log->verticalScrollBar()->value(), Log->verticalScrollBar()->maximum());
        Open(Shell.TabSheetSendteBeskeder, &TMainForm::SentLog);
        QVERIFY(F->SentLog().View()->PlainText().contains("Hej Poul"));
        Open(Shell.TabSheet1, &TMainForm::DebugLog);
        const QString Debug = F->DebugLog().Controls().MemoDebugLog->PlainText();
        QCOMPARE(Debug.count("<GetBalance/>"), 1);
        QCOMPARE(Debug.count("<Answer/>"), 1);
        QVERIFY(Debug.indexOf("<GetBalance/>") < Debug.indexOf("<Answer/>"));
        Open(Shell.TabSheetOm, &TMainForm::About);
        QCOMPARE(P.Texts("Error"), QStringList());
    }

    // A later tab's page takes the focus from the page its tab replaces,
    // as a page built at the start would.
    void LaterPageTakesTheFocus()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = ShownWindow(Dir, P, DeadEndpoint(), Now);
        QVERIFY(QTest::qWaitForWindowExposed(F.get()));
        F->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(F.get()));
        Ui::TMainForm& Shell = F->Controls();
        F->Composer().Controls().MemoBeskedTekst->setFocus();
        Shell.PageControl1->setCurrentWidget(Shell.TabSheetSetup);
        QVERIFY(QApplication::focusWidget());
        QVERIFY2(Shell.TabSheetSetup->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(QApplication::focusWidget()->objectName()));
    }

    // What saving the setup page sets off in the window: a new logon when
    // the number or password was typed, the balance timer at the stored
    // interval. (The page itself is tested on its own.)
    void SavingTheSetupReachesTheAccount()
    {
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", "[System]\r\nHent saldo antal minutter=5\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        Controls(F).Shell.PageControl1->setCurrentWidget(Controls(F).Shell.TabSheetSetup); // runs TabSheetSetupShow
        QCOMPARE(Controls(F).Setup.SpinHentSaldo->value(), 10);

        F->Account().StartBalanceTimer(); // the timer uses the stored 5 minutes
        QCOMPARE(F->Account().BalanceTimer().Interval(), 300000);

        // Only a check box changed: no logon, state kept, confirmation shown,
        // the timer at the 10 minutes the field showed and the save wrote.
        QVERIFY(AnswerLogon(F->Account()));
        Controls(F).Setup.CheckSendTilTray->setChecked(true);
        Controls(F).Setup.BtnGemSetup->click();
        QCOMPARE(F->Account().LogonState(), lsLoggedOn);
        QCOMPARE(P.Texts("Information"), QStringList{QString::fromUtf8("Opsætning er gemt.")});
        QVERIFY(F->Account().BalanceTimer().Enabled());
        QCOMPARE(F->Account().BalanceTimer().Interval(), 600000);

        // A typed mobile number without a password: logged off, red prompt, nothing sent.
        QTest::keyClicks(Controls(F).Setup.EditMobilnummer, "12345678");
        Controls(F).Setup.BtnGemSetup->click();
        QCOMPARE(F->Account().LogonState(), lsNone);
        QCOMPARE(F->StatusText(), QString("Indtast mobilnummer og adgangskode"));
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
        // A window like any other: it can be made larger, maximised and minimised.
        QCOMPARE(F->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(F->windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(F->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(F->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(F->windowTitle(), QString("Pelko Vivozav"));
        // Its own size where the screen holds it at the usual font size and
        // scale; elsewhere see WindowOnItsScreen.
        if (F->screen()->availableGeometry().height() >= 701 && F->logicalDpiY() == 96
            && F->devicePixelRatio() == 1.0)
            QCOMPARE(F->size(), QSize(560, 601));
        QCOMPARE(Controls(F).Shell.PageControl1->currentWidget(), Controls(F).Shell.TabSheetSMS);
        QCOMPARE(F->Account().BalanceTimer().Interval(), 3600000);
        QVERIFY(!F->Account().BalanceTimer().Enabled());
        QVERIFY(!F->TimerVisStatus().Enabled());
    }

    // Where the window goes on screens of every size and how large it is:
    // always wholly in the available area, title bar included; its own size
    // where its content is whole in that, else as large as the content
    // needs; and on a screen too small for the content, the whole area.
    void FitsTheScreen_data()
    {
        QTest::addColumn<QRect>("Available");
        QTest::addColumn<QMargins>("Frame");
        QTest::addColumn<QSize>("Needed");
        QTest::addColumn<QRect>("Client");
        QTest::addColumn<QSize>("Minimum");
        const QMargins Frame(1, 30, 1, 1);
        const QSize Small(480, 500);
        QTest::newRow("full HD") << QRect(0, 0, 1920, 1040) << Frame << Small << QRect(680, 234, 560, 601) << Small;
        QTest::newRow("content larger than its own size") << QRect(0, 0, 1920, 1040) << Frame << QSize(720, 760)
                                                         << QRect(600, 154, 720, 760) << QSize(720, 760);
        QTest::newRow("content only wider") << QRect(0, 0, 1920, 1040) << Frame << QSize(640, 500)
                                            << QRect(640, 234, 640, 601) << QSize(640, 500);
        QTest::newRow("exactly room") << QRect(0, 0, 562, 632) << Frame << Small << QRect(1, 30, 560, 601) << Small;
        // 1280x900 at 150 %: 853x600 device-independent pixels, less a
        // panel. Lower than its own size: as high as the area allows.
        QTest::newRow("1280x900 at 150%") << QRect(0, 0, 853, 573) << Frame << Small << QRect(146, 30, 560, 542)
                                          << Small;
        // A second screen left of the first, with a panel at its top.
        QTest::newRow("screen left of the first") << QRect(-1280, 27, 1280, 573) << Frame << Small
                                                  << QRect(-920, 57, 560, 542) << Small;
        QTest::newRow("no frame") << QRect(0, 0, 800, 600) << QMargins() << Small << QRect(120, 0, 560, 600) << Small;
        // Too small for the content: the whole area, which the user may not
        // make smaller than it is.
        QTest::newRow("smaller than the content") << QRect(0, 0, 400, 300) << Frame << Small << QRect(1, 30, 398, 269)
                                                  << QSize(398, 269);
        QTest::newRow("too low for the content") << QRect(0, 0, 1366, 500) << Frame << QSize(720, 760)
                                                 << QRect(323, 30, 720, 469) << QSize(720, 469);
    }
    void FitsTheScreen()
    {
        QFETCH(QRect, Available);
        QFETCH(QMargins, Frame);
        QFETCH(QSize, Needed);
        QFETCH(QRect, Client);
        QFETCH(QSize, Minimum);
        const TWindowFit Fit = FitWindow(Available, Frame, QSize(560, 601), Needed);
        QCOMPARE(Fit.Client, Client);
        QCOMPARE(Fit.Minimum, Minimum);
        QVERIFY(Available.contains(Fit.Client.marginsAdded(Frame)));
        QCOMPARE(Fit.Largest.grownBy(Frame), Available.size());
    }

    // The window as it shows on the screen the tests run on (ctest runs
    // this once more on a laptop screen at 150 % and on a 4K screen at
    // twice the scale): wholly in the available area, nothing scrolls, and
    // where the screen holds the content, the content is whole at the
    // window's size and at the smallest size the user may give it.
    void WindowOnItsScreen()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->show();
        QVERIFY(QTest::qWaitForWindowExposed(F.get()));
        const QRect Available = F->screen()->availableGeometry();
        const auto Where = [&] {
            const QRect R = F->frameGeometry();
            return qPrintable(QString("window %1,%2 %3x%4 on %5x%6")
                                  .arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height())
                                  .arg(Available.width()).arg(Available.height()));
        };
        QVERIFY2(Available.contains(F->frameGeometry()), Where());
        QVERIFY(F->findChildren<QScrollArea*>().isEmpty());
        QCOMPARE(F->centralWidget(), Controls(F).Shell.CentralWidget);
        const QSize Needed = F->minimumSizeHint();
        // What the content needs fits this screen, frame and all: the window
        // is no smaller, also at the smallest size the user may give it.
        if (Available.width() >= Needed.width() + 100 && Available.height() >= Needed.height() + 100) {
            for (const QSize Size : {F->size(), F->minimumSize()}) {
                F->resize(Size);
                QCoreApplication::processEvents();
                QVERIFY2(F->width() >= Needed.width() && F->height() >= Needed.height(), Where());
                QWidget* Client = F->centralWidget();
                for (QWidget* W : QList<QWidget*>{Controls(F).Shell.PanelStatus, Controls(F).Shell.PanelSaldo, Controls(F).Shell.PageControl1}) {
                    const QRect Place(W->mapTo(Client, QPoint(0, 0)), W->size());
                    QVERIFY2(Client->rect().contains(Place), qPrintable(W->objectName()));
                    QVERIFY2(W->width() >= W->minimumSizeHint().width() && W->height() >= W->minimumSizeHint().height(),
                             qPrintable(W->objectName()));
                }
                QVERIFY(!Controls(F).Shell.PanelStatus->geometry().intersects(Controls(F).Shell.PanelSaldo->geometry()));
            }
        }
    }

    // The composer's figures are shown whole, however large: each label is
    // as wide as its text, none covers another or the controls around them.
    void FiguresShownWhole_data()
    {
        QTest::addColumn<int>("Chars");
        QTest::addColumn<int>("Domestic");
        QTest::addColumn<int>("Foreign");
        QTest::addColumn<QStringList>("Texts");
        QTest::newRow("start") << 0 << 0 << 0 << QStringList{"0 tegn", "0 beskeder", "kr 0.00"};
        QTest::newRow("10000 beskeder") << 12 << 10000 << 0 << QStringList{"12 tegn", "10000 beskeder", "kr 2900.00"};
        QTest::newRow("158823 beskeder") << 160 << 150000 << 8823
                                         << QStringList{"160 tegn", "158823 beskeder", "kr 56734.50"};
        QTest::newRow("long text to many") << 999999 << 250 << 50
                                           << QStringList{"999999 tegn", "1875000 beskeder", "kr 921875.00"};
        QTest::newRow("largest") << 9999999 << 20000 << 14000
                                 << QStringList{"9999999 tegn", "2125000000 beskeder", "kr 1675000000.00"};
    }
    void FiguresShownWhole()
    {
        QFETCH(int, Chars);
        QFETCH(int, Domestic);
        QFETCH(int, Foreign);
        QFETCH(QStringList, Texts);
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->show();
        QVERIFY(QTest::qWaitForWindowExposed(F.get()));
        F->Account().RequestDone(PricePlanAnswer(2900, 15000), "raw", rkPricePlan);
        F->Composer().SetRecipients(TRecipients{{}, Domestic, Foreign});
        F->Composer().SetCharCount(Chars);
        for (int Round = 0; Round < 4; ++Round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QList<QLabel*> Figures{Controls(F).Composer.LabelxTegn, Controls(F).Composer.LabelxBeskeder, Controls(F).Composer.LabelPris};
        // Where a control lies on the sheet (the pages hold them in layouts of their own).
        const auto Box = [&](const QWidget* W) { return QRect(W->mapTo(Controls(F).Shell.TabSheetSMS, QPoint(0, 0)), W->size()); };
        QStringList Faults;
        for (int I = 0; I < Figures.size(); ++I) {
            QLabel* L = Figures[I];
            QCOMPARE(L->text(), Texts[I]);
            const QFontMetrics Metrics(L->font());
            if (Metrics.horizontalAdvance(L->text()) > L->contentsRect().width() || Metrics.height() > L->contentsRect().height())
                Faults << QString("%1 needs %2x%3, has %4x%5").arg(L->text()).arg(Metrics.horizontalAdvance(L->text()))
                              .arg(Metrics.height()).arg(L->contentsRect().width()).arg(L->contentsRect().height());
            if (!Controls(F).Shell.TabSheetSMS->rect().contains(Box(L))) Faults << L->text() + " outside the page";
            for (QWidget* Other : QList<QWidget*>{Controls(F).Composer.MemoBeskedTekst, Controls(F).Composer.BtnSendSMS, Controls(F).AddressBook.BevelSMS})
                if (Box(L).intersects(Box(Other))) Faults << L->text() + " over " + Other->objectName();
            for (int J = I + 1; J < Figures.size(); ++J)
                if (Box(L).intersects(Box(Figures[J]))) Faults << L->text() + " over " + Figures[J]->text();
        }
        QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join("; ")));
        // Small figures keep the places of the layout: one row, the price at
        // the right edge of the message.
        if (Chars < 1000 && Domestic + Foreign < 1000) {
            QCOMPARE(Controls(F).Composer.LabelxTegn->y(), Controls(F).Composer.LabelPris->y());
            QCOMPARE(Controls(F).Composer.LabelPris->geometry().right(), Controls(F).Composer.MemoBeskedTekst->geometry().right());
        }
    }

    // Every text the status line can show is shown whole in the window's
    // own status line, on one line or two and in a smaller font where it
    // must, at the window's font and at one half as large again; the whole
    // text is in the log and, where it is not on one line in the line's own
    // font, in a tooltip as plain text. Only a service's text longer than any
    // line holds is cut, and it too is whole in the tooltip and the log.
    void StatusShownWhole_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<bool>("LoggedOn"); // shown after "Klar - "
        QTest::addColumn<bool>("Cut");
        QList<std::pair<AnsiString, bool>> Texts;
        for (const char* T : {"Mobilnummer og adgangskode er i orden", "FEJL: ERR", "FEJL: ERR2", "Henter saldo",
                              "Saldo modtaget", "Henter SMS priser", "SMS priser modtaget", "Henter adressebog fra Pelko",
                              "Adresebog modtaget", "Sender SMS", "SMS afsendt", "SMS afsendelse fejlede"})
            Texts.append({T, true});
        for (const char* T : {"- - -", "Klar", "Indtast mobilnummer og adgangskode", "Tester mobilnummer og adgangskode",
                              "FEJL: ERR"})
            Texts.append({T, false});
        // A logon that failed on the way, at each of its waits.
        for (const char* Sentinel : {"ERR", "ERR2"})
            for (int Wait = 0; Wait < MaxLogonRetryMs;) {
                Wait = NextLogonRetryMs(Wait, MaxLogonRetryMs);
                Texts.append({LogonRetryStatus(Sentinel, Wait), false});
            }
        // A send that failed, and where its text is now.
        for (const char* Cause : {"FEJL: ERR", "FEJL: ERR2", "SMS afsendelse fejlede"})
            for (const TSendFailure Failure :
                 {TSendFailure::Refused, TSendFailure::NeverLeft, TSendFailure::NoAnswer, TSendFailure::BadAnswer})
                for (const bool PutBack : {true, false}) Texts.append({SendFailureNote(Cause, Failure, PutBack), true});
        Texts.append({LowBalanceStatus(AdvarSaldoMax), true});
        // The service's refusal of the password, as the stand-in words it.
        Texts.append({QStringToAnsi(QString::fromUtf8(
                          "FEJL ved check af mobilnummer og adgangskode: Mobilnummer eller adgangskode er forkert. Prøv igen.")),
                      false});
        Texts.append({"FEJL ved check af mobilnummer og adgangskode: Forkert mobilnummer eller adgangskode", false});
        for (const auto& [Text, LoggedOn] : Texts)
            QTest::newRow(qPrintable((LoggedOn ? "Klar - " : "") + AnsiToQString(Text))) << AnsiToQString(Text) << LoggedOn
                                                                                     << false;
        QTest::newRow("markup from the service")
            << "FEJL ved check af mobilnummer og adgangskode: <b>Forkert</b> &amp; <i>x</i>" << false << false;
        QTest::newRow("a service's text longer than any line")
            << "FEJL ved check af mobilnummer og adgangskode: " + QString("Forkert adgangskode. ").repeated(12) << false
            << true;
    }
    void StatusShownWhole()
    {
        QFETCH(QString, Text);
        QFETCH(bool, LoggedOn);
        QFETCH(bool, Cut);
        for (const qreal FontScale : {1.0, 1.5}) {
            TTestDir Dir;
            TScriptedPrompter P;
            auto F = Make(Dir, P);
            F->show();
            QVERIFY(QTest::qWaitForWindowExposed(F.get()));
            TElidedLabel* Label = Controls(F).Shell.LabelStatus;
            QFont Font = Label->font();
            Font.setPointSizeF(Font.pointSizeF() * FontScale);
            Label->setFont(Font);
            if (LoggedOn) QVERIFY(AnswerLogon(F->Account()));
            F->ShowStatus(QStringToAnsi(Text), 1, 0, true);
            const QString Shown = LoggedOn ? "Klar - " + Text : Text;
            const QString Scale = QString(" (font x%1)").arg(FontScale);
            QCOMPARE(F->StatusText(), Shown);
            QVERIFY(Dir.Read("Log.txt").endsWith(QStringToAnsi(Text) + "\r\n"));
            QVERIFY2(Label->Elided() == Cut, qPrintable(Label->ShownText() + Scale));

            // What is drawn fits the line, the line the panel, and nothing
            // is left out but where it is cut.
            const QStringList Lines = Label->ShownLines();
            const QFontMetrics Metrics(Label->ShownFont());
            QVERIFY(QFontInfo(Label->ShownFont()).pixelSize() >= TElidedLabel::SmallestPixelSize);
            QVERIFY2(Lines.size() * Metrics.lineSpacing() - Metrics.leading() <= Label->contentsRect().height(),
                     qPrintable(Lines.join(" | ") + Scale));
            for (const QString& Line : Lines)
                QVERIFY2(Metrics.horizontalAdvance(Line) <= Label->contentsRect().width(), qPrintable(Line + Scale));
            QVERIFY(Controls(F).Shell.PanelStatus->contentsRect().contains(Label->geometry()));
            const auto Squeezed = [](QString T) { return T.remove(QRegularExpression("\\s")); };
            if (!Cut) QCOMPARE(Squeezed(Lines.join(QString())), Squeezed(Shown));
            else QVERIFY(Lines.last().endsWith(QChar(0x2026)));

            QVERIFY(Label->toolTip().isEmpty());
            QHelpEvent Hover(QEvent::ToolTip, QPoint(5, 5), Label->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(Label, &Hover);
            if (Label->Fitted()) {
                QTRY_VERIFY(QToolTip::isVisible());
                QCOMPARE(QToolTip::text(), Qt::convertFromPlainText(Shown, Qt::WhiteSpaceNormal));
                QToolTip::hideText();
            } else {
                QCOMPARE(Lines, QStringList{Shown});
                QCOMPARE(Label->ShownFont(), Label->font());
                QVERIFY(!QToolTip::isVisible());
            }
        }
    }

    // The status and balance panels read at 4.5 : 1 at least in a light and
    // in a dark palette: measured on the panels as drawn, text against
    // background.
    void PanelsReadable_data()
    {
        QTest::addColumn<bool>("Dark");
        QTest::addColumn<QString>("State");
        for (const bool Dark : {false, true})
            for (const char* State : {"status red", "status green", "balance", "low balance"})
                QTest::newRow(qPrintable(QString(Dark ? "dark, " : "light, ") + State)) << Dark << QString(State);
    }
    void PanelsReadable()
    {
        QFETCH(bool, Dark);
        QFETCH(QString, State);
        QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(ContrastRatio(QColor(0, 255, 0), QColor(0, 255, 0)), 1.0);
        const QPalette Before = QApplication::palette();
        const auto Restore = qScopeGuard([&] { QApplication::setPalette(Before); });
        if (Dark) {
            QPalette P;
            for (const auto Role : {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::AlternateBase})
                P.setColor(Role, QColor(45, 45, 45));
            for (const auto Role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::BrightText})
                P.setColor(Role, QColor(240, 240, 240));
            QApplication::setPalette(P);
        } else {
            QApplication::setPalette(QApplication::style()->standardPalette());
        }
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", "[System]\r\nAdvar ved saldo under=50\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->show();
        QVERIFY(QTest::qWaitForWindowExposed(F.get()));
        QVERIFY(AnswerLogon(F->Account()));
        QList<QWidget*> Texts; // each text of the panel, measured on its own
        QWidget* Panel = nullptr;
        QColor Colour;
        if (State.startsWith("status")) {
            const bool Red = State == "status red";
            F->ShowStatus(Red ? "FEJL: ERR" : "Saldo modtaget", Red ? 1 : 2, 0, false);
            Panel = Controls(F).Shell.PanelStatus;
            Texts = {Controls(F).Shell.LabelStatusCaption, Controls(F).Shell.LabelStatus};
            Colour = Red ? QColor(255, 0, 0) : QColor(0, 255, 0);
        } else {
            F->Account().RequestDone(State == "balance" ? "100.5" : "40", "raw", rkBalance);
            Panel = Controls(F).Shell.PanelSaldo;
            Texts = {Panel};
            Colour = State == "balance" ? QColor(0, 255, 0) : LowBalanceColour;
        }
        for (QWidget* Text : Texts) {
            const QRect Area = Text == Panel ? Panel->contentsRect() : Text->geometry();
            const QImage Image = Panel->grab(Area).toImage();
            QHash<QRgb, int> Count;
            for (int Y = 0; Y < Image.height(); ++Y)
                for (int X = 0; X < Image.width(); ++X) ++Count[Image.pixel(X, Y)];
            QRgb Background = 0;
            for (auto I = Count.cbegin(); I != Count.cend(); ++I)
                if (I.value() > Count.value(Background)) Background = I.key();
            QCOMPARE(QColor(Background), Colour);
            // The text's own colour is the one farthest from the background;
            // the edges of its strokes lie between the two.
            double Best = 1;
            for (auto I = Count.cbegin(); I != Count.cend(); ++I)
                Best = std::max(Best, ContrastRatio(QColor(Background), QColor(I.key())));
            QVERIFY2(Best >= 4.5, qPrintable(QString("%1: %2 : 1").arg(Text->objectName()).arg(Best)));
        }
    }

    // The date and time pickers speak Danish whatever the system's language,
    // and their calendar shows whole month and day names.
    void PickersSpeakDanish_data()
    {
        QTest::addColumn<QString>("System");
        QTest::newRow("C") << "C";
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("da_DK") << "da_DK";
        QTest::newRow("de_DE") << "de_DE";
    }
    void PickersSpeakDanish()
    {
        QFETCH(QString, System);
        TLocaleScope Scope(System);
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = NewWindow(Dir, P, DeadEndpoint(), QDateTime(QDate(2026, 9, 16), QTime(10, 0, 0)));
        F->show();
        QVERIFY(QTest::qWaitForWindowExposed(F.get()));
        QDateEdit* Date = Controls(F).Composer.SenereDate;
        QCOMPARE(Date->locale().language(), QLocale::Danish);
        QCOMPARE(Controls(F).Composer.SenereTime->locale().language(), QLocale::Danish);
        QCOMPARE(Date->text(), QString("16-09-2026"));
        Date->setEnabled(true);
        QTest::mouseClick(Date, Qt::LeftButton, {}, QPoint(Date->width() - 6, Date->height() / 2));
        QCalendarWidget* Calendar = Date->calendarWidget();
        QTRY_VERIFY(Calendar->isVisible());
        QCOMPARE(Calendar->locale().language(), QLocale::Danish);
        auto* Month = Calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
        QVERIFY(Month);
        QCOMPARE(Month->text(), QString("september"));
        QVERIFY(Month->width() >= Month->sizeHint().width());
        auto* Days = Calendar->findChild<QTableView*>("qt_calendar_calendarview");
        QVERIFY(Days);
        QStringList Names, Faults;
        const int Margins = 2 * (Days->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Days) + 1);
        for (int Column = 0; Column < Days->model()->columnCount(); ++Column) {
            if (Days->isColumnHidden(Column) || Days->columnWidth(Column) == 0) continue;
            const QModelIndex Header = Days->model()->index(0, Column);
            const QString Name = Header.data().toString();
            if (Name.isEmpty()) continue;
            Names << Name;
            QFont Font = Days->font();
            if (const QVariant Set = Header.data(Qt::FontRole); Set.isValid()) Font = Set.value<QFont>();
            const int Need = QFontMetrics(Font).horizontalAdvance(Name) + Margins;
            if (Need > Days->columnWidth(Column))
                Faults << QString("%1 needs %2, has %3").arg(Name).arg(Need).arg(Days->columnWidth(Column));
        }
        QCOMPARE(Names, (QStringList{"man.", "tir.", "ons.", "tor.", "fre.", "lør.", "søn."}));
        QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join("; ")));
        Calendar->window()->hide();
    }

    void PopupMenus()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QStringList Names, Captions;
        for (QAction* A : F->AddressBook().PopupMenuPersoner()->actions()) {
            Names << A->objectName();
            // The captions as read; each has an access key ("&") besides.
            Captions << (A->isSeparator() ? QString("-") : QString(A->text()).remove('&'));
        }
        QCOMPARE(Names, (QStringList{"Fjernallecheck1", "N1", "Redigervalgte1", "Opretnyperson1", "Sletvalgte1", "N2",
                                     "Redigergruppenavn1", "Sletgruppe1", "N4", "ImportfraPelko1", "ImportfraCSVfil1",
                                     "EksportfraPelko1"}));
        QCOMPARE(Captions, (QStringList{"Fjern alle check", "-", "Rediger valgte person", "Opret ny person",
                                        "Slet valgte person", "-", "Rediger gruppe navn", "Slet gruppe", "-",
                                        "Import fra Pelko", "Import fra CSV fil", "Eksport til Pelko"}));
        const QList<QAction*> Tray = F->Desktop().PopupMenuTray()->actions();
        QCOMPARE(Tray.size(), 3);
        QCOMPARE(Tray[0]->text(), QString("Vis Pelko Vivozav"));
        QCOMPARE(F->Desktop().PopupMenuTray()->defaultAction(), Tray[0]);
        QVERIFY(Tray[1]->isSeparator());
        QCOMPARE(Tray[2]->text(), QString("Afslut"));
    }
};

QTEST_MAIN(TstMainForm)
#include "tst_mainform.moc"
