#include "support/MainWindow.h"
#include "app/StatusLine.h"
#include "desktop/Autostart.h"
#include "desktop/DataFolder.h"
#include "desktop/DesktopIntegration.h"
#include "desktop/QvUpdateCheck.h"
#include "addressbook/StateImageDelegate.h"
#include "platform/SwitchTimer.h"
#include "settings/Settings.h"
#include "support/AccountAnswers.h"
#include "support/DeadEndpoint.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include "support/UpdateSite.h"
#include "PvConfig.h"
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QSystemTrayIcon>
#include <QTreeView>
#include <QtTest>

namespace {
// Records what the window hands to the desktop's "open".
class TRecordingShell : public TShell {
public:
    bool Open(const QUrl& Target) override
    {
        Opened.append(Target.toString());
        return Opens;
    }
    QStringList Opened;
    bool Opens = true; // false: as a desktop without a program to open it with
};

const QByteArray Known = "[System]\r\nKlient version=" PV_VERSION "\r\n";

struct TWindow {
    TTestDir Dir;
    TScriptedPrompter P;
    TRecordingShell Shell;
    TShell* DesktopShell = nullptr; // the desktop's own
    std::unique_ptr<TMainForm> F;
    explicit TWindow(const QByteArray& Ini = Known, bool Tray = true)
    {
        Dir.Write(QStringLiteral("PelkoVivozav.ini"), Ini);
        F = std::make_unique<TMainForm>(Dir.Path(), P, DeadEndpoint());
        F->Desktop().SetTrayAvailable([Tray] { return Tray; });
        F->Desktop().ShowIcon();
        // The user's autostart folder is this test program's (see
        // initTestCase); the machine-wide one is the test's.
        F->Desktop().SetSystemAutostartFolder(Dir.File(QStringLiteral("etc/xdg/autostart")));
        DesktopShell = &F->Desktop().Shell();
        F->Desktop().SetShell(&Shell);
        // Nothing in these tests may ask a host outside this machine.
        F->Desktop().SetMakerHost("127.0.0.1:1");
    }
};

bool IsGrey(const QImage& Image)
{
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            const QColor C = Image.pixelColor(X, Y);
            if (C.alpha() > 0 && (qAbs(C.red() - C.green()) > 12 || qAbs(C.green() - C.blue()) > 12)) return false;
        }
    return true;
}

int OpaquePixels(const QImage& Image)
{
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) N += Image.pixelColor(X, Y).alpha() > 128;
    return N;
}
}

class TstDesktopWindow : public QObject {
    Q_OBJECT
    QTemporaryDir FConfigHome;

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(pv);
        // Autostart entries go to a configuration folder of this program's
        // own, never the user's.
        QVERIFY(FConfigHome.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FConfigHome.path()));
    }

    // ---- Tray ------------------------------------------------------------------

    void MinimiseHidesIntoTheTray_data()
    {
        QTest::addColumn<QString>("Way");
        QTest::newRow("click") << "click";
        QTest::newRow("double click") << "double click";
        QTest::newRow("Vis Pelko Vivozav") << "menu";
    }
    void MinimiseHidesIntoTheTray()
    {
        QFETCH(QString, Way);
        TWindow W;
        TMainForm& F = *W.F;
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        QVERIFY(F.Desktop().CoolTrayIcon()->isVisible());
        QCOMPARE(F.Desktop().CoolTrayIcon()->toolTip(), QStringLiteral("Pelko Vivozav"));

        F.showMinimized();
        QTRY_VERIFY(!F.isVisible());
        QVERIFY(F.Desktop().CoolTrayIcon()->isVisible());

        // A right click opens the menu and brings nothing back.
        emit F.Desktop().CoolTrayIcon()->activated(QSystemTrayIcon::Context);
        QCoreApplication::processEvents();
        QVERIFY(!F.isVisible());

        if (Way == "click") emit F.Desktop().CoolTrayIcon()->activated(QSystemTrayIcon::Trigger);
        if (Way == "double click") emit F.Desktop().CoolTrayIcon()->activated(QSystemTrayIcon::DoubleClick);
        if (Way == "menu") F.Desktop().PopupMenuTray()->findChild<QAction*>(QStringLiteral("VisPelkoVivozav1"))->trigger();
        QTRY_VERIFY(F.isVisible());
        QVERIFY(!F.isMinimized());
        QVERIFY(W.P.Shown.isEmpty());
    }

    // Without a notification area there would be no way back from a hidden
    // window: it stays a minimised window.
    void WithoutANotificationAreaMinimisingIsPlain()
    {
        TWindow W(Known, false);
        TMainForm& F = *W.F;
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        QVERIFY(!F.Desktop().CoolTrayIcon()->isVisible());
        F.showMinimized();
        QTRY_VERIFY(F.isMinimized());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(F.isVisible());
    }

    // A click on a notice from the icon brings the window back as a click
    // on the icon does.
    void NoticeClickBringsTheWindowBack()
    {
        TWindow W;
        TMainForm& F = *W.F;
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        F.showMinimized();
        QTRY_VERIFY(!F.isVisible());
        emit F.Desktop().CoolTrayIcon()->messageClicked();
        QTRY_VERIFY(F.isVisible());
        QVERIFY(!F.isMinimized());
    }

    // The low balance is told by the window itself, with or without a
    // notification area: the balance panel in its warning colour naming the
    // amount, and the status line and the log. The notice counts as given
    // only where the user could see it: the window in view, or a notice
    // from the icon; else it comes again with the next balance.
    void LowBalanceShownByTheWindow_data()
    {
        QTest::addColumn<bool>("Tray");
        QTest::newRow("notification area") << true;
        QTest::newRow("no notification area") << false;
    }
    void LowBalanceShownByTheWindow()
    {
        QFETCH(bool, Tray);
        TWindow W(Known + "Advar ved saldo under=50\r\n", Tray);
        TMainForm& F = *W.F;
        QStringList FromIcon;
        // The desktop shows a notice from the icon where the icon shows.
        F.Desktop().SetNotifier([&](const QString&, const QString& Text) {
            if (!F.Desktop().CoolTrayIcon()->isVisible()) return false;
            FromIcon << Text;
            return true;
        });
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        QVERIFY(AnswerLogon(F.Account()));
        QLabel* Panel = Controls(F).Shell.PanelSaldo;
        const QColor Normal = Panel->palette().color(QPalette::Window);
        const auto Balance = [&](const char* Answer) { F.Account().RequestDone(Answer, "raw", rkBalance); };
        const auto Told = [&] { return W.Dir.Read("Log.txt").count("Saldoen er under kr. 50"); };

        Balance("100");
        QCOMPARE(Told(), 0);
        QVERIFY(!Panel->toolTip().contains("under"));
        Balance("40");
        QCOMPARE(Told(), 1);
        QCOMPARE(F.StatusText(), QString("Klar - Saldoen er under kr. 50"));
        QCOMPARE(Panel->palette().color(QPalette::Window), LowBalanceColour);
        QVERIFY2(Panel->toolTip().contains("Saldoen er under kr. 50"), qPrintable(Panel->toolTip()));
        QVERIFY(Panel->accessibleDescription().contains("Saldoen er under kr. 50"));
        QCOMPARE(FromIcon.size(), Tray ? 1 : 0);
        Balance("35"); // seen in the window: not again
        QCOMPARE(Told(), 1);

        // Up again, then down with the window out of sight.
        Balance("60");
        QCOMPARE(Panel->palette().color(QPalette::Window), Normal);
        QVERIFY(!Panel->toolTip().contains("under"));
        F.showMinimized();
        if (Tray) QTRY_VERIFY(!F.isVisible());
        else QTRY_VERIFY(F.isMinimized());
        Balance("30");
        Balance("29");
        // From the icon it was seen once; without one it is due again.
        QCOMPARE(Told(), Tray ? 2 : 3);
        QCOMPARE(FromIcon.size(), Tray ? 2 : 0);
        F.Desktop().Restore();
        QTRY_VERIFY(F.isVisible() && !F.isMinimized());
        Balance("28");
        Balance("27");
        QCOMPARE(Told(), Tray ? 2 : 4);
        QCOMPARE(Panel->palette().color(QPalette::Window), LowBalanceColour);
        QVERIFY(W.P.Shown.isEmpty());
    }

    // Asking the desktop for its notification area waits until the window
    // is up; the icon comes then.
    void IconComesOnceTheWindowIsUp()
    {
        TTestDir Dir;
        Dir.Write(QStringLiteral("PelkoVivozav.ini"), Known);
        TScriptedPrompter P;
        TMainForm F(Dir.Path(), P, DeadEndpoint());
        F.Desktop().SetMakerHost("127.0.0.1:1");
        bool Asked = false;
        F.Desktop().SetTrayAvailable([&Asked] { return Asked = true; });
        F.show();
        QVERIFY(!F.Desktop().CoolTrayIcon()->isVisible());
        QTRY_VERIFY(F.Desktop().CoolTrayIcon()->isVisible());
        QVERIFY(Asked && F.Activated());
    }

    void SendTilTrayAtStart()
    {
        TWindow W(Known + "Send til tray=1\r\n");
        W.F->show();
        QTRY_VERIFY(W.F->Activated());
        QTRY_VERIFY(!W.F->isVisible());
        QVERIFY(W.F->Desktop().CoolTrayIcon()->isVisible());
        W.F->Desktop().CoolTrayIconClick();
        QTRY_VERIFY(W.F->isVisible());
    }

    // "Afslut" ends the program from the tray, also while the window is
    // hidden there: the window closes and the application's last window is gone.
    void AfslutEndsTheProgram_data()
    {
        QTest::addColumn<bool>("Hidden");
        QTest::newRow("window shown") << false;
        QTest::newRow("window in the tray") << true;
    }
    void AfslutEndsTheProgram()
    {
        QFETCH(bool, Hidden);
        TWindow W;
        W.F->show();
        QVERIFY(QTest::qWaitForWindowExposed(W.F.get()));
        if (Hidden) {
            W.F->showMinimized();
            QTRY_VERIFY(!W.F->isVisible());
        }
        // The event loop runs as in the program; it ends when the program
        // ends, or, failing that, after a generous time with another code.
        QAction* Afslut = W.F->Desktop().PopupMenuTray()->findChild<QAction*>(QStringLiteral("Afslut1"));
        QTimer::singleShot(0, Afslut, &QAction::trigger);
        QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(2); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!W.F->isVisible());
    }

    // ---- Autostart through the setup page ------------------------------------------

    void AutostartFollowsTheSetting()
    {
        TWindow W;
        TMainForm& F = *W.F;
        F.Desktop().SetAutostartFolder(W.Dir.File(QStringLiteral("autostart")));
        F.Desktop().SetExecutablePath(QStringLiteral("/opt/Pelko Vivozav/PelkoVivozav"));
        const QString Entry = AutostartEntryFile(F.Desktop().AutostartFolder(), QStringLiteral("Pelko Vivozav"));
        F.Setup().TabSheetSetupShow();

        Controls(F).Setup.CheckStartMedWindows->setChecked(true);
        Controls(F).Setup.BtnGemSetup->click();
        QVERIFY(QFile::exists(Entry));
        QFile File(Entry);
        QVERIFY(File.open(QIODevice::ReadOnly));
        QVERIFY(File.readAll().contains("\nExec=\"/opt/Pelko Vivozav/PelkoVivozav\"\n"));
        QCOMPARE(W.P.Texts("Information"), QStringList{QString::fromUtf8("Opsætning er gemt.")});

        Controls(F).Setup.CheckStartMedWindows->setChecked(false);
        Controls(F).Setup.BtnGemSetup->click();
        QVERIFY(!QFile::exists(Entry));
        QCOMPARE(W.P.Texts("Information").size(), 2);
        QVERIFY(W.P.Texts("Error").isEmpty());
    }

    // Whoever ticks it, root included, the entry goes to his own autostart
    // folder, and an earlier build's entry for every user of the machine
    // goes away where he may remove it.
    void AutostartGoesToTheUsersOwnFolder()
    {
        TWindow W;
        TMainForm& F = *W.F;
        F.Desktop().SetExecutablePath(QStringLiteral("/opt/Pelko Vivozav/PelkoVivozav"));
        QVERIFY(QDir().mkpath(F.Desktop().SystemAutostartFolder()));
        const QString Earlier = AutostartEntryFile(F.Desktop().SystemAutostartFolder(), QStringLiteral("Pelko Vivozav"));
        W.Dir.Write(QStringLiteral("etc/xdg/autostart/Pelko Vivozav.desktop"),
                    AutostartEntry(QStringLiteral("Pelko Vivozav"), F.Desktop().ExecutablePath()));
        const QString Entry = FConfigHome.filePath(QStringLiteral("autostart/Pelko Vivozav.desktop"));
        F.Setup().TabSheetSetupShow();
        Controls(F).Setup.CheckStartMedWindows->setChecked(true);
        Controls(F).Setup.BtnGemSetup->click();
        QVERIFY(W.P.Texts("Error").isEmpty());
        QVERIFY(QFile::exists(Entry));
        QVERIFY(!QFile::exists(Earlier));
        Controls(F).Setup.CheckStartMedWindows->setChecked(false);
        Controls(F).Setup.BtnGemSetup->click();
        QVERIFY(!QFile::exists(Entry));
        QCOMPARE(W.P.Texts("Information").size(), 2);
    }

    void AutostartWithoutRights()
    {
        TWindow W;
        TMainForm& F = *W.F;
        W.Dir.Write(QStringLiteral("locked"), "x"); // no folder can be made below a file
        F.Desktop().SetAutostartFolder(W.Dir.File(QStringLiteral("locked/autostart")));
        F.Setup().TabSheetSetupShow();
        Controls(F).Setup.CheckStartMedWindows->setChecked(true);
        Controls(F).Setup.BtnGemSetup->click();
        QCOMPARE(W.P.Texts("Error"), QStringList{QStringLiteral("Failed to set data for 'Pelko Vivozav'")});
        // The error box first, from the window's reaction to the save; the
        // settings were written before it, and the page says so.
        QCOMPARE(W.P.Shown.size(), 2);
        QCOMPARE(W.P.Shown.first().Caption, QStringLiteral("Pelko Vivozav"));
        QCOMPARE(W.P.Texts("Information"), QStringList{QString::fromUtf8("Opsætning er gemt.")});
        // The choice is kept.
        QVERIFY(ReadSetting(F.Settings(), SettingsKeys::StartMedWindows));
    }

    // ---- About page -------------------------------------------------------------------

    void AboutPage()
    {
        TWindow W;
        TMainForm& F = *W.F;
        QCOMPARE(Controls(F).About.LabelVersion->text(), QStringLiteral("- - -"));
        for (int Shown = 0; Shown < 2; ++Shown) {
            Controls(F).Shell.PageControl1->setCurrentWidget(Controls(F).Shell.TabSheetSMS);
            Controls(F).Shell.PageControl1->setCurrentWidget(Controls(F).Shell.TabSheetOm);
            QCOMPARE(Controls(F).About.LabelVersion->text(), QStringLiteral("Pelko Vivozav version " PV_RELEASE_TEXT));
        }
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        QTest::mouseClick(Controls(F).About.LabelHjemmeside, Qt::LeftButton);
        QTest::mouseClick(Controls(F).About.LabelEmail, Qt::LeftButton);
        QTest::mouseClick(Controls(F).About.BtnVisVersionsLog, Qt::LeftButton);
        const QString VersionLog = BuiltDataPlace() == TDataPlace::BesideExecutable
                                       ? W.Dir.File(QStringLiteral("Versionslog.txt"))
                                       : VersionLogFile(TDataFiles(W.Dir.Path()));
        QCOMPARE(W.Shell.Opened, (QStringList{QStringLiteral("http://" PV_MAKER_WEB_HOST),
                                              QStringLiteral("mailto:" PV_MAKER_MAIL),
                                              QUrl::fromLocalFile(VersionLog).toString()}));
        // What the desktop took needs no word.
        QVERIFY(W.P.Shown.isEmpty());
    }

    // Where the desktop cannot open an address or a file, the user is told,
    // with the address or path to copy.
    void CannotOpenIsTold_data()
    {
        QTest::addColumn<QString>("What");
        QTest::addColumn<QString>("Text");
        QTest::newRow("home page") << "home page"
                                   << QString::fromUtf8("Adressen kunne ikke åbnes, da der ikke er noget program til at "
                                                        "åbne den.\r\rDu kan kopiere adressen herfra og åbne den i din "
                                                        "browser:\r\rhttp://" PV_MAKER_WEB_HOST);
        QTest::newRow("mail") << "mail"
                              << QString::fromUtf8("Der er ikke noget mail program til at skrive til adressen.\r\rDu "
                                                   "kan kopiere mail adressen herfra:\r\r" PV_MAKER_MAIL);
        QTest::newRow("version log") << "version log"
                                     << QString::fromUtf8("Filen kunne ikke åbnes, da der ikke er noget program til at "
                                                          "åbne den.\r\rDu kan kopiere stien herfra og åbne filen "
                                                          "selv:\r\r%1");
        QTest::newRow("download") << "download"
                                  << QString::fromUtf8("Adressen kunne ikke åbnes, da der ikke er noget program til at "
                                                       "åbne den.\r\rDu kan kopiere adressen herfra og åbne den i din "
                                                       "browser:\r\rhttps://www.maker.example/DazazErududoZizedoz.exe");
        // The desktop's own "open" of a version history that is not there.
        QTest::newRow("version log missing") << "version log missing" << QStringLiteral("Filen findes ikke:\r\r%1");
    }
    void CannotOpenIsTold()
    {
        QFETCH(QString, What);
        QFETCH(QString, Text);
        TWindow W;
        TMainForm& F = *W.F;
        W.Shell.Opens = false;
        const QString VersionLog = VersionLogFile(F.Files());
        if (What == "version log") {
            QVERIFY(QDir().mkpath(QFileInfo(VersionLog).path()) || QFileInfo::exists(VersionLog));
            if (!QFileInfo::exists(VersionLog)) W.Dir.Write(QStringLiteral("Versionslog.txt"), "0.30\r\n");
            QVERIFY(QFileInfo::exists(VersionLog));
        }
        if (What == "version log missing") {
            if (QFileInfo::exists(VersionLog)) QSKIP("the installed version history is there");
            F.Desktop().SetShell(W.DesktopShell);
        }
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        if (What == "home page") QTest::mouseClick(Controls(F).About.LabelHjemmeside, Qt::LeftButton);
        if (What == "mail") QTest::mouseClick(Controls(F).About.LabelEmail, Qt::LeftButton);
        if (What.startsWith("version log")) QTest::mouseClick(Controls(F).About.BtnVisVersionsLog, Qt::LeftButton);
        if (What == "download") {
            F.Desktop().SetMakerHost("www.maker.example");
            W.P.Answers = {true};
            F.About().OfferUpdate("0.31");
        }
        const QStringList Told = W.P.Texts("Information");
        QVERIFY(!Told.isEmpty());
        QCOMPARE(Told.first(), Text.contains("%1") ? Text.arg(QDir::toNativeSeparators(VersionLog)) : Text);
        for (const TScriptedPrompter::TShown& Box : W.P.Shown)
            if (Box.Kind == "Information") QCOMPARE(Box.Caption, QStringLiteral("Information"));
    }

    // ---- Update offer --------------------------------------------------------------------

    void OfferUpdate_data()
    {
        QTest::addColumn<bool>("Yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void OfferUpdate()
    {
        QFETCH(bool, Yes);
        TWindow W;
        W.F->Desktop().SetMakerHost("www.maker.example");
        W.P.Answers = {Yes};
        W.F->About().OfferUpdate("0.31");
        QCOMPARE(W.P.Shown.first().Kind, QStringLiteral("Question"));
        QCOMPARE(W.P.Shown.first().Caption, QString::fromUtf8("Spørgsmål"));
        QCOMPARE(W.P.Shown.first().Text, QStringLiteral("Der findes en nyere version af Pelko Vivozav, vil du hente den nu?"));
        QVERIFY(!W.P.Shown.first().DefaultNo);
        QCOMPARE(W.P.Shown.first().Icon, TPrompter::QuestionMark);
        if (!Yes) {
            QCOMPARE(W.P.Shown.size(), 1);
            QVERIFY(W.Shell.Opened.isEmpty());
            return;
        }
        QCOMPARE(W.Shell.Opened, QStringList{QStringLiteral("https://www.maker.example/DazazErududoZizedoz.exe")});
        QCOMPARE(W.P.Texts("Information"),
                 QStringList{QString::fromUtf8("Du skal selv installerer opdateringen når den er hentet.\r"
                                               "Din opsætning og adressebog vil der ikke blive ændret på.\r\r"
                                               "HUSK at lukke Pelko Vivozav programmet inden du starter installationen.")});
    }

    // The first activation starts the checker on the maker's host from the
    // build configuration, first check ten seconds later.
    void CheckerOfTheFirstActivation()
    {
        TTestDir Dir;
        Dir.Write(QStringLiteral("PelkoVivozav.ini"), Known);
        TScriptedPrompter P;
        auto F = std::make_unique<TMainForm>(Dir.Path(), P, DeadEndpoint());
        QVERIFY(!F->About().UpdateChecker());
        F->ApplicationEventsActivate();
        QVERIFY(F->About().UpdateChecker());
        QCOMPARE(F->About().UpdateChecker()->Url(), QByteArray("http://" PV_MAKER_WEB_HOST "/zaridude.php?OldVer=" PV_VERSION));
        QCOMPARE(F->About().UpdateChecker()->CurrentVersion(), QByteArray(PV_VERSION));
        QVERIFY(F->About().UpdateChecker()->Active());
        QVERIFY(F->About().UpdateChecker()->Timer()->Enabled());
        QCOMPARE(F->About().UpdateChecker()->Timer()->Interval(), 10000);
        // Freed at shutdown, after "Program stop".
        QPointer<TQvUpdateCheck> Checker = F->About().UpdateChecker();
        F.reset();
        QVERIFY(Checker.isNull());
    }

    // A whole check from the window against the local site: a newer version
    // is offered and downloaded over HTTPS, the same one is not.
    void CheckFromTheWindow_data()
    {
        QTest::addColumn<QByteArray>("Body");
        QTest::addColumn<bool>("Offered");
        QTest::newRow("newer") << QByteArray(PV_VERSION "1") << true; // a further decimal
        QTest::newRow("same") << QByteArray(PV_VERSION) << false;
        QTest::newRow("older") << QByteArray("0.29") << false;
    }
    void CheckFromTheWindow()
    {
        QFETCH(QByteArray, Body);
        QFETCH(bool, Offered);
        TUpdateSite Site;
        QVERIFY2(Site.Started(), qPrintable(Site.Error()));
        QVERIFY(Site.Control("{\"body\": \"" + Body + "\"}"));
        TWindow W;
        W.F->Desktop().SetMakerHost(Site.Host());
        W.F->ApplicationEventsActivate();
        QVERIFY(W.F->About().UpdateChecker());
        W.F->About().UpdateChecker()->TimerTick();
        QTRY_VERIFY_WITH_TIMEOUT(W.F->About().UpdateChecker()->Timer()->Enabled(), 60000);
        QCOMPARE(W.F->About().UpdateChecker()->Timer()->Interval(), UpdateNextDayMs);
        QCOMPARE(W.P.Texts("Question").size(), Offered ? 1 : 0);
        QCOMPARE(W.Shell.Opened, Offered ? QStringList{"https://" + Site.Host() + "/DazazErududoZizedoz.exe"} : QStringList());
        QCOMPARE(Site.Requests().size(), 1);
        QVERIFY(Site.Requests().first().startsWith("GET /zaridude.php?OldVer=" PV_VERSION " "));
    }

    void ClosingWithACheckInFlight()
    {
        TUpdateSite Site;
        QVERIFY2(Site.Started(), qPrintable(Site.Error()));
        QVERIFY(Site.Control(R"({"hang": true})"));
        const int Abandoned = TUpdateCheckThread::AbandonedCount();
        TWindow W;
        W.F->Desktop().SetMakerHost(Site.Host());
        W.F->ApplicationEventsActivate();
        W.F->About().UpdateChecker()->TimerTick();
        QVERIFY(QTest::qWaitFor([&] { return Site.Requests().size() == 1; }, 60000));
        W.F.reset();
        QCOMPARE(TUpdateCheckThread::AbandonedCount(), Abandoned);
        QCoreApplication::processEvents();
        QVERIFY(W.P.Texts("Question").isEmpty());
    }

    // ---- Pictures ---------------------------------------------------------------------------

    // Every button picture at 1x and 2x: drawn, at full resolution (not a 1x
    // picture blown up), with a grey form for the disabled button.
    void ButtonPictures_data()
    {
        QTest::addColumn<QString>("Button");
        QTest::addColumn<qreal>("Scale");
        for (const char* Name : {"BtnSendSMS", "BtnGemStdTekst", "BtnOpretNyStdTekst", "BtnSletStdTekst", "BtnGemSetup",
                                 "BtnAnnullerSetup", "BtnVisVersionsLog"})
            for (qreal Scale : {1.0, 2.0})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2x").arg(Name).arg(Scale))) << QString(Name) << Scale;
    }
    void ButtonPictures()
    {
        QFETCH(QString, Button);
        QFETCH(qreal, Scale);
        TWindow W;
        BuildAllPages(*W.F);
        const QIcon Icon = W.F->findChild<QPushButton*>(Button)->icon();
        const QImage Normal = Icon.pixmap(QSize(16, 16), Scale, QIcon::Normal).toImage();
        const QImage Disabled = Icon.pixmap(QSize(16, 16), Scale, QIcon::Disabled).toImage();
        QCOMPARE(Normal.size(), QSize(16, 16) * Scale);
        QVERIFY(OpaquePixels(Normal) > 16 * Scale * Scale);
        QVERIFY(!IsGrey(Normal));
        QCOMPARE(Disabled.size(), Normal.size());
        QVERIFY(IsGrey(Disabled));
        QCOMPARE(OpaquePixels(Disabled), OpaquePixels(Normal));
        if (Scale == 2) {
            const QImage One = Icon.pixmap(QSize(16, 16), 1.0).toImage();
            QVERIFY(Normal.convertToFormat(QImage::Format_ARGB32)
                    != One.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_ARGB32));
        }
    }

    void ProgramPicture_data()
    {
        QTest::addColumn<int>("Size");
        for (int S : {16, 22, 32, 48, 64})
            QTest::newRow(qPrintable(QString::number(S))) << S;
    }
    void ProgramPicture()
    {
        QFETCH(int, Size);
        TWindow W;
        for (const QIcon& Icon : {W.F->windowIcon(), W.F->Desktop().CoolTrayIcon()->icon()}) {
            const QImage Image = Icon.pixmap(QSize(Size, Size), 2.0).toImage();
            QCOMPARE(Image.size(), QSize(2 * Size, 2 * Size));
            QVERIFY(OpaquePixels(Image) > Size * Size * 2);
        }
    }

    // The tree's tick boxes show the program's two state pictures where the
    // style would put its check box, and a click there still reaches the model.
    void TickBoxPictures()
    {
        QStandardItemModel Model;
        auto* Ticked = new QStandardItem(QStringLiteral("Ticked"));
        Ticked->setCheckable(true);
        Ticked->setCheckState(Qt::Checked);
        auto* Unticked = new QStandardItem(QStringLiteral("Unticked"));
        Unticked->setCheckable(true);
        auto* Plain = new QStandardItem(QStringLiteral("Plain"));
        Model.appendRow(Ticked);
        Model.appendRow(Unticked);
        Model.appendRow(Plain);
        QTreeView View;
        View.setHeaderHidden(true);
        auto* Delegate = new TStateImageDelegate(&View);
        View.setItemDelegate(Delegate);
        View.setModel(&Model);
        View.resize(200, 120);
        View.show();
        QVERIFY(QTest::qWaitForWindowExposed(&View));

        const QImage Shot = View.viewport()->grab().toImage();
        const qreal Dpr = Shot.devicePixelRatio();
        auto Picture = [&](const QString& File) {
            return QIcon(File).pixmap(QSize(16, 16), Dpr).toImage().convertToFormat(QImage::Format_ARGB32);
        };
        const QImage TickedPicture = Picture(QStringLiteral(":/icons/state_checked.svg"));
        const QImage UntickedPicture = Picture(QStringLiteral(":/icons/state_unchecked.svg"));
        QVERIFY(TickedPicture != UntickedPicture);
        QStyleOptionViewItem Option;
        Option.initFrom(View.viewport());
        auto Cut = [&](const QModelIndex& Index) {
            Option.rect = View.visualRect(Index);
            const QRect R = Delegate->StateRect(Option, Index);
            return Shot.copy(QRect(R.topLeft() * Dpr, R.size() * Dpr)).convertToFormat(QImage::Format_ARGB32);
        };
        // Opaque pictures over the row: what shows is the picture itself.
        auto Same = [](const QImage& Shown, const QImage& Picture) {
            for (int Y = 0; Y < Picture.height(); ++Y)
                for (int X = 0; X < Picture.width(); ++X)
                    if (qAlpha(Picture.pixel(X, Y)) == 255 && Shown.pixel(X, Y) != Picture.pixel(X, Y)) return false;
            return true;
        };
        QVERIFY(Same(Cut(Ticked->index()), TickedPicture));
        QVERIFY(Same(Cut(Unticked->index()), UntickedPicture));
        QVERIFY(Delegate->StatePicture(Plain->index()).isNull());

        Option.rect = View.visualRect(Unticked->index());
        QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, Delegate->StateRect(Option, Unticked->index()).center());
        QCOMPARE(Unticked->checkState(), Qt::Checked);
    }
};

QTEST_MAIN(TstDesktopWindow)
#include "tst_DesktopWindow.moc"
