// The real window (offscreen) and its dialogs by keyboard alone: the
// address book's menu by Shift+F10 and the menu key, both dialogs by Tab
// and access keys, the Tab key walking every sheet in reading order with
// one stop per control, the focus showing wherever it is, and the whole
// job from ticking a group to reading the balance.
#include "addressbook/ImportFraCSVUnit.h"
#include "addressbook/OpretRetPersonUnit.h"
#include "settings/Settings.h"
#include "support/DeadEndpoint.h"
#include "support/FakeOperator.h"
#include "support/MainWindow.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QImage>
#include <QMenu>
#include <QStyleFactory>
#include <QTabBar>
#include <QtTest>

namespace {
// Make hands this fixed moment to ShownWindow, so each window gets the same time whatever day the
// tests run.
const QDateTime Now(QDate(2026, 12, 15), QTime(10, 0, 0));

// Two people in Familie and one in Arbejde: later counts rest on this, as ticking Familie gives
// two recipients and ticking Arbejde gives one, Ole Olsen. The rows are in no sorted order, which
// lets PersonDialogByKeyboard see the order the program writes them back in.
const QByteArray Persons = "Nummer;Fornavn;Efternavn;Gruppe\r\n"
                           "87654321;Poul;Andersen;Familie\r\n"
                           "12345678;Hans;Petersen;Familie\r\n"
                           "+4512345678;Ole;Olsen;Arbejde\r\n";

// The layout control a focused widget belongs to (a picker's inner line
// edit belongs to the picker).
QString OwnerName(QWidget* W)
{
    // Climbs from the focused widget past unnamed widgets and Qt's own inner parts until it meets
    // a named one. The tab bar's name, qt_tabwidget_tabbar, is not skipped, so the tabs count as a
    // stop of their own.
    while (W && (W->objectName().isEmpty() || W->objectName().startsWith("qt_spinbox")
                 || W->objectName() == "qt_scrollarea_viewport"))
        W = W->parentWidget();
    // W is null when nothing has the focus or no ancestor has a usable name; the marker then shows
    // up in a failed comparison instead of crashing it.
    return W ? W->objectName() : QString("<none>");
}

QString Focused() { return OwnerName(QApplication::focusWidget()); }

// Sends one key press and release to whatever would receive it now. The target is looked up anew
// on each call, so repeated calls with Tab follow the focus from control to control.
void Press(Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
{
    QWidget* Target = QApplication::focusWidget();
    // An open menu takes the keys while the focus widget stays the one beneath it. QTest delivers
    // straight to the widget it is given, so the popup has to be chosen here or the menu would
    // never see the key.
    if (QWidget* Popup = QApplication::activePopupWidget()) Target = Popup;
    QTest::keyClick(Target, Key, Mods);
}

// Types into the focus widget alone and, unlike Press, does not look for an open popup; close
// menus before using it.
void Type(const QString& Text) { QTest::keyClicks(QApplication::focusWidget(), Text); }

// Light text on dark surfaces, for the dark rows of FocusShows.
QPalette DarkPalette()
{
    QPalette P;
    // Setting a role without naming a colour group sets it for active, inactive and disabled
    // widgets alike. Roles not listed here stay as the default palette has them.
    P.setColor(QPalette::Window, QColor(45, 45, 48));
    P.setColor(QPalette::WindowText, QColor(230, 230, 230));
    P.setColor(QPalette::Base, QColor(30, 30, 30));
    P.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    P.setColor(QPalette::Text, QColor(230, 230, 230));
    P.setColor(QPalette::Button, QColor(60, 60, 64));
    P.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    P.setColor(QPalette::Highlight, QColor(38, 79, 120));
    P.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    return P;
}

// The sheets and their controls in the order the Tab key should walk them.
const QList<std::pair<const char*, QStringList>>& ReadingOrder()
{
    // Each pair holds a sheet's object name and its controls' object names; the tests find widgets
    // by these and compare them with Focused(), so a renamed control must be renamed here too. No
    // list may be empty, as the walk starts at its first entry. The full order holds only after
    // MakeEverythingUsable, because Tab skips disabled controls.
    static const QList<std::pair<const char*, QStringList>> Order = {
        {"TabSheetSMS", {"TreeViewPersoner", "ComboBoxFraNummer", "ListBoxTilNummer", "EditEkstraNumre", "CheckSendSenere",
                         "SenereDate", "SenereTime", "ComboBoxStandardBeskeder", "MemoBeskedTekst", "BtnIndsaetFelt", "BtnSendSMS"}},
        {"TabSheetStdBeskeder", {"ListBoxStdBeskrivelse", "EditStdBeskrivelse", "MemoStdBeskrivelse", "BtnGemStdTekst",
                                 "BtnOpretNyStdTekst", "BtnSletStdTekst"}},
        {"TabSheetSendteBeskeder", {"MemoSendteBeskeder"}},
        {"TabSheetSetup", {"EditMobilnummer", "EditAdgangskode", "CheckMobilOgKode", "CheckBekraeftAfsendelse",
                           "SpinBekraeftAfsendelse", "SpinHentSaldo", "SpinAdvarSaldo", "CheckStartMedWindows", "CheckSendTilTray",
                           "BtnGemSetup", "BtnAnnullerSetup"}},
        {"TabSheetLog", {"MemoLog"}},
        {"TabSheetOm", {"LabelHjemmeside", "LabelEmail", "BtnVisVersionsLog"}},
        {"TabSheet1", {"MemoDebugLog"}},
    };
    return Order;
}
}

class TstKeyboardWindow : public QObject {
    Q_OBJECT

    QTemporaryDir FConfigHome;

    // Builds a window that is shown and active, ready for key presses. Tests declare Dir and P
    // before the window, so the window is destroyed first and never outlives what it was given.
    // Unless a test passes an endpoint, it gets DeadEndpoint().
    std::unique_ptr<TMainForm> Make(const TTestDir& Dir, TScriptedPrompter& P, const TEndpoint& E = DeadEndpoint())
    {
        auto F = ShownWindow(Dir, P, E, Now);
        // QVERIFY leaves its function with a bare return, which will not compile in one that
        // returns a value; the lambda gives it a void function to leave. A failure is recorded,
        // but Make still goes on to return the window.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(F.get())); }();
        // Qt reports a focus widget only for the active window, and Press, Type and Focused all
        // depend on it.
        F->activateWindow();
        return F;
    }

    // Finds the first node whose caption is exactly this text, or an invalid index when there is
    // none.
    QModelIndex Index(TMainForm& F, const QString& Caption)
    {
        QAbstractItemModel* M = Controls(F).AddressBook.TreeViewPersoner->model();
        // The search is recursive because people sit beneath their group: "Familie" is found at
        // the top level, "Hans Petersen - 12345678" one level down.
        return M->match(M->index(0, 0), Qt::DisplayRole, Caption, 1, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }

    // Enables what starts disabled, as the user would: a recipient, a text,
    // and "Send besked senere" ticked.
    void MakeEverythingUsable(TMainForm& F)
    {
        // Needs a window whose address book holds the group Familie, so Persons must have been
        // written to Personer.txt before Make.
        F.AddressBook().ToggleNodeCheck(F.AddressBook().FindGroup("Familie"));
        Controls(F).Composer.MemoBeskedTekst->setPlainText("Hej");
        // A click toggles the box, so a second call on the same window would untick it and disable
        // the date and time again.
        Controls(F).Composer.CheckSendSenere->click();
        // A failure here leaves only this helper; the calling test is marked as failed but carries
        // on.
        QVERIFY(Controls(F).Composer.BtnSendSMS->isEnabled());
        QVERIFY(Controls(F).Composer.SenereDate->isEnabled());
    }

private slots:
    // QtTest runs this once before the first test, and runs no test at all if it fails, so none
    // goes ahead without the separate configuration folder.
    void initTestCase()
    {
        // Saving the setup page applies the autostart setting: in a
        // configuration folder of this test program's own.
        QVERIFY(FConfigHome.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FConfigHome.path()));
    }

    void MenuOpensByKeyboard_data()
    {
        QTest::addColumn<int>("Key");
        QTest::addColumn<int>("Modifiers");
        QTest::addColumn<QString>("Selected"); // empty: nothing selected
        // Two ways of opening the menu times three kinds of selection make six rows.
        for (auto [Name, Key, Mods] : {std::tuple{"Shift+F10", int(Qt::Key_F10), int(Qt::ShiftModifier)},
                                       std::tuple{"menu key", int(Qt::Key_Menu), int(Qt::NoModifier)}}) {
            QTest::addRow("%s, a person", Name) << Key << Mods << "Hans Petersen - 12345678";
            QTest::addRow("%s, a group", Name) << Key << Mods << "Familie";
            QTest::addRow("%s, nothing selected", Name) << Key << Mods << "";
        }
    }
    void MenuOpensByKeyboard()
    {
        QFETCH(int, Key);
        QFETCH(int, Modifiers);
        QFETCH(QString, Selected);
        TTestDir Dir;
        Dir.Write("Personer.txt", Persons);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QTreeView* Tree = Controls(F).AddressBook.TreeViewPersoner;
        // Ticks the group that no row selects. With a tick in place, Fjernallecheck1 must be
        // enabled in each row, even the one with nothing selected, and the tick cannot be mistaken
        // for the selection.
        F->AddressBook().ToggleNodeCheck(F->AddressBook().FindGroup("Arbejde"));
        Tree->setFocus();
        // clear() drops the current index as well as the selection, so no node is left for the
        // menu to open at.
        if (Selected.isEmpty()) Tree->selectionModel()->clear();
        else Tree->setCurrentIndex(Index(*F, Selected));

        QTest::keyClick(Tree, Qt::Key(Key), Qt::KeyboardModifiers(Modifiers));
        QMenu* Menu = F->AddressBook().PopupMenuPersoner();
        QTRY_VERIFY(Menu->isVisible());
        // The items are set as for a right click.
        const auto Enabled = [&](const char* Name) { return Menu->findChild<QAction*>(Name)->isEnabled(); };
        // The person items follow a selected person and the group items a selected group. For
        // "Familie" the first two are disabled and the next two enabled; with nothing selected all
        // four are disabled.
        QCOMPARE(Enabled("Redigervalgte1"), Selected.startsWith("Hans"));
        QCOMPARE(Enabled("Sletvalgte1"), Selected.startsWith("Hans"));
        QCOMPARE(Enabled("Redigergruppenavn1"), Selected == "Familie");
        QCOMPARE(Enabled("Sletgruppe1"), Selected == "Familie");
        QVERIFY(Enabled("Fjernallecheck1"));
        QVERIFY(Enabled("Opretnyperson1"));
        // At the selected node, just below its caption; else at the tree's corner.
        QPoint Expected = Tree->viewport()->mapToGlobal(QPoint(0, 0));
        if (!Selected.isEmpty()) {
            const QRect Row = Tree->visualRect(Index(*F, Selected));
            // The expected position makes sense only for a row in view, so a scrolled-out row
            // fails here rather than as a puzzling difference in pixels.
            QVERIFY(Tree->viewport()->rect().contains(Row));
            Expected = Tree->viewport()->mapToGlobal(QPoint(Row.left(), Row.bottom()));
            // QRect's bottom() is the last pixel row inside the caption, so a menu just below it
            // opens one pixel further down; 0 to 2 is accepted. Across, any point within the row's
            // width will do.
            QVERIFY2(Menu->pos().y() - Expected.y() >= 0 && Menu->pos().y() - Expected.y() <= 2,
                     qPrintable(QString("%1 vs %2").arg(Menu->pos().y()).arg(Expected.y())));
            QVERIFY(Menu->pos().x() >= Expected.x() && Menu->pos().x() <= Expected.x() + Row.width());
        } else {
            QCOMPARE(Menu->pos(), Expected);
        }
        // Escape closes it and leaves the focus in the tree.
        Press(Qt::Key_Escape);
        // Escape went to the menu, not the tree, because Press prefers an open popup.
        QTRY_VERIFY(!Menu->isVisible());
        QCOMPARE(Focused(), QString("TreeViewPersoner"));
    }

    void PersonDialogByKeyboard()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Persons);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QStringList Walk;
        // The runner stands in for running the dialog: it gets the dialog, drives it and returns
        // its result code. It returns an int, so QCOMPARE cannot be used directly inside it; the
        // stops are gathered in Walk and compared once the dialog is done.
        F->SetDialogRunner([&](QDialog& D) {
            D.show();
            D.activateWindow();
            [&] { QVERIFY(QTest::qWaitForWindowExposed(&D)); }();
            // The group is chosen already; Tab walks the fields and buttons.
            Walk << Focused();
            // The starting field and five Tabs give the first six names in Walk.
            for (int I = 0; I < 5; ++I) {
                Press(Qt::Key_Tab);
                Walk << Focused();
            }
            // Access keys go to the fields.
            Press(Qt::Key_F, Qt::AltModifier);
            Walk << Focused();
            Type("Mette");
            Press(Qt::Key_Tab);
            Type("Hansen");
            Press(Qt::Key_N, Qt::AltModifier);
            Walk << Focused();
            Type("11223344");
            Press(Qt::Key_R, Qt::AltModifier);
            Walk << Focused();
            Press(Qt::Key_Return); // the default button, "Gem"
            // -1 differs from both accepted (1) and rejected (0), so a dialog that Enter failed to
            // close is not taken for either.
            return D.isVisible() ? -1 : D.result();
        });
        QTreeView* Tree = Controls(F).AddressBook.TreeViewPersoner;
        Tree->setFocus();
        QTest::keyClicks(Tree, "Familie"); // the tree finds a caption as it is typed
        // The new person's group is expected to come from this selection, so it is checked before
        // the menu opens.
        QCOMPARE(F->AddressBook().SelectedNode(), F->AddressBook().FindGroup("Familie"));
        QTest::keyClick(Tree, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(F->AddressBook().PopupMenuPersoner()->isVisible());
        Press(Qt::Key_O); // "&Opret ny person"
        // Compared without waiting: the dialog must have been run to its end within the key press
        // above. The last three names come from Alt+F, Alt+N and Alt+R.
        QCOMPARE(Walk, (QStringList{"EditGruppe", "EditFornavn", "EditEfternavn", "EditNummer", "BtnGem", "BtnAnnuller",
                                    "EditFornavn", "EditNummer", "EditGruppe"}));
        // The file is rewritten in order of group, then first name: Arbejde before Familie, and
        // there Hans, Mette, Poul. Mette's group was never typed.
        QCOMPARE(Dir.Read("Personer.txt"), QByteArray("Nummer;Fornavn;Efternavn;Gruppe\r\n"
                                                      "+4512345678;Ole;Olsen;Arbejde\r\n"
                                                      "12345678;Hans;Petersen;Familie\r\n"
                                                      "11223344;Mette;Hansen;Familie\r\n"
                                                      "87654321;Poul;Andersen;Familie\r\n"));
    }

    void CsvDialogByKeyboard()
    {
        TTestDir Dir;
        // The columns stand in another order than in Personer.txt, with two that have no place
        // there, so the import must go by the headings. The person ends up in the group "CSV
        // Import".
        Dir.Write("kontakter.csv", "Fornavn;Efternavn;Adresse;By;Nummer\r\nHans;Petersen;Vejen 22;7400 Herning;12345678\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QStringList Walk;
        F->SetDialogRunner([&](QDialog& D) {
            // The cast to a reference throws if the menu opened some other dialog.
            auto& Form = dynamic_cast<TImportFraCSVForm&>(D);
            // Answers the file question with the test's own file, so no real file dialog opens.
            Form.SetOpenDialog([&](QWidget*) { return Dir.File("kontakter.csv"); });
            D.show();
            D.activateWindow();
            [&] { QVERIFY(QTest::qWaitForWindowExposed(&D)); }();
            Walk << Focused();
            // The dialog has four stops, so the fourth Tab is back at EditFilnavn.
            for (int I = 0; I < 4; ++I) {
                Press(Qt::Key_Tab);
                Walk << Focused();
            }
            // Three steps back from EditFilnavn end on SpeedButton1, which is where the Space
            // below has to land.
            for (int I = 0; I < 3; ++I) {
                Press(Qt::Key_Backtab, Qt::ShiftModifier);
                Walk << Focused();
            }
            // The "..." button by Space, then Start by its access key.
            Press(Qt::Key_Space);
            Press(Qt::Key_S, Qt::AltModifier);
            // Waits for the dialog to close, and returns -1 if it is still open when the wait runs
            // out.
            return QTest::qWaitFor([&] { return !D.isVisible(); }) ? D.result() : -1;
        });
        QTreeView* Tree = Controls(F).AddressBook.TreeViewPersoner;
        Tree->setFocus();
        QTest::keyClick(Tree, Qt::Key_Menu);
        QTRY_VERIFY(F->AddressBook().PopupMenuPersoner()->isVisible());
        Press(Qt::Key_C); // "Import fra &CSV fil"
        QCOMPARE(Walk, (QStringList{"EditFilnavn", "SpeedButton1", "BtnStart", "BtnAnnuller", "EditFilnavn",
                                    "BtnAnnuller", "BtnStart", "SpeedButton1"}));
        // The import may still be running after the dialog has closed; Personer.txt is read only
        // once it has finished.
        QTRY_VERIFY_WITH_TIMEOUT(!F->AddressBook().ImportRunning(), 60000);
        QCOMPARE(Dir.Read("Personer.txt"), QByteArray("Nummer;Fornavn;Efternavn;Gruppe\r\n"
                                                      "12345678;Hans;Petersen;CSV Import\r\n"));
    }

    void EnterOnTheBrowseButtonBrowses()
    {
        TImportFraCSVForm Form;
        int Asked = 0;
        // Counts the call and returns a path through the comma operator, so the test sees both
        // that the question was asked and that the answer reached the field.
        Form.SetOpenDialog([&](QWidget*) { return ++Asked, QString("/tmp/x.csv"); });
        Form.show();
        Form.findChild<QWidget*>("SpeedButton1")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Form.findChild<QWidget*>("SpeedButton1"), Qt::Key_Return);
        QCOMPARE(Asked, 1);
        QVERIFY(Form.isVisible()); // not the dialog's Enter
        QCOMPARE(Form.FileName(), QString("/tmp/x.csv"));
    }

    void DeleteEmptiesALogAsADoubleClickDoes_data()
    {
        QTest::addColumn<QString>("View");
        QTest::addColumn<QString>("File");
        QTest::newRow("Log") << "MemoLog" << "Log.txt";
        QTest::newRow("Afsendte beskeder") << "MemoSendteBeskeder" << "SendteSMS.txt";
    }
    void DeleteEmptiesALogAsADoubleClickDoes()
    {
        QFETCH(QString, View);
        QFETCH(QString, File);
        TTestDir Dir;
        Dir.Write("SendteSMS.txt", "15-12-2026 09:00:00 \r\nHej\r\n----------\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->ApplicationEventsActivate();
        BuildAllPages(*F);
        auto* Log = F->findChild<TLogView*>(View);
        // The view sits two levels below its page in the page control; a change in that nesting
        // has to be followed here.
        Controls(F).Shell.PageControl1->setCurrentWidget(Log->parentWidget()->parentWidget());
        Log->setFocus(Qt::TabFocusReason);
        const QByteArray Before = Dir.Read(File);
        // Only SendteSMS.txt was written by the test. Log.txt must have been filled by the program
        // itself, and an empty file would make the emptying below prove nothing.
        QVERIFY(!Before.isEmpty());
        // The first question is answered no and must leave the file untouched; the second, with
        // the answer replaced by yes, must empty it.
        P.Answers = {false};
        Press(Qt::Key_Delete);
        QCOMPARE(P.Shown.size(), 2); // the version notice, then the question
        QCOMPARE(Dir.Read(File), Before);
        P.Answers = {true};
        Press(Qt::Key_Delete);
        QCOMPARE(P.Shown.last().Caption, QString::fromUtf8("Spørgsmål"));
        QCOMPARE(Dir.Read(File), QByteArray());
    }

    void TabWalksEverySheetInReadingOrder_data()
    {
        QTest::addColumn<QString>("Sheet");
        QTest::addColumn<QStringList>("Order");
        for (const auto& [Sheet, Order] : ReadingOrder()) QTest::newRow(Sheet) << QString(Sheet) << Order;
    }
    void TabWalksEverySheetInReadingOrder()
    {
        QFETCH(QString, Sheet);
        QFETCH(QStringList, Order);
        TTestDir Dir;
        Dir.Write("Personer.txt", Persons);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        MakeEverythingUsable(*F);
        Controls(F).Shell.PageControl1->setCurrentWidget(F->findChild<QWidget*>(Sheet));
        // Lets the page change take effect before the focus is set on a control of the new page.
        QApplication::processEvents();
        F->findChild<QWidget*>(Order.first())->setFocus(Qt::TabFocusReason);
        // One press of Tab for each control, the pickers included; past the
        // last one the balance, then the tabs, then round again.
        const QStringList Cycle = Order + QStringList{"PanelSaldo", "qt_tabwidget_tabbar", Order.first()};
        // The cycle names its first control at both ends. For TabSheetLog it is MemoLog,
        // PanelSaldo, qt_tabwidget_tabbar, MemoLog: four names, three presses. A control with two
        // stops would appear twice in Visited and shift the rest.
        QStringList Visited = {Focused()};
        for (int I = 1; I < Cycle.size(); ++I) {
            Press(Qt::Key_Tab);
            Visited << Focused();
        }
        QCOMPARE(Visited, Cycle);
        // And back the same way.
        QStringList Back = {Focused()};
        for (int I = 1; I < Cycle.size(); ++I) {
            Press(Qt::Key_Backtab, Qt::ShiftModifier);
            Back << Focused();
        }
        // The walk back starts where the walk forward ended, on the first control. As the cycle
        // begins and ends there, the reversed list must equal it exactly.
        std::reverse(Back.begin(), Back.end());
        QCOMPARE(Back, Cycle);
    }

    void FocusShows_data()
    {
        QTest::addColumn<bool>("Dark");
        QTest::addColumn<bool>("EmptyAddressBook");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light, empty address book") << false << true;
        QTest::newRow("dark, empty address book") << true << true;
    }
    void FocusShows()
    {
        QFETCH(bool, Dark);
        QFETCH(bool, EmptyAddressBook);
        const QPalette Before = QApplication::palette();
        if (Dark) QApplication::setPalette(DarkPalette());
        // Puts the palette back however the test ends, a failed check included. Being declared
        // before the window, the guard runs after the window is gone.
        const auto Restore = qScopeGuard([&] { QApplication::setPalette(Before); });
        TTestDir Dir;
        if (!EmptyAddressBook) Dir.Write("Personer.txt", Persons);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        // Without Personer.txt there is no group Familie to tick, so with an empty address book
        // the controls stay as they start.
        if (!EmptyAddressBook) MakeEverythingUsable(*F);
        // A keyboard user: the first Tab tells the styles to mark the focus.
        Controls(F).AddressBook.TreeViewPersoner->setFocus();
        Press(Qt::Key_Tab);
        QStringList Faults;
        for (const auto& [Sheet, Order] : ReadingOrder()) {
            Controls(F).Shell.PageControl1->setCurrentWidget(F->findChild<QWidget*>(Sheet));
            QStringList Names = Order;
            Names << "PanelSaldo" << "qt_tabwidget_tabbar";
            for (const QString& Name : Names) {
                // The empty address book is looked at on the SMS sheet only; the other sheets are
                // covered by the rows with people.
                if (EmptyAddressBook && Sheet != QLatin1String("TabSheetSMS")) continue;
                QWidget* W = F->findChild<QWidget*>(Name);
                if (!W->isEnabled()) continue;
                // The same control with and without the focus, the focus
                // brought by the keyboard both times.
                QWidget* Other = F->findChild<QWidget*>(Name == "PanelSaldo" ? "qt_tabwidget_tabbar" : "PanelSaldo");
                // The focus has to rest somewhere else for the first picture: on PanelSaldo, or on
                // the tab bar when PanelSaldo is the one being looked at.
                Other->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
                // Three pixels are added on each side, so a frame drawn just outside the control
                // counts too. A control of 100 by 20 at (10, 10) is grabbed as 106 by 26 from (7,
                // 7).
                const QRect Around = QRect(W->mapTo(F.get(), QPoint(-3, -3)), W->size() + QSize(6, 6));
                const QImage Without = F->grab(Around).toImage();
                W->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
                const QImage With = F->grab(Around).toImage();
                // Two identical pictures mean the focus cannot be seen. Faults are gathered rather
                // than failing at once, so one run names them all.
                if (With == Without) Faults << QString(Sheet) + "/" + Name;
            }
        }
        QVERIFY2(Faults.isEmpty(), qPrintable("no sign of the focus: " + Faults.join(", ")));
    }

    void StandardMessagesOpenWhereTheUserIs()
    {
        TTestDir Dir;
        Dir.Write("StdTekster.ini", "[Hilsen]\r\nTekst=Hej\r\n[Ring]\r\nTekst=Ring\r\n[Tak]\r\nTekst=Tak\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QComboBox* Picker = Controls(F).Composer.ComboBoxStandardBeskeder;
        QAbstractItemView* List = Picker->view();
        QLabel* Label = F->findChild<QLabel*>("LabelStdBeskeder");
        Picker->setFocus(Qt::TabFocusReason);
        // Reads the list's selection, not its current index, and gives an empty string when
        // nothing is selected.
        const auto Highlighted = [&] {
            const QModelIndexList Rows = List->selectionModel()->selectedIndexes();
            return Rows.isEmpty() ? QString() : Rows.first().data().toString();
        };
        // Nothing picked yet: Alt+Down opens the list with nothing
        // highlighted, and the first Down reaches the first entry.
        QTest::keyClick(Picker, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(List->isVisible());
        QCOMPARE(Highlighted(), QString());
        QTest::keyClick(List, Qt::Key_Down);
        QCOMPARE(Highlighted(), QString("Hilsen"));
        QTest::keyClick(List, Qt::Key_Return);
        QTRY_VERIFY(!List->isVisible());
        QVERIFY(Controls(F).Composer.MemoBeskedTekst->toPlainText().startsWith("Hej"));
        // Read again with the chosen name.
        QCOMPARE(QAccessible::queryAccessibleInterface(Label)->text(QAccessible::Name), QString("Standard beskeder, Hilsen"));
        // The choice is added to the accessible name alone; the text on screen stays the same.
        QCOMPARE(Label->text(), QString("Standard beskeder"));
        // Opened again, the chosen entry is highlighted and Down goes on from it.
        QTest::keyClick(Picker, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(List->isVisible());
        QCOMPARE(Highlighted(), QString("Hilsen"));
        QTest::keyClick(List, Qt::Key_Down);
        // Had the list forgotten the choice, Down would have reached "Hilsen" again instead of the
        // entry after it.
        QCOMPARE(Highlighted(), QString("Ring"));
        QTest::keyClick(List, Qt::Key_Return);
        QTRY_VERIFY(!List->isVisible());
        QCOMPARE(QAccessible::queryAccessibleInterface(Label)->text(QAccessible::Name), QString("Standard beskeder, Ring"));
    }

    void WholeJobByKeyboard()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        // Set before the window exists, so the first balance it fetches is already this one.
        Op.Control(R"({"balance": "100.5"})");
        TTestDir Dir;
        // The number and password hash come from the fake operator itself, so the stored account
        // is one it knows.
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=" + QByteArray(ClientVersion) + "\r\nMobilnummer=" + QByteArray(TFakeOperator::Mobile)
                                          + "\r\nAdgangskode=" + TFakeOperator::PasswordMd5() + "\r\n");
        Dir.Write("Personer.txt", Persons);
        // The text is stored between two \xA4 bytes, which must not reach the message field. A hex
        // escape takes in every hex digit after it, so the character following \xA4 must not be
        // 0-9 or A-F; here it is H and a carriage return.
        Dir.Write("StdTekster.ini", "[Hilsen]\r\nTekst=\xA4Hej fra os\xA4\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P, Op.Endpoint());
        F->ApplicationEventsActivate();
        // Waits for both the logon and a price.
        QTRY_VERIFY_WITH_TIMEOUT(F->Account().LogonState() == lsLoggedOn && F->Account().DomesticPrice() > 0, 60000);
        QAccessibleInterface* Saldo = QAccessible::queryAccessibleInterface(Controls(F).Shell.PanelSaldo);
        QTRY_COMPARE_WITH_TIMEOUT(Saldo->text(QAccessible::Name), QString("Saldo kr. 100.50"), 60000);

        // The tree has the focus at start, its frame on the first group:
        // Space ticks that one at once, and again unticks it. Typing finds
        // the other group, Space ticks it.
        Controls(F).AddressBook.TreeViewPersoner->setFocus(Qt::ActiveWindowFocusReason);
        QCOMPARE(Focused(), QString("TreeViewPersoner"));
        // Home moves to the first group, Arbejde, whose one member is Ole.
        Press(Qt::Key_Home);
        Press(Qt::Key_Space);
        QCOMPARE(F->AddressBook().RecipientEntries(), QList<AnsiString>{"+4512345678 > Ole Olsen"});
        Press(Qt::Key_Space);
        QCOMPARE(F->AddressBook().CountTickedNodes(), 0);
        Type("Familie");
        Press(Qt::Key_Space);
        QCOMPARE(F->AddressBook().RecipientEntries().size(), 2);
        // The recipients can be read, two stops on, with how many they are.
        Press(Qt::Key_Tab);
        // The first Tab stopped at ComboBoxFraNummer, the second reaches the recipients.
        Press(Qt::Key_Tab);
        QCOMPARE(Focused(), QString("ListBoxTilNummer"));
        QAccessibleInterface* List = QAccessible::queryAccessibleInterface(Controls(F).Composer.ListBoxTilNummer);
        QCOMPARE(List->text(QAccessible::Name), QString("Til nummer, 2 modtagere"));
        // An extra number, the next stop.
        Press(Qt::Key_Tab);
        QCOMPARE(Focused(), QString("EditEkstraNumre"));
        Type("11223344");
        // A complete typed number counts as a recipient: two from Familie and this one make three.
        QCOMPARE(F->AddressBook().RecipientEntries().size(), 3);
        QCOMPARE(List->text(QAccessible::Name), QString("Til nummer, 3 modtagere"));
        // The standard message, picked with the arrow key.
        Press(Qt::Key_Tab);
        Press(Qt::Key_Tab);
        // Only two Tabs from the extra number, past CheckSendSenere: the box is unticked here, so
        // the date and time are disabled and skipped.
        QCOMPARE(Focused(), QString("ComboBoxStandardBeskeder"));
        // On the closed picker, Down chooses the first entry straight away, with no list opened.
        Press(Qt::Key_Down);
        QCOMPARE(Controls(F).Composer.MemoBeskedTekst->toPlainText(), QString("Hej fra os"));
        // Written on at its end, on a line of its own.
        Press(Qt::Key_Tab);
        QCOMPARE(Focused(), QString("MemoBeskedTekst"));
        // Without Ctrl+End the new line would go wherever the cursor was left when the standard
        // text was put in.
        Press(Qt::Key_End, Qt::ControlModifier);
        Press(Qt::Key_Return);
        Type("i dag");
        // Three recipients with one short text each.
        QCOMPARE(Controls(F).Composer.LabelxBeskeder->text(), QString("3 beskeder"));
        // Sent by its access key.
        Op.Control(R"({"clear_requests": true})");
        Press(Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(Dir.Read("Log.txt").contains("SMS afsendt"), 60000);
        // The line break typed with Return is stored as CR LF.
        QVERIFY(Dir.Read("SendteSMS.txt").contains("Hej fra os\r\ni dag"));
        // The balance: the next stop after the field menu (the emptied
        // message leaves the send button disabled), read, and asked for again.
        QCOMPARE(Focused(), QString("MemoBeskedTekst"));
        QVERIFY(!Controls(F).Composer.BtnSendSMS->isEnabled());
        Press(Qt::Key_Tab);
        QCOMPARE(Focused(), QString("BtnIndsaetFelt"));
        Press(Qt::Key_Tab);
        QCOMPARE(Focused(), QString("PanelSaldo"));
        // Only the start is compared, as the amount after sending is not fixed by this test.
        QVERIFY(Saldo->text(QAccessible::Name).startsWith("Saldo kr. "));
        // Forgets the requests received so far, so the GetBalance found below can only have come
        // after this point and not from the logon.
        Op.Control(R"({"clear_requests": true})");
        Press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(Op.Requests().join().contains("<GetBalance "), 60000);
    }
};

// Defines main with an application object and runs the private slots as tests. The .moc include is
// needed because the Q_OBJECT class is declared in a .cpp file, and it must come after the class.
QTEST_MAIN(TstKeyboardWindow)
#include "tst_keyboard_window.moc"
