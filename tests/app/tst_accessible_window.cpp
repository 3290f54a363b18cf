// What a screen reader meets in the real window (offscreen) and its two
// dialogs, read through Qt's accessibility interfaces as assistive
// technology reads them: every control the user can reach has a name, no
// two controls of one page share an access key, and the log views hand out
// their text around the caret and on screen without reading the whole log.
#include "addressbook/ImportFraCSVUnit.h"
#include "addressbook/OpretRetPersonUnit.h"
#include "logs/LogFile.h"
#include "logs/LogLines.h"
#include "logs/LogViewAccessible.h"
#include "messages/ComposerPage.h"
#include "service/Account.h"
#include "settings/Settings.h"
#include "support/AccountAnswers.h"
#include "support/DeadEndpoint.h"
#include "support/MainWindow.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QKeySequence>
#include <QMenu>
#include <QTabBar>
#include <QTreeView>
#include <QtTest>

// Qt hands accessibility events on only while a reader listens, which on
// the test platform none does: the test switches the listening on through
// the platform's accessibility, as Qt's own tests do.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {
const QDateTime Now(QDate(2026, 12, 15), QTime(10, 0, 0));

// One accessibility event as a reader receives it: what, about which
// object (the control's name, or the announcer's), with which role and
// name at that moment.
struct TToldEvent {
    QAccessible::Event Type;
    QString Object;
    QAccessible::Role Role;
    QString Name;
    bool CheckedChanged = false;
    bool Checked = false;
};

// Every accessibility event from its making to its end, with Qt listening
// as it does for a screen reader.
class TEventLog {
public:
    TEventLog()
    {
        Instance = this;
        QGuiApplicationPrivate::platform_integration->accessibility()->setActive(true);
        QAccessible::installUpdateHandler(&TEventLog::Record);
    }
    ~TEventLog()
    {
        QAccessible::installUpdateHandler(nullptr);
        QGuiApplicationPrivate::platform_integration->accessibility()->setActive(false);
        Instance = nullptr;
    }
    QList<TToldEvent> Events;
    void Clear() { Events.clear(); }
    // What the announcer was shown with: what a reader speaks.
    QStringList Announced() const
    {
        QStringList Out;
        for (const TToldEvent& E : Events)
            if (E.Type == QAccessible::ObjectShow && E.Role == QAccessible::Notification) Out << E.Name;
        return Out;
    }

private:
    static inline TEventLog* Instance = nullptr;
    static void Record(QAccessibleEvent* Event)
    {
        QAccessibleInterface* I = Event->accessibleInterface();
        if (!Instance || !I) return;
        TToldEvent E{Event->type(), I->object() ? I->object()->objectName() : QString(), I->role(),
                     I->text(QAccessible::Name)};
        if (Event->type() == QAccessible::StateChanged) {
            E.CheckedChanged = static_cast<QAccessibleStateChangeEvent*>(Event)->changedStates().checked;
            E.Checked = I->state().checked;
        }
        Instance->Events << E;
    }
};

const QByteArray Persons = "Nummer;Fornavn;Efternavn;Gruppe\r\n"
                           "87654321;Poul;Andersen;Familie\r\n"
                           "12345678;Hans;Petersen;Familie\r\n"
                           "+4512345678;Ole;Olsen;Arbejde\r\n";

QByteArray NumberedLines(int Count)
{
    QByteArray Out;
    for (int N = 0; N < Count; ++N) Out += "line " + QByteArray::number(N) + "\r\n";
    return Out;
}

// The interface and all below it, depth first.
void Walk(QAccessibleInterface* I, QList<QAccessibleInterface*>& Out, int Depth = 0)
{
    if (!I || !I->isValid() || Depth > 30) return;
    Out << I;
    for (int C = 0; C < I->childCount(); ++C) Walk(I->child(C), Out, Depth + 1);
}

QString Describe(QAccessibleInterface* I)
{
    QString Where;
    for (QAccessibleInterface* P = I; P && Where.isEmpty(); P = P->parent())
        if (P->object() && !P->object()->objectName().isEmpty()) Where = P->object()->objectName();
    return QString("%1 (role 0x%2, %3)")
        .arg(Where, QString::number(I->role(), 16), I->object() ? I->object()->metaObject()->className() : "item");
}

// Every control of Root that the keyboard can reach and a listener cannot
// tell: focusable, shown, and without a name.
QStringList Nameless(QWidget* Root)
{
    QList<QAccessibleInterface*> All;
    Walk(QAccessible::queryAccessibleInterface(Root), All);
    QStringList Faults;
    for (QAccessibleInterface* I : All) {
        const QAccessible::State S = I->state();
        if (S.focusable && !S.invisible && I->text(QAccessible::Name).trimmed().isEmpty()) Faults << Describe(I);
    }
    return Faults;
}

// The access keys of the controls shown in Root: a button's or a check
// box's underlined letter, a label's that leads to its field, a group
// box's; and the same for the items of a menu.
QMultiMap<QString, QString> AccessKeys(QWidget* Root)
{
    QMultiMap<QString, QString> Keys;
    const auto Add = [&](const QString& Text, const QString& Who) {
        const QKeySequence Key = QKeySequence::mnemonic(Text);
        if (!Key.isEmpty()) Keys.insert(Key.toString(), Who);
    };
    QList<QWidget*> Widgets = Root->findChildren<QWidget*>();
    Widgets.prepend(Root);
    for (QWidget* W : Widgets) {
        if (!W->isVisibleTo(Root->window())) continue;
        if (auto* B = qobject_cast<QAbstractButton*>(W)) Add(B->text(), W->objectName());
        else if (auto* L = qobject_cast<QLabel*>(W); L && L->buddy()) Add(L->text(), W->objectName());
        else if (auto* G = qobject_cast<QGroupBox*>(W)) Add(G->title(), W->objectName());
    }
    if (auto* Menu = qobject_cast<QMenu*>(Root))
        for (QAction* A : Menu->actions()) Add(A->text(), A->objectName());
    return Keys;
}

QStringList Twice(const QMultiMap<QString, QString>& Keys)
{
    QStringList Faults;
    for (const QString& Key : Keys.uniqueKeys())
        if (Keys.count(Key) > 1) Faults << Key + ": " + QStringList(Keys.values(Key)).join(", ");
    return Faults;
}

// A log of fixed lines that makes its bytes up as they are read and counts
// them: Size bytes of "line 0000000\r\n" (14 bytes a line).
class TCountingSource : public TLogSource {
public:
    explicit TCountingSource(qint64 Size) : FSize(Size / 14 * 14) {}
    TChange Sync() override { return Unchanged; }
    qint64 Begin() const override { return 0; }
    qint64 End() const override { return FSize; }
    qint64 Read(qint64 Pos, char* Buffer, qint64 Size) override
    {
        const qint64 N = std::clamp<qint64>(FSize - Pos, 0, Size);
        for (qint64 I = 0; I < N; ++I) {
            const qint64 At = Pos + I, Line = At / 14, Column = At % 14;
            const QByteArray Text = "line " + QByteArray::number(Line).rightJustified(7, '0') + "\r\n";
            Buffer[I] = Text[Column];
        }
        FRead += N;
        return N;
    }
    void HideAll() override {}
    qint64 BytesRead() const { return FRead; }

private:
    qint64 FSize;
    qint64 FRead = 0;
};

QAccessibleTextInterface* TextOf(QWidget* W)
{
    QAccessibleInterface* I = QAccessible::queryAccessibleInterface(W);
    return I ? I->textInterface() : nullptr;
}

QString LineAt(QAccessibleTextInterface* T, int Offset)
{
    int Start = 0, End = 0;
    return T->textAtOffset(Offset, QAccessible::LineBoundary, &Start, &End);
}
}

class TstAccessibleWindow : public QObject {
    Q_OBJECT

    TTestDir FDir;
    TScriptedPrompter FPrompter;
    std::unique_ptr<TMainForm> FWindow;

    TMainForm& Window() { return *FWindow; }

private slots:
    void initTestCase()
    {
        FDir.Write("Personer.txt", Persons);
        FDir.Write("Log.txt", NumberedLines(200));
        FDir.Write("SendteSMS.txt", "15-12-2026 10:00:00 \r\nFra nummer: 20202020\r\nSendt til: \"87654321\"\r\nHej\r\n"
                                    "----------\r\n");
        FDir.Write("StdTekster.ini", "[Hilsen]\r\nTekst=Hej\r\n");
        FDir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=" + QByteArray(ClientVersion) + "\r\n");
        FWindow = ShownWindow(FDir, FPrompter, DeadEndpoint(), Now);
        QVERIFY(QTest::qWaitForWindowExposed(&Window()));
        Window().ApplicationEventsActivate();
        Window().DebugLog().Add("<GetBalance/>", true);
        // Some recipients, so that the recipient list has rows to read.
        Window().AddressBook().ToggleNodeCheck(Window().AddressBook().FindGroup("Familie"));
    }
    void cleanupTestCase() { FWindow.reset(); }

    void EveryControlHasAName_data()
    {
        QTest::addColumn<QString>("Sheet");
        for (const char* Sheet : {"TabSheetSMS", "TabSheetStdBeskeder", "TabSheetSendteBeskeder", "TabSheetSetup",
                                  "TabSheetLog", "TabSheetOm", "TabSheet1"})
            QTest::newRow(Sheet) << QString(Sheet);
    }
    void EveryControlHasAName()
    {
        QFETCH(QString, Sheet);
        Controls(Window()).Shell.PageControl1->setCurrentWidget(Window().findChild<QWidget*>(Sheet));
        QApplication::processEvents();
        // The whole window as a screen reader walks it with this sheet in front:
        // the status line, the balance, the tabs and the sheet's controls.
        const QStringList Faults = Nameless(&Window());
        QVERIFY2(Faults.isEmpty(), qPrintable("without a name: " + Faults.join("; ")));
    }

    void NamesSayWhatTheControlIs_data()
    {
        QTest::addColumn<QString>("Control");
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Description");
        const auto Row = [](const char* Control, const char* Name, const char* Description = "") {
            QTest::newRow(Control) << QString(Control) << QString::fromUtf8(Name) << QString::fromUtf8(Description);
        };
        // Named by the label beside them.
        Row("ComboBoxFraNummer", "Fra nummer");
        Row("ComboBoxStandardBeskeder", "Standard beskeder");
        Row("MemoBeskedTekst", "Besked tekst");
        Row("EditStdBeskrivelse", "Beskrivelse");
        Row("MemoStdBeskrivelse", "Tekst");
        Row("EditMobilnummer", "Mobilnummer");
        Row("EditAdgangskode", "Adgangskode");
        Row("SpinHentSaldo", "Hent saldo for hver antal minutter");
        // Named in the program's words where no label says it.
        Row("TreeViewPersoner", "Adressebog");
        Row("ListBoxTilNummer", "Til nummer, 2 modtagere", "Træk og slip her til");
        Row("EditEkstraNumre", "Ekstra numre", "numre adskilt med komma");
        Row("SenereDate", "Send besked senere, dato");
        Row("SenereTime", "Send besked senere, klokkeslæt");
        Row("SpinBekraeftAfsendelse", "Bekræft afsendelse ved antal", "beskeder");
        Row("ListBoxStdBeskrivelse", "Standard beskeder");
        Row("MemoSendteBeskeder", "Afsendte beskeder", "Dobbelt klik i listen eller tryk Delete for at slette");
        Row("MemoLog", "Log", "Dobbelt klik i listen eller tryk Delete for at slette");
        Row("MemoDebugLog", "Debug log");
        // Labels that act: a button and two links, their text after a caption.
        Row("PanelSaldo", "Saldo kr. -,--");
        Row("LabelHjemmeside", "Hjemmeside: www.pelkovivozav.example");
        Row("LabelEmail", "Mail: info@pelkovivozav.example");
    }
    void NamesSayWhatTheControlIs()
    {
        QFETCH(QString, Control);
        QFETCH(QString, Name);
        QFETCH(QString, Description);
        QWidget* W = Window().findChild<QWidget*>(Control);
        QVERIFY(W);
        QAccessibleInterface* I = QAccessible::queryAccessibleInterface(W);
        QVERIFY(I);
        // Named by a label: assistive technology is told which one (a combo
        // box on this desktop reads out its current item as its name and
        // its label as "labelled by").
        const bool ByLabel = Control == "ComboBoxFraNummer" || Control == "ComboBoxStandardBeskeder"
            || Control == "MemoBeskedTekst" || Control == "EditStdBeskrivelse" || Control == "MemoStdBeskrivelse"
            || Control == "EditMobilnummer" || Control == "EditAdgangskode" || Control == "SpinHentSaldo";
        if (ByLabel) {
            QStringList Labels;
            for (const auto& [Other, Relation] : I->relations(QAccessible::Label)) Labels << Other->text(QAccessible::Name);
            QVERIFY2(Labels.contains(Name), qPrintable(Labels.join(", ")));
        }
        if (Control.startsWith("ComboBox")) {
            // Checked above.
        } else if (Control.startsWith("LabelH") || Control.startsWith("LabelE")) {
            // The addresses are the build's; the caption is the page's.
            QVERIFY2(I->text(QAccessible::Name).startsWith(Name.section(' ', 0, 0) + " "), qPrintable(I->text(QAccessible::Name)));
            QCOMPARE(I->role(), QAccessible::Link);
        } else {
            QCOMPARE(I->text(QAccessible::Name), Name);
        }
        if (!Description.isEmpty()) QCOMPARE(I->text(QAccessible::Description), Description);
        if (Control == "PanelSaldo") {
            QCOMPARE(I->role(), QAccessible::Button);
            QVERIFY(I->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        }
        QVERIFY2(W->focusPolicy() & Qt::ClickFocus || W->focusPolicy() & Qt::TabFocus, "named but out of reach");
    }

    void TicksAreReadAndTold()
    {
        TEventLog Log;
        QTreeView* Tree = Controls(Window()).AddressBook.TreeViewPersoner;
        QAccessibleInterface* TreeI = QAccessible::queryAccessibleInterface(Tree);
        const QModelIndex Group = Tree->model()->match(Tree->model()->index(0, 0), Qt::DisplayRole, "Arbejde").value(0);
        QVERIFY(Group.isValid());
        Tree->setFocus();
        Tree->setCurrentIndex(Group);
        // Each node is read with whether it is ticked, as the user moves.
        QAccessibleInterface* Cell = TreeI->focusChild();
        QVERIFY(Cell);
        QCOMPARE(Cell->text(QAccessible::Name), QString("Arbejde, fravalgt"));
        QVERIFY(Cell->state().checkable);
        QVERIFY(!Cell->state().checked);

        // Space ticks the group: the reader is told once, in the words it
        // uses for a check box; the group's row and its person's change
        // their names and their check state for every reader.
        Log.Clear();
        QTest::keyClick(Tree, Qt::Key_Space);
        QCOMPARE(Log.Announced(), QStringList{"Arbejde, tilvalgt"});
        QStringList Renamed, Checked;
        for (const TToldEvent& E : Log.Events) {
            if (E.Type == QAccessible::NameChanged && E.Role == QAccessible::TreeItem) Renamed << E.Name;
            if (E.Type == QAccessible::StateChanged && E.CheckedChanged && E.Checked) Checked << E.Name;
        }
        QCOMPARE(Renamed, (QStringList{"Arbejde, tilvalgt", "Ole Olsen - +4512345678, tilvalgt"}));
        QCOMPARE(Checked, (QStringList{"Arbejde, tilvalgt", "Ole Olsen - +4512345678, tilvalgt"}));

        // Down to the person: read ticked; Space unticks it alone, told so.
        QTest::keyClick(Tree, Qt::Key_Down);
        QCOMPARE(TreeI->focusChild()->text(QAccessible::Name), QString("Ole Olsen - +4512345678, tilvalgt"));
        Log.Clear();
        QTest::keyClick(Tree, Qt::Key_Space);
        QCOMPARE(Log.Announced(), QStringList{"Ole Olsen - +4512345678, fravalgt"});
        QCOMPARE(TreeI->focusChild()->text(QAccessible::Name), QString("Ole Olsen - +4512345678, fravalgt"));
        // Up again: the group stays ticked; untick it as it was.
        QTest::keyClick(Tree, Qt::Key_Up);
        QCOMPARE(TreeI->focusChild()->text(QAccessible::Name), QString("Arbejde, tilvalgt"));
        Log.Clear();
        QTest::keyClick(Tree, Qt::Key_Space);
        QCOMPARE(Log.Announced(), QStringList{"Arbejde, fravalgt"});
        // "Fjern alle check" tells the rows it unticks, and says nothing itself.
        Log.Clear();
        Window().AddressBook().Fjernallecheck1Click();
        QCOMPARE(Log.Announced(), QStringList{});
        QStringList Unticked;
        for (const TToldEvent& E : Log.Events)
            if (E.Type == QAccessible::StateChanged && E.CheckedChanged && !E.Checked) Unticked << E.Name;
        QVERIFY2(Unticked.contains("Familie, fravalgt") && Unticked.contains("Hans Petersen - 12345678, fravalgt"),
                 qPrintable(Unticked.join("; ")));
        Window().AddressBook().ToggleNodeCheck(Window().AddressBook().FindGroup("Familie"));
    }

    void SendOutcomesAreToldOnce()
    {
        // A window of its own: the sends write to its logs and files, which
        // the other cases read.
        TTestDir Dir;
        Dir.Write("Personer.txt", Persons);
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=" + QByteArray(ClientVersion) + "\r\n");
        TScriptedPrompter P;
        auto F = ShownWindow(Dir, P, DeadEndpoint(), Now);
        F->ApplicationEventsActivate();
        F->AddressBook().ToggleNodeCheck(F->AddressBook().FindGroup("Familie"));
        TEventLog Log;
        TComposerPage& Composer = F->Composer();
        // The answers as the account hands them on; the request's Id is
        // none the composer knows, so no text waits to go back.
        Composer.HandleSendOutcome("<SendMessageResult><ResultCode>0</ResultCode></SendMessageResult>", 0);
        QCOMPARE(Log.Announced(), QStringList{"SMS afsendt"});
        Log.Clear();
        Composer.HandleSendOutcome("<SendMessageResult><ResultCode>1</ResultCode><ErrorString>Nej</ErrorString></SendMessageResult>", 0);
        QCOMPARE(Log.Announced(), QStringList{"SMS afsendelse fejlede"});
        // A send that fails on the way: the text goes back, and the reader
        // hears that once, with where it went.
        QVERIFY(AnswerLogon(F->Account()));
        Log.Clear();
        Controls(*F).Composer.MemoBeskedTekst->setPlainText("Hej igen");
        QVERIFY(Controls(*F).Composer.BtnSendSMS->isEnabled());
        Composer.BtnSendSMSClick();
        QTRY_VERIFY_WITH_TIMEOUT(Composer.PendingSends() == 0, 60000);
        QCOMPARE(Controls(*F).Composer.MemoBeskedTekst->toPlainText(), QString("Hej igen"));
        QCOMPARE(Log.Announced().size(), 1);
        QVERIFY2(Log.Announced().first().contains("lagt tilbage"), qPrintable(Log.Announced().first()));
    }

    void LogonRetryIsTold()
    {
        TEventLog Log;
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=" + QByteArray(ClientVersion) + "\r\nMobilnummer=12345678\r\nAdgangskode="
                                      "fe01ce2a7fbac8fafaed7c982a04e229\r\n");
        TScriptedPrompter P;
        auto F = ShownWindow(Dir, P, DeadEndpoint(), Now);
        F->ApplicationEventsActivate();
        QTRY_VERIFY_WITH_TIMEOUT(F->Account().LogonRetryTimer().Enabled(), 60000);
        // Once, saying when it is tried again, and never "Tester ..." on the way.
        QCOMPARE(Log.Announced().size(), 1);
        QVERIFY2(Log.Announced().first().contains(QString::fromUtf8("prøver igen")), qPrintable(Log.Announced().first()));
    }

    void DialogsToo_data()
    {
        QTest::addColumn<QString>("Dialog");
        QTest::newRow("Opret/Ret person") << "person";
        QTest::newRow("Import fra CSV fil") << "csv";
    }
    void DialogsToo()
    {
        QFETCH(QString, Dialog);
        std::unique_ptr<QDialog> D;
        if (Dialog == "person") D = std::make_unique<TOpretRetPersonForm>(&Window());
        else D = std::make_unique<TImportFraCSVForm>(&Window());
        D->show();
        QVERIFY(QTest::qWaitForWindowExposed(D.get()));
        const QStringList Faults = Nameless(D.get());
        QVERIFY2(Faults.isEmpty(), qPrintable("without a name: " + Faults.join("; ")));
        QVERIFY2(Twice(AccessKeys(D.get())).isEmpty(), qPrintable(Twice(AccessKeys(D.get())).join("; ")));
        // Every field of the dialog has an access key of its own.
        for (QLabel* L : D->findChildren<QLabel*>())
            if (L->buddy()) QVERIFY2(!QKeySequence::mnemonic(L->text()).isEmpty(), qPrintable(L->text()));
        if (Dialog == "csv") {
            // The browse button is read as what it does, and the file name
            // field tells what the file must hold.
            QAccessibleInterface* Browse = QAccessible::queryAccessibleInterface(D->findChild<QWidget*>("SpeedButton1"));
            QCOMPARE(Browse->text(QAccessible::Name), QString::fromUtf8("Vælg fil"));
            QAccessibleInterface* File = QAccessible::queryAccessibleInterface(D->findChild<QWidget*>("EditFilnavn"));
            QCOMPARE(File->text(QAccessible::Name), QString("Filnavn"));
            QVERIFY(File->text(QAccessible::Description).contains("Fornavn;Efternavn;Adresse;By;Nummer"));
        }
    }

    void NoAccessKeyTwiceOnAPage_data()
    {
        QTest::addColumn<QString>("Sheet");
        for (const char* Sheet : {"TabSheetSMS", "TabSheetStdBeskeder", "TabSheetSendteBeskeder", "TabSheetSetup",
                                  "TabSheetLog", "TabSheetOm", "TabSheet1"})
            QTest::newRow(Sheet) << QString(Sheet);
        QTest::newRow("PopupMenuPersoner") << "PopupMenuPersoner";
    }
    void NoAccessKeyTwiceOnAPage()
    {
        QFETCH(QString, Sheet);
        QMultiMap<QString, QString> Keys;
        if (Sheet == "PopupMenuPersoner") {
            Keys = AccessKeys(Window().AddressBook().PopupMenuPersoner());
            // Every command of the menu has one.
            QCOMPARE(Keys.size(), 9);
        } else {
            Controls(Window()).Shell.PageControl1->setCurrentWidget(Window().findChild<QWidget*>(Sheet));
            QApplication::processEvents();
            // What shows with the sheet: the sheet's controls and the rest of the window.
            Keys = AccessKeys(&Window());
        }
        const QStringList Faults = Twice(Keys);
        QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join("; ")));
    }

    void LogViewsReadAsText_data()
    {
        QTest::addColumn<QString>("View");
        QTest::newRow("Log") << "MemoLog";
        QTest::newRow("Afsendte beskeder") << "MemoSendteBeskeder";
        QTest::newRow("Debug log") << "MemoDebugLog";
    }
    void LogViewsReadAsText()
    {
        QFETCH(QString, View);
        auto* Log = Window().findChild<TLogView*>(View);
        QVERIFY(Log);
        Controls(Window()).Shell.PageControl1->setCurrentWidget(Log->parentWidget()->parentWidget());
        QApplication::processEvents();
        Log->setFocus();
        QAccessibleInterface* I = QAccessible::queryAccessibleInterface(Log);
        QCOMPARE(I->role(), QAccessible::EditableText);
        QVERIFY(I->state().readOnly);
        QVERIFY(I->state().multiLine);
        QAccessibleTextInterface* T = I->textInterface();
        QVERIFY(T);
        QVERIFY(T->characterCount() > 0);
        // The caret is on a line on screen, and that line is read at it.
        const QStringList Shown = Log->VisibleLines();
        QVERIFY(!Shown.isEmpty());
        QStringList Trimmed;
        for (const QString& L : Shown) Trimmed << L.trimmed();
        QVERIFY2(Trimmed.contains(LineAt(T, T->cursorPosition()).trimmed()), qPrintable(LineAt(T, T->cursorPosition())));
        QVERIFY(!T->characterRect(T->cursorPosition()).isEmpty());
        // Every row on screen reads, through the place a finger or mouse points at.
        const int Height = Log->fontMetrics().lineSpacing();
        for (int Row = 0; Row < Shown.size() && (Row + 1) * Height < Log->viewport()->height(); ++Row) {
            const QPoint At = Log->viewport()->mapToGlobal(QPoint(6, 2 + Row * Height + Height / 2));
            const int Offset = T->offsetAtPoint(At);
            QVERIFY2(Offset >= 0, qPrintable(QString::number(Row)));
            QCOMPARE(LineAt(T, Offset).trimmed(), Trimmed[Row]);
        }
    }

    void CaretKeysMoveWhatIsRead()
    {
        TTestDir Dir;
        Dir.Write("Log.txt", NumberedLines(100));
        TLogView View;
        View.resize(300, 12 * View.fontMetrics().lineSpacing() + 30);
        View.SetSource(std::make_unique<TLogFile>(Dir.File("Log.txt")));
        View.show();
        QVERIFY(QTest::qWaitForWindowExposed(&View));
        View.setFocus();
        QAccessibleTextInterface* T = TextOf(&View);
        QVERIFY(T);
        const auto Line = [&] { return LineAt(T, T->cursorPosition()); };
        const auto Column = [&] {
            int Start = 0, End = 0;
            T->textAtOffset(T->cursorPosition(), QAccessible::LineBoundary, &Start, &End);
            return T->cursorPosition() - Start;
        };
        const auto Char = [&] {
            int Start = 0, End = 0;
            return T->textAtOffset(T->cursorPosition(), QAccessible::CharBoundary, &Start, &End);
        };
        // Opened at the newest line, the caret meets the user there.
        QCOMPARE(Line(), QString("line 99\r\n"));
        QTest::keyClick(&View, Qt::Key_Up);
        QCOMPARE(Line(), QString("line 98\r\n"));
        QTest::keyClick(&View, Qt::Key_End);
        QCOMPARE(Column(), 7);
        QCOMPARE(Char(), QString("\r\n")); // a CR LF is one line end
        QTest::keyClick(&View, Qt::Key_Right);
        QCOMPARE(Line(), QString("line 99\r\n"));
        QCOMPARE(Column(), 0);
        QTest::keyClick(&View, Qt::Key_Left);
        QCOMPARE(Line(), QString("line 98\r\n"));
        QCOMPARE(Column(), 7);
        QTest::keyClick(&View, Qt::Key_Home);
        QCOMPARE(Column(), 0);
        QTest::keyClick(&View, Qt::Key_Right);
        QCOMPARE(Char(), QString("i"));
        int Start = 0, End = 0;
        QCOMPARE(T->textAtOffset(T->cursorPosition(), QAccessible::WordBoundary, &Start, &End), QString("line"));
        QTest::keyClick(&View, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(Line(), QString("line 0\r\n"));
        QCOMPARE(T->cursorPosition(), 0);
        QCOMPARE(View.VisibleLines().first(), QString("line 0"));
        QTest::keyClick(&View, Qt::Key_Down);
        QCOMPARE(Line(), QString("line 1\r\n"));
        QTest::keyClick(&View, Qt::Key_PageDown);
        const int Page = Line().mid(5).trimmed().toInt();
        QVERIFY2(Page > 5, qPrintable(Line()));
        QTest::keyClick(&View, Qt::Key_PageUp);
        QCOMPARE(Line(), QString("line 1\r\n"));
        // The caret stays in sight as far as the keys take it.
        for (int I = 0; I < 30; ++I) QTest::keyClick(&View, Qt::Key_Down);
        QCOMPARE(Line(), QString("line 31\r\n"));
        QVERIFY(View.VisibleLines().contains("line 31"));
        QVERIFY(!T->characterRect(T->cursorPosition()).isEmpty());
        QTest::keyClick(&View, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(Line(), QString("line 99\r\n"));
        QCOMPARE(Column(), 7);
        // Shift selects on the way, and the selection is read as such.
        for (int I = 0; I < 3; ++I) QTest::keyClick(&View, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(T->selectionCount(), 1);
        T->selection(0, &Start, &End);
        QCOMPARE(T->text(Start, End), QString(" 99"));
        QCOMPARE(View.SelectedText(), QString(" 99"));
        // Assistive technology moves the caret too, and the view follows it.
        T->setCursorPosition(0);
        QCOMPARE(View.VisibleLines().first(), QString("line 0"));
        QCOMPARE(T->selectionCount(), 0);
    }

    void HugeLogIsReadWhereAsked()
    {
        // A hundred megabytes of log: a screen reader's questions about the
        // screen, the caret and the whole text read a few blocks of it.
        auto Owned = std::make_unique<TCountingSource>(100LL * 1024 * 1024);
        TCountingSource* Source = Owned.get();
        TLogView View;
        View.resize(400, 300);
        View.SetSource(std::move(Owned));
        View.show();
        QVERIFY(QTest::qWaitForWindowExposed(&View));
        View.setFocus();
        QAccessibleInterface* I = QAccessible::queryAccessibleInterface(&View);
        QAccessibleTextInterface* T = I->textInterface();
        const int Count = T->characterCount();
        QCOMPARE(qint64(Count), Source->End());
        QCOMPARE(LineAt(T, T->cursorPosition()), QString("line %1\r\n").arg(Count / 14 - 1, 7, 10, QChar('0')));
        QCOMPARE(T->text(0, Count).size(), LogViewAccessible::MostRead);
        int Start = 0, End = 0;
        QCOMPARE(T->textAtOffset(0, QAccessible::NoBoundary, &Start, &End).size(), LogViewAccessible::MostRead);
        QCOMPARE(T->textAtOffset(Count / 2, QAccessible::LineBoundary, &Start, &End).left(5), QString("line "));
        QCOMPARE(T->textBeforeOffset(Count, QAccessible::LineBoundary, &Start, &End).size(), 14);
        QCOMPARE(T->textAfterOffset(0, QAccessible::WordBoundary, &Start, &End), QString(" "));
        QVERIFY(!T->characterRect(T->cursorPosition()).isEmpty());
        T->offsetAtPoint(View.viewport()->mapToGlobal(QPoint(10, 10)));
        QTest::keyClick(&View, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&View, Qt::Key_PageDown);
        QTest::keyClick(&View, Qt::Key_End, Qt::ControlModifier);
        QVERIFY2(Source->BytesRead() < 4 * 1024 * 1024, qPrintable(QString::number(Source->BytesRead())));
    }
};

QTEST_MAIN(TstAccessibleWindow)
#include "tst_accessible_window.moc"
