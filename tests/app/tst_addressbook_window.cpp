// The address book in the real window (offscreen): the tree, ticking by
// mouse, keyboard and drag and drop, the recipient list, the editing
// commands and the imports.
#include "addressbook/ImportFraCSVUnit.h"
#include "addressbook/OpretRetPersonUnit.h"
#include "addressbook/PersonTreeModel.h"
#include "support/MainWindow.h"
#include "desktop/DesktopIntegration.h"
#include "platform/Failure.h"
#include "settings/Settings.h"
#include "support/DeadEndpoint.h"
#include "support/FakeOperator.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QtTest>

namespace {
// One fixed clock for the windows that Make opens, so that they start at the same moment whatever
// the day of the run.
const QDateTime Now(QDate(2026, 12, 15), QTime(10, 0, 0));

// The heading with the CRLF line end that a save produces; whole-file comparisons below rely on it
// byte for byte. It has to be defined before Fixture, whose initial value is built from it.
const QByteArray Header = "Nummer;Fornavn;Efternavn;Gruppe\r\n";
// Four persons out of sorted order, with two special cases: 12345678 and +4512345678 are one
// subscriber written without and with the country code, so they make one recipient, and 12345 is
// too short to become one.
const QByteArray Fixture = Header
    + "87654321;Poul;Andersen;Familie\r\n"
      "12345678;Hans;Petersen;Familie\r\n"
      "+4512345678;Ole;Olsen;Arbejde\r\n"
      "12345;Kort;Nummer;Arbejde\r\n";

QStringList Rows(const QAbstractItemModel* Model)
{
    QStringList R;
    for (int I = 0; I < Model->rowCount(); ++I) R << Model->index(I, 0).data().toString();
    return R;
}

// Finds where to click for the tick box by asking the style, with an option like the one used for
// drawing the row. The answer is in viewport coordinates, as visualRect gives them, so it goes
// straight to a click on the viewport. The row must be laid out and visible, since a hidden one
// has an empty rectangle.
QPoint CheckBoxCentre(QTreeView* View, const QModelIndex& Index)
{
    QStyleOptionViewItem Opt;
    Opt.initFrom(View);
    Opt.rect = View->visualRect(Index);
    Opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    Opt.text = Index.data().toString();
    return View->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &Opt, View).center();
}

// A dialog runner that fills the person dialog and confirms it.
auto FillPerson(const QString& Group, const QString& First, const QString& Last, const QString& Number,
                QString* SeenGroup = nullptr, QStringList* SeenGroups = nullptr)
{
    // The lambda copies its arguments, so temporary strings are fine, but the two Seen pointers
    // must still point to live objects when the dialog runs. It returns Accepted itself, without
    // pressing a button of the form.
    return [=](QDialog& D) {
        // A cast to a reference throws std::bad_cast if the command opened some other dialog, so a
        // wrong dialog cannot pass unnoticed.
        auto& Form = dynamic_cast<TOpretRetPersonForm&>(D);
        auto* EditGruppe = Form.findChild<QComboBox*>("EditGruppe");
        if (SeenGroup) *SeenGroup = EditGruppe->currentText();
        if (SeenGroups)
            for (int I = 0; I < EditGruppe->count(); ++I) *SeenGroups << EditGruppe->itemText(I);
        EditGruppe->setEditText(Group);
        Form.findChild<QLineEdit*>("EditFornavn")->setText(First);
        Form.findChild<QLineEdit*>("EditEfternavn")->setText(Last);
        Form.findChild<QLineEdit*>("EditNummer")->setText(Number);
        return int(QDialog::Accepted);
    };
}
}

// Drives the address book by events and by direct calls of its menu handlers, and checks the tree,
// the recipient list and Personer.txt afterwards. Apart from the Enter test, each test opens its
// own window with Make over its own directory. Dir and the prompter are declared before the
// window, so they are destroyed after it. Questions and dialogs are met by prepared answers and
// the dialog runner, and the boxes shown can be read back from P.Shown.
class TstAddressBookWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> Make(const TTestDir& Dir, TScriptedPrompter& P, const TEndpoint& E = DeadEndpoint())
    {
        auto F = ShownWindow(Dir, P, E, Now);
        return F;
    }

    QModelIndex Index(TMainForm& F, const QString& Caption)
    {
        // The search begins at the first top-level row and goes down into the groups because of
        // MatchRecursive; it stops at the first hit. The caption must be complete, number included
        // for a person. With no hit, value(0) gives an invalid index, which the tests use as proof
        // that a node is gone. Look an index up again after an edit instead of keeping it, as the
        // model may have changed under it.
        const QModelIndexList Found = Controls(F).AddressBook.TreeViewPersoner->model()->match(
            Controls(F).AddressBook.TreeViewPersoner->model()->index(0, 0), Qt::DisplayRole, Caption, 1,
            Qt::MatchExactly | Qt::MatchRecursive);
        return Found.value(0);
    }

    TTreeNode* Node(TMainForm& F, const QModelIndex& I)
    {
        // The cast is unchecked, so it holds only while the view shows the TPersonTreeModel
        // itself, with no proxy model between them.
        return static_cast<TPersonTreeModel*>(Controls(F).AddressBook.TreeViewPersoner->model())->Node(I);
    }

private slots:
    void LoadsSortedWithBoldGroups()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Fixture);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        // Groups and the persons within them come out sorted although Fixture starts with Familie
        // and lists Poul before Hans. Tree indents a person by two blanks under its group.
        QCOMPARE(Tree(Controls(F).AddressBook.TreeViewPersoner),
                 (QStringList{"Arbejde", "  Kort Nummer - 12345", "  Ole Olsen - +4512345678", "Familie",
                              "  Hans Petersen - 12345678", "  Poul Andersen - 87654321"}));
        const QModelIndex Group = Index(*F, "Familie");
        QVERIFY(Group.data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!Index(*F, "Hans Petersen - 12345678").data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(Controls(F).AddressBook.TreeViewPersoner->isExpanded(Group));
        // Loading ticks nothing and builds no recipients.
        QCOMPARE(Group.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(Controls(F).Composer.ListBoxTilNummer->model()->rowCount(), 0);
        QVERIFY(P.Shown.isEmpty());
    }

    void UnreadableFileIsReportedAndStartUpGoesOn()
    {
        TTestDir Dir;
        // A directory with the file's name exists but cannot be read as a file, so the load fails
        // without a change of permissions.
        QDir(Dir.Path()).mkdir("Personer.txt");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QCOMPARE(P.Texts("Error").size(), 1);
        QVERIFY2(P.Texts("Error").first().contains(Dir.File("Personer.txt")), qPrintable(P.Texts("Error").first()));
        QCOMPARE(F->AddressBook().AddressBook().GroupCount(), 0);
        // The steps after it still ran: the figures were set.
        QCOMPARE(Controls(F).Composer.LabelxTegn->text(), QString("0 tegn"));
    }

    void TickingByMouseKeyboardAndDrop()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Fixture);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QTreeView* View = Controls(F).AddressBook.TreeViewPersoner;
        const QAbstractItemModel* List = Controls(F).Composer.ListBoxTilNummer->model();

        // From the keyboard alone: the tree gets the focus with nothing
        // selected, and the view makes the first group current, which the
        // focus frame marks. Space ticks that group (and its persons) and
        // selects it; again unticks it; the arrows move the selection with
        // them.
        QFocusEvent In(QEvent::FocusIn, Qt::TabFocusReason);
        // Sent straight to the view, the event runs its focus handling whether or not the
        // offscreen window is active.
        QCoreApplication::sendEvent(View, &In);
        QCOMPARE(F->AddressBook().SelectedNode(), nullptr);
        QTest::keyClick(View, Qt::Key_Space);
        QCOMPARE(F->AddressBook().SelectedNode(), F->AddressBook().FindGroup("Arbejde"));
        // Three ticks for one recipient: the group itself, Ole and Kort, whose number 12345 is too
        // short for the list.
        QCOMPARE(F->AddressBook().CountTickedNodes(), 3);
        QCOMPARE(Rows(List), QStringList{"+4512345678 > Ole Olsen"});
        QTest::keyClick(View, Qt::Key_Space);
        QCOMPARE(F->AddressBook().CountTickedNodes(), 0);
        // A click on empty space leaves no node selected and none framed:
        // Space ticks nothing unseen. Down frames and selects the first
        // group again, and Space ticks it.
        QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, QPoint(20, View->viewport()->height() - 5));
        QCOMPARE(F->AddressBook().SelectedNode(), nullptr);
        QVERIFY(!View->currentIndex().isValid());
        QTest::keyClick(View, Qt::Key_Space);
        QCOMPARE(F->AddressBook().CountTickedNodes(), 0);
        QCOMPARE(F->AddressBook().SelectedNode(), nullptr);
        QTest::keyClick(View, Qt::Key_Down);
        QCOMPARE(F->AddressBook().SelectedNode(), F->AddressBook().FindGroup("Arbejde"));
        QTest::keyClick(View, Qt::Key_Space);
        QCOMPARE(F->AddressBook().CountTickedNodes(), 3);
        // Unticks Arbejde and both persons again. The group is expanded, so Down then goes to its
        // first person, Kort, and the next Down to Ole, each ticked alone.
        QTest::keyClick(View, Qt::Key_Space);
        QTest::keyClick(View, Qt::Key_Down);
        QTest::keyClick(View, Qt::Key_Space);
        QCOMPARE(Rows(List), QStringList{});
        QCOMPARE(F->AddressBook().CountTickedNodes(), 1); // the short number: ticked, not listed
        QTest::keyClick(View, Qt::Key_Down);
        QTest::keyClick(View, Qt::Key_Space);
        QCOMPARE(Rows(List), QStringList{"+4512345678 > Ole Olsen"});
        F->AddressBook().Fjernallecheck1Click();

        // A click on the caption only selects.
        const QModelIndex Hans = Index(*F, "Hans Petersen - 12345678");
        QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, View->visualRect(Hans).center() + QPoint(20, 0));
        QCOMPARE(View->currentIndex(), Hans);
        QCOMPARE(List->rowCount(), 0);
        // A click on the check box ticks.
        QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, CheckBoxCentre(View, Hans));
        QCOMPARE(Rows(List), QStringList{"12345678 > Hans Petersen"});
        QCOMPARE(F->Composer().DomesticCount(), 1);

        // Space on the selected group ticks it and all its persons; the key
        // goes no further.
        View->setFocus();
        View->setCurrentIndex(Index(*F, "Arbejde"));
        QTest::keyClick(View, Qt::Key_Space);
        // Ole's number is Hans's with the country code: listed once, the
        // first in tree order; the short number is neither listed nor counted.
        QCOMPARE(Rows(List), QStringList{"+4512345678 > Ole Olsen"});
        QCOMPARE(F->Composer().DomesticCount(), 1);
        QCOMPARE(F->Composer().ForeignCount(), 0);
        // Hans from the click before, then Arbejde, Kort and Ole: four ticked nodes, while the
        // counts above give one recipient.
        QCOMPARE(F->AddressBook().CountTickedNodes(), 4);
        QCOMPARE(Controls(F).Composer.LabelxBeskeder->text(), QString("1 besked"));

        // Unticking one person leaves its group ticked; the group toggled
        // again unticks all.
        QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, CheckBoxCentre(View, Index(*F, "Ole Olsen - +4512345678")));
        QCOMPARE(Index(*F, "Arbejde").data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        View->setCurrentIndex(Index(*F, "Arbejde"));
        QTest::keyClick(View, Qt::Key_Space);
        QCOMPARE(Index(*F, "Ole Olsen - +4512345678").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(Index(*F, "Arbejde").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        // Dropping a node always leaves it ticked, twice over as well.
        View->setCurrentIndex(Index(*F, "Familie"));
        QWidget* Target = Controls(F).Composer.ListBoxTilNummer->viewport();
        // The second round meets a group that is already ticked; a plain toggle would clear it
        // here and empty the list.
        for (int Round = 0; Round < 2; ++Round) {
            QMimeData Data;
            // The payload is empty: the format alone marks the drag as a node, and the node
            // dropped is the one selected in the tree, here Familie with Hans and Poul.
            Data.setData(PersonNodeMimeType, {});
            QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(Target, &Enter);
            QVERIFY(Enter.isAccepted());
            QDropEvent Drop(QPointF(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(Target, &Drop);
            QCOMPARE(Rows(List), (QStringList{"12345678 > Hans Petersen", "87654321 > Poul Andersen"}));
        }
        // Text dragged in from elsewhere is not taken.
        QMimeData Foreign;
        Foreign.setText("99999999");
        QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Foreign, Qt::LeftButton, {});
        QCoreApplication::sendEvent(Target, &Enter);
        QVERIFY(!Enter.isAccepted());

        // Typed numbers come first, as typed; "Fjern alle check" keeps them.
        Controls(F).Composer.EditEkstraNumre->setFocus();
        // Comma and semicolon both part the numbers. The blank after the comma stays in the entry,
        // and the closing semicolon adds no empty entry.
        QTest::keyClicks(Controls(F).Composer.EditEkstraNumre, "11 22 33 44, +4612345678;");
        QCOMPARE(Rows(List), (QStringList{"11 22 33 44", " +4612345678", "12345678 > Hans Petersen",
                                          "87654321 > Poul Andersen"}));
        // 11 22 33 44, Hans and Poul are domestic, which makes 3; +4612345678 has another country
        // code and is the 1 foreign number.
        QCOMPARE(F->Composer().DomesticCount(), 3);
        QCOMPARE(F->Composer().ForeignCount(), 1);
        F->AddressBook().Fjernallecheck1Click();
        QCOMPARE(Rows(List), (QStringList{"11 22 33 44", " +4612345678"}));
        QCOMPARE(F->AddressBook().CountTickedNodes(), 0);
    }

    void PopupMenuFollowsTheSelection_data()
    {
        QTest::addColumn<QString>("Selected");
        QTest::addColumn<bool>("Tick");
        // What happens after the pick: "" nothing, "focus" the tree gets the
        // focus with no current item (the view then makes the first group
        // current, unselected), "click" or "right-click" on empty space.
        QTest::addColumn<QString>("Then");
        QTest::addColumn<QStringList>("Enabled");
        // These four need neither a selected nor a ticked node. The rows add what the state
        // brings: person commands for a person, group commands for a group, and Fjernallecheck1 as
        // soon as something is ticked.
        const QStringList Always{"Opretnyperson1", "ImportfraPelko1", "ImportfraCSVfil1", "EksportfraPelko1"};
        QTest::newRow("nothing") << QString() << false << QString() << Always;
        QTest::newRow("person") << "Ole Olsen - +4512345678" << false << QString()
                                << Always + QStringList{"Redigervalgte1", "Sletvalgte1"};
        QTest::newRow("ticked group") << "Arbejde" << true << QString()
                                      << Always + QStringList{"Fjernallecheck1", "Redigergruppenavn1", "Sletgruppe1"};
        QTest::newRow("focus, no pick") << QString() << false << "focus" << Always;
        // The click takes the selection away, and the group commands with it. In the row after
        // this one the tick on Hans survives the same loss, so Fjernallecheck1 stays.
        QTest::newRow("click on empty space") << "Familie" << false << "click" << Always;
        QTest::newRow("right-click on empty space")
            << "Hans Petersen - 12345678" << true << "right-click" << Always + QStringList{"Fjernallecheck1"};
    }

    void PopupMenuFollowsTheSelection()
    {
        QFETCH(QString, Selected);
        QFETCH(bool, Tick);
        QFETCH(QString, Then);
        QFETCH(QStringList, Enabled);
        TTestDir Dir;
        Dir.Write("Personer.txt", Fixture);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QTreeView* View = Controls(F).AddressBook.TreeViewPersoner;
        if (!Selected.isEmpty()) View->setCurrentIndex(Index(*F, Selected));
        if (Tick) F->AddressBook().ToggleNodeCheck(F->AddressBook().SelectedNode());
        if (Then == "focus") {
            // Clears the current item as well as the selection; the view picks a current item on
            // focus only when it has none.
            View->selectionModel()->clear();
            QFocusEvent In(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(View, &In);
            QVERIFY(View->currentIndex().isValid()); // what the view does, unseen
        } else if (!Then.isEmpty()) {
            const QPoint Empty(20, View->viewport()->height() - 5);
            // Makes sure the point is below the last row; on a node the click would select instead
            // of clear.
            QVERIFY(!View->indexAt(Empty).isValid());
            QTest::mouseClick(View->viewport(), Then == "click" ? Qt::LeftButton : Qt::RightButton, {}, Empty);
        }
        // Whatever the menu offers to act on is a node the user sees selected.
        const QModelIndexList Visible = View->selectionModel()->selectedIndexes();
        QCOMPARE(F->AddressBook().SelectedNode(), Visible.isEmpty() ? nullptr : Node(*F, Visible.first()));
        F->AddressBook().PopupMenuPersonerPopup();
        QStringList Seen;
        for (QAction* A : F->AddressBook().PopupMenuPersoner()->actions())
            if (!A->isSeparator() && A->isEnabled()) Seen << A->objectName();
        Seen.sort();
        Enabled.sort();
        QCOMPARE(Seen, Enabled);
    }

    void EditingCommandsWriteTheFileAtOnce()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Fixture);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QTreeView* View = Controls(F).AddressBook.TreeViewPersoner;

        // Create, with the selected person's group offered; "familie" is Familie.
        View->setCurrentIndex(Index(*F, "Hans Petersen - 12345678"));
        QString Offered;
        QStringList Groups;
        // The runner types a lower-case group and blanks around the first name; the saved line
        // below has the existing spelling Familie and the trimmed Anne.
        F->SetDialogRunner(FillPerson("familie", " Anne ", "Hansen", "11223344", &Offered, &Groups));
        F->AddressBook().Opretnyperson1Click();
        QCOMPARE(Offered, QString("Familie"));
        QCOMPARE(Groups, (QStringList{"Arbejde", "Familie"}));
        QVERIFY(Dir.Read("Personer.txt").contains("11223344;Anne;Hansen;Familie\r\n"));
        QVERIFY(Index(*F, "Anne Hansen - 11223344").isValid());

        // Nothing typed but a group: nothing changes, nothing is written.
        const QByteArray Before = Dir.Read("Personer.txt");
        // A last name of one blank counts as empty. The group is not created either, though it was
        // filled in.
        F->SetDialogRunner(FillPerson("Ny", "", " ", ""));
        F->AddressBook().Opretnyperson1Click();
        QCOMPARE(Dir.Read("Personer.txt"), Before);
        QVERIFY(!F->AddressBook().FindGroup("Ny"));

        // Edit a ticked person into a new group: a new, unticked node; the
        // old group stays in the tree though empty... until it is not saved.
        View->setCurrentIndex(Index(*F, "Ole Olsen - +4512345678"));
        // Ticked first, so that the recipient list has something to lose when the edit replaces
        // the node.
        F->AddressBook().ToggleNodeCheck(F->AddressBook().SelectedNode());
        QCOMPARE(F->AddressBook().RecipientEntries().size(), 1);
        F->SetDialogRunner(FillPerson("Venner", "Ole", "Olsen", "+4512345678"));
        F->AddressBook().Redigervalgte1Click();
        QVERIFY(F->AddressBook().FindGroup("Venner"));
        QCOMPARE(Index(*F, "Ole Olsen - +4512345678").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(F->AddressBook().RecipientEntries().isEmpty());
        QVERIFY(Dir.Read("Personer.txt").contains("+4512345678;Ole;Olsen;Venner\r\n"));

        // Edited to nothing: the person is deleted and the file follows.
        View->setCurrentIndex(Index(*F, "Ole Olsen - +4512345678"));
        F->SetDialogRunner(FillPerson("Venner", "", "", ""));
        F->AddressBook().Redigervalgte1Click();
        QVERIFY(!Dir.Read("Personer.txt").contains("Olsen"));
        QVERIFY(!Index(*F, "Ole Olsen - +4512345678").isValid());

        // Delete a person: No keeps it, Yes deletes it.
        View->setCurrentIndex(Index(*F, "Poul Andersen - 87654321"));
        // One answer is used per question: the first command meets No, the second Yes.
        P.Answers = {false, true};
        F->AddressBook().Sletvalgte1Click();
        QVERIFY(Dir.Read("Personer.txt").contains("Andersen"));
        F->AddressBook().Sletvalgte1Click();
        QVERIFY(!Dir.Read("Personer.txt").contains("Andersen"));
        QCOMPARE(P.Shown.last().Caption, QString::fromUtf8("Bekræft sletning"));
        QCOMPARE(P.Shown.last().Text, QString("Vil du slette valgte person?"));
        // With No as the default button, a hasty Enter keeps the person.
        QVERIFY(P.Shown.last().DefaultNo);

        // Rename a group: a blank name changes nothing; a new one is saved.
        View->setCurrentIndex(Index(*F, "Familie"));
        // The first answer is blanks alone and is dropped, so Familie must still be found; the
        // second loses its outer blanks and becomes the name.
        P.InputAnswers = {"   ", QString::fromUtf8("  Søskende ")};
        F->AddressBook().Redigergruppenavn1Click();
        QVERIFY(F->AddressBook().FindGroup("Familie"));
        F->AddressBook().Redigergruppenavn1Click();
        QCOMPARE(P.Shown.last().Caption, QString("Gruppe navn"));
        QCOMPARE(P.Shown.last().Text, QString("Indtast nyt gruppenavn"));
        // The file holds one byte per letter: ø is written as F8, not as the two bytes it takes in
        // UTF-8.
        QVERIFY(Dir.Read("Personer.txt").contains("12345678;Hans;Petersen;S\xF8skende\r\n"));
        QCOMPARE(View->currentIndex().data().toString(), QString::fromUtf8("Søskende"));

        // Delete a group with all its persons, after a warning.
        View->setCurrentIndex(Index(*F, QString::fromUtf8("Søskende")));
        F->AddressBook().ToggleNodeCheck(F->AddressBook().SelectedNode());
        QVERIFY(!F->AddressBook().RecipientEntries().isEmpty());
        P.Answers = {true};
        F->AddressBook().Sletgruppe1Click();
        QCOMPARE(P.Shown.last().Icon, TPrompter::Warning);
        QCOMPARE(P.Shown.last().Text,
                 QString::fromUtf8("Er du sikker på at du vil slette gruppen og ALLE tilhørende personer?"));
        QVERIFY(!Dir.Read("Personer.txt").contains("Petersen"));
        QVERIFY(F->AddressBook().RecipientEntries().isEmpty());

        F->AddressBook().EksportfraPelko1Click();
        QCOMPARE(P.Shown.last().Caption, QString("Information"));
        QCOMPARE(P.Shown.last().Text, QString::fromUtf8("Denne funktion understøttes ikke af Pelko... Endnu ;-)"));
    }

    void FailedSaveKeepsTheOldFileAndTheChange()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Fixture);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->SetDialogRunner(FillPerson("Familie", "Anne", "Hansen", "11223344"));
        {
            // The header line alone is 33 bytes, so a limit of 16 stops the write early. The block
            // ends the limit before the later save, which has to succeed.
            TFileSizeLimit Limit(16);
            QVERIFY(Limit.Active());
            QVERIFY(!RunHandler(P, [&] { F->AddressBook().Opretnyperson1Click(); }));
        }
        // Byte for byte the old content: a save may not empty or overwrite the file before the new
        // content is complete.
        QCOMPARE(Dir.Read("Personer.txt"), Fixture);
        QCOMPARE(P.Texts("Error").size(), 1);
        QVERIFY(P.Texts("Error").first().contains(Dir.File("Personer.txt")));
        // The new person stays in the tree though not on disk. A save writes the whole book, so
        // the one for Bo below carries Anne along.
        QVERIFY(Index(*F, "Anne Hansen - 11223344").isValid());
        // The next save that succeeds writes it.
        F->SetDialogRunner(FillPerson("Familie", "Bo", "Berg", "55667788"));
        F->AddressBook().Opretnyperson1Click();
        QVERIFY(Dir.Read("Personer.txt").contains("11223344;Anne;Hansen;Familie\r\n"));
    }

    void CsvImportThroughItsDialog()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Header + "11111111;Eva;Eg;csv import\r\n");
        // The heading decides which column is which: Nummer comes fifth here, after two columns
        // that the import passes over.
        Dir.Write("kontakter.csv", "Fornavn;Efternavn;Adresse;By;Nummer\r\n"
                                   "Hans;Petersen;Vejen 22;7400 Herning;12345678\r\n"
                                   "Poul;Andersen;Gaden 45;7470 Karup;87654321\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QString Instructions;
        F->SetDialogRunner([&](QDialog& D) {
            auto& Form = dynamic_cast<TImportFraCSVForm&>(D);
            Instructions = Form.findChild<QPlainTextEdit*>("Memo1")->toPlainText();
            // Stands in for the file chooser, so that SpeedButton1Click gets a name at once
            // instead of waiting for a user.
            Form.SetOpenDialog([&](QWidget*) { return Dir.File("kontakter.csv"); });
            Form.SpeedButton1Click();
            return int(QDialog::Accepted);
        });
        F->AddressBook().ImportfraCSVfil1Click();
        // The click can return while the import is still running; the wait keeps the event loop
        // going so it can finish, and the tree and the file are looked at after that.
        QTRY_VERIFY_WITH_TIMEOUT(!F->AddressBook().ImportRunning(), 60000);
        // The instructions' eight lines, the first ending in a blank.
        QCOMPARE(Instructions.split('\n'),
                 (QStringList{"Filen kan indeholde mange felter men kun Fornavn, Efternavn og ",
                              QString::fromUtf8("Nummer vil blive importeret. Rækkefølgen af felterne er ligegyldigt."),
                              QString::fromUtf8("Første linje i filen skal indeholde feltnavnene."), "", "F.eks:",
                              "Fornavn;Efternavn;Adresse;By;Nummer", "Hans;Petersen;Vejen 22;7400 Herning;12345678",
                              "Poul;Andersen;Gaden 45;7470 Karup;87654321"}));
        // Into the existing group, under its caption.
        QCOMPARE(Tree(Controls(F).AddressBook.TreeViewPersoner), (QStringList{"csv import", "  Eva Eg - 11111111",
                                                             "  Hans Petersen - 12345678",
                                                             "  Poul Andersen - 87654321"}));
        QVERIFY(Dir.Read("Personer.txt").contains("87654321;Poul;Andersen;csv import\r\n"));

        // Cancelled: nothing happens (the import's own summary box aside).
        // A missing file: the open error naming it.
        const qsizetype Boxes = P.Shown.size();
        F->SetDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
        F->AddressBook().ImportfraCSVfil1Click();
        QCOMPARE(P.Shown.size(), Boxes);
        QVERIFY(!RunHandler(P, [&] { F->AddressBook().ImportCsvFile(Dir.File("mangler.csv")); }));
        const QString Missing = P.Texts("Error").first();
        QVERIFY(Missing.startsWith(Dir.File("mangler.csv") + ": "));
        // No file name: the same error, naming the empty name.
        QVERIFY(!RunHandler(P, [&] { F->AddressBook().ImportCsvFile(QString()); }));
        // Same reason, other name. Missing is the path, a colon, a blank and the reason; mid skips
        // the path and those 2 characters, and the empty name is shown as a pair of quotes.
        QCOMPARE(P.Texts("Error").last(), "\"\": " + Missing.mid(Dir.File("mangler.csv").size() + 2));
        // An empty file writes nothing.
        Dir.Write("tom.csv", "");
        // With the file removed first, its absence afterwards proves that the empty import saved
        // nothing.
        QFile::remove(Dir.File("Personer.txt"));
        F->AddressBook().ImportCsvFile(Dir.File("tom.csv"));
        QTRY_VERIFY_WITH_TIMEOUT(!F->AddressBook().ImportRunning(), 60000);
        QVERIFY(!Dir.Exists("Personer.txt"));
    }

    void OperatorImportOverTls()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        // Three contacts for three cases: an ampersand that must come through unchanged, an empty
        // number that keeps the contact out, and a letter, Ō, that the address book's character
        // set lacks.
        Op.Control(R"({"contacts": [{"first": "Hans & Poul", "last": "Jørgensen", "number": "12345678"},
                                    {"first": "Uden", "last": "Nummer", "number": ""},
                                    {"first": "Ōsaka", "last": "Åse", "number": "+4687654321"}]})");
        TTestDir Dir;
        // The mobile number and the password hash stored here are what the window logs on with
        // once ApplicationEventsActivate runs.
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=" + QByteArray(ClientVersion) + "\r\nMobilnummer=" + QByteArray(TFakeOperator::Mobile)
                                          + "\r\nAdgangskode=" + TFakeOperator::PasswordMd5() + "\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P, Op.Endpoint());
        // Not logged on: nothing happens.
        F->AddressBook().ImportfraPelko1Click();
        QVERIFY(Controls(F).AddressBook.TreeViewPersoner->isEnabled());
        F->ApplicationEventsActivate();
        QTRY_COMPARE_WITH_TIMEOUT(F->Account().LogonState(), lsLoggedOn, 60000);
        F->AddressBook().ImportfraPelko1Click();
        // The tree is disabled for the time of the download, so its being enabled again serves as
        // the sign that the import is over, failed or not.
        QVERIFY(!Controls(F).AddressBook.TreeViewPersoner->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(Controls(F).AddressBook.TreeViewPersoner->isEnabled(), 60000);
        QCOMPARE(Tree(Controls(F).AddressBook.TreeViewPersoner),
                 (QStringList{"Pelko import", QString::fromUtf8("  ?saka Åse - +4687654321"),
                              QString::fromUtf8("  Hans & Poul Jørgensen - 12345678")}));
        // Ō has no single-byte form and became a question mark, while Å and ø are kept as C5 and
        // F8. The question mark sorts before H, which puts that person first.
        QCOMPARE(Dir.Read("Personer.txt"), Header + "+4687654321;?saka;\xC5se;Pelko import\r\n"
                                                    "12345678;Hans & Poul;J\xF8rgensen;Pelko import\r\n");
        QVERIFY(Dir.Read("Log.txt").contains("Henter adressebog fra Pelko\r\n"));
        QVERIFY(Dir.Read("Log.txt").contains("Adresebog modtaget\r\n"));

        // A failed download leaves the address book usable and unchanged.
        Op.Control(R"({"next": {"status": 500}})");
        F->AddressBook().ImportfraPelko1Click();
        QTRY_VERIFY_WITH_TIMEOUT(Controls(F).AddressBook.TreeViewPersoner->isEnabled(), 60000);
        QCOMPARE(F->StatusText(), QString("Klar - FEJL: ERR"));
        QCOMPARE(F->AddressBook().AddressBook().PersonCount(), 2);
    }
    void EnterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("Dialog");
        QTest::addColumn<QString>("Focus");
        QTest::addColumn<int>("Result"); // -1: the dialog stays open
        // A focused button wins over the default one: Enter on BtnAnnuller rejects, while the same
        // key in a field of this dialog accepts.
        QTest::newRow("person: Annuller") << "person" << "BtnAnnuller" << int(QDialog::Rejected);
        QTest::newRow("person: Gem") << "person" << "BtnGem" << int(QDialog::Accepted);
        QTest::newRow("person: a field, the default button") << "person" << "EditNummer" << int(QDialog::Accepted);
        QTest::newRow("person: the group, the default button") << "person" << "EditGruppe" << int(QDialog::Accepted);
        QTest::newRow("CSV: Start import") << "csv" << "BtnStart" << int(QDialog::Accepted);
        QTest::newRow("CSV: Annuller") << "csv" << "BtnAnnuller" << int(QDialog::Rejected);
        // With no default button, Enter in the file name must neither start the import nor close
        // the dialog.
        QTest::newRow("CSV: the file name, no default button") << "csv" << "EditFilnavn" << -1;
    }

    void EnterPressesTheFocusedButton()
    {
        QFETCH(QString, Dialog);
        QFETCH(QString, Focus);
        QFETCH(int, Result);
        std::unique_ptr<QDialog> D;
        if (Dialog == "person") D = std::make_unique<TOpretRetPersonForm>();
        else D = std::make_unique<TImportFraCSVForm>();
        // Shown without exec, the dialog does not block, and the test can send the key and look at
        // the outcome itself.
        D->show();
        QWidget* Target = D->findChild<QWidget*>(Focus);
        QVERIFY(Target);
        Target->setFocus();
        // This asks the dialog for its own focus child, which is set even if the window is not the
        // active one.
        QCOMPARE(D->focusWidget(), Target);
        QTest::keyClick(Target, Qt::Key_Return);
        if (Result < 0) {
            QVERIFY(D->isVisible());
        } else {
            QVERIFY(!D->isVisible());
            QCOMPARE(D->result(), Result);
        }
    }

    void RenamingWithoutAChangeChangesNothing_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QStringList>("Answer"); // empty: cancelled
        QTest::addColumn<QString>("Expected");
        const QString Long = QString(300, 'L');
        QTest::newRow("cancelled") << "Familie" << QStringList() << "Familie";
        QTest::newRow("unchanged") << "Familie" << QStringList{"Familie"} << "Familie";
        QTest::newRow("unchanged but for blanks") << "Familie" << QStringList{"  Familie "} << "Familie";
        QTest::newRow("long name, cancelled") << Long << QStringList() << Long;
        QTest::newRow("long name, unchanged") << Long << QStringList{Long} << Long;
        // 280 is over 255 but within the 300 allowed for this name, so the shortened name is taken
        // whole.
        QTest::newRow("long name, shortened") << Long << QStringList{Long.left(280)} << Long.left(280);
        // Familie has 7 letters, so the limit is 255 and the 300 typed letters are cut to that.
        QTest::newRow("typed past the limit") << "Familie" << QStringList{QString(300, 'T')} << QString(255, 'T');
    }

    void RenamingWithoutAChangeChangesNothing()
    {
        QFETCH(QString, Name);
        QFETCH(QStringList, Answer);
        QFETCH(QString, Expected);
        // Line ends as an editor leaves them: any save rewrites them.
        const QByteArray File = "Nummer;Fornavn;Efternavn;Gruppe\n12345678;Hans;Petersen;" + Name.toLatin1() + "\n";
        TTestDir Dir;
        Dir.Write("Personer.txt", File);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        Controls(F).AddressBook.TreeViewPersoner->setCurrentIndex(Index(*F, Name));
        P.InputAnswers = Answer;
        F->AddressBook().Redigergruppenavn1Click();
        // The box shows the whole name and limits only what is typed.
        QCOMPARE(P.Shown.last().Value, Name);
        // The limit is the larger of 255 and the present length: 255 for Familie, 300 for the long
        // name. A fixed 255 would cut the long name merely by opening the box.
        QCOMPARE(P.Shown.last().MaxLength, qMax(255, int(Name.size())));
        QCOMPARE(F->AddressBook().AddressBook().Group(0)->Caption(), Expected.toLatin1());
        if (Expected == Name) QCOMPARE(Dir.Read("Personer.txt"), File);
        else QCOMPARE(Dir.Read("Personer.txt"), Header + "12345678;Hans;Petersen;" + Expected.toLatin1() + "\r\n");
    }

    void EditingKeepsWhatTheUserSees_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<QString>("Selected"); // the node selected before
        QTest::addColumn<QString>("After");    // and after the command
        // After a deletion the next sibling takes the selection, or the previous one when the last
        // was deleted: 20 gives 21, 39 gives 38.
        QTest::newRow("delete a person") << "delete" << "Ven 20 Person - 300020" << "Ven 21 Person - 300021";
        QTest::newRow("delete the last person of a group") << "delete" << "Ven 39 Person - 300039"
                                                           << "Ven 38 Person - 300038";
        QTest::newRow("edit a person") << "edit" << "Ven 20 Person - 300020" << "Ven 20 Person - 999999";
        QTest::newRow("edit a person to nothing") << "edit to nothing" << "Fam 05 Person - 200005"
                                                  << "Fam 06 Person - 200006";
        QTest::newRow("rename a group") << "rename" << "Familie" << "Familien";
        // The groups sort as Arbejde, Bekendte, Familie, Venner, so Venner follows the deleted
        // one.
        QTest::newRow("delete a group") << "delete group" << "Familie" << "Venner";
    }

    void EditingKeepsWhatTheUserSees()
    {
        QFETCH(QString, Command);
        QFETCH(QString, Selected);
        QFETCH(QString, After);
        QByteArray File = Header;
        for (int I = 0; I < 40; ++I) {
            // Two digits keep the text order equal to the number order: unpadded, 9 would sort
            // after 39, and 39 would no longer be the last person of its group.
            const QByteArray N = QByteArray::number(I).rightJustified(2, '0');
            File += QByteArray::number(100000 + I) + ";Arb " + N + ";Person;Arbejde\r\n";
            File += QByteArray::number(200000 + I) + ";Fam " + N + ";Person;Familie\r\n";
            File += QByteArray::number(300000 + I) + ";Ven " + N + ";Person;Venner\r\n";
            File += QByteArray::number(400000 + I) + ";Bek " + N + ";Person;Bekendte\r\n";
        }
        TTestDir Dir;
        Dir.Write("Personer.txt", File);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QTreeView* View = Controls(F).AddressBook.TreeViewPersoner;
        // A collapsed group above the place the user looks at.
        View->collapse(Index(*F, "Arbejde"));
        View->setCurrentIndex(Index(*F, Selected));
        // With Arbejde collapsed, 104 rows lie above Ven 20 and 42 above Familie, enough to make
        // the view scroll.
        View->scrollTo(Index(*F, Selected), QAbstractItemView::PositionAtCenter);
        const int Top = View->verticalScrollBar()->value();
        // At 0 the check at the end would prove nothing, as a view that lost its place could be at
        // 0 too.
        QVERIFY(Top > 0);

        if (Command == "delete") {
            P.Answers = {true};
            F->AddressBook().Sletvalgte1Click();
        } else if (Command == "edit") {
            F->SetDialogRunner(FillPerson("Venner", "Ven 20", "Person", "999999"));
            F->AddressBook().Redigervalgte1Click();
        } else if (Command == "edit to nothing") {
            F->SetDialogRunner(FillPerson("Familie", "", "", ""));
            F->AddressBook().Redigervalgte1Click();
        } else if (Command == "rename") {
            P.InputAnswers = {"Familien"};
            F->AddressBook().Redigergruppenavn1Click();
        } else {
            P.Answers = {true};
            F->AddressBook().Sletgruppe1Click();
        }
        QVERIFY(!Index(*F, Selected).isValid() || Command == "edit to nothing" || Selected == After);
        QCOMPARE(View->selectionModel()->selectedIndexes().value(0).data().toString(), After);
        // What the user sees highlighted and what SelectedNode returns have to be the same node.
        QCOMPARE(F->AddressBook().SelectedNode(), Node(*F, Index(*F, After)));
        QVERIFY(!View->isExpanded(Index(*F, "Arbejde")));
        QVERIFY(View->isExpanded(Index(*F, "Venner")));
        QVERIFY(View->isExpanded(Index(*F, "Bekendte")));
        // Deleting Familie takes 41 rows out of the tree, and the old position may then lie past
        // the new end, so the maximum is accepted in its place.
        QCOMPARE(View->verticalScrollBar()->value(), qMin(Top, View->verticalScrollBar()->maximum()));
    }

    void PersonFileThatDidNotLoadWholeIsKept_data()
    {
        QTest::addColumn<QByteArray>("File");
        QTest::addColumn<int>("Persons");
        QTest::addColumn<QByteArray>("EarlierCopy"); // a "Personer.txt.bak" already there
        QTest::addColumn<QString>("Copy");           // where the file is kept; empty: nowhere
        const QByteArray Hans = "12345678;Hans;Petersen;Familie\r\n";
        const QByteArray Poul = "87654321;Poul;Andersen;Familie\r\n";
        QByteArray Utf16("\xFF\xFE");
        // Builds UTF-16 little-endian after the byte order mark FF FE: low byte first, so ø,
        // U+00F8, becomes F8 00.
        for (const QChar C : QString::fromUtf8(Header + "12345678;Søren;Ærø;Familie\r\n"))
            Utf16.append(char(C.unicode() & 0xFF)).append(char(C.unicode() >> 8));
        QTest::newRow("the program's own file") << Header + Hans + Poul << 2 << QByteArray() << QString();
        // A file in another encoding counts as whole if no person is lost, so no copy is made
        // although the save changes the encoding.
        QTest::newRow("UTF-16 read whole") << Utf16 << 1 << QByteArray() << QString();
        // The length 1 is given because a plain literal would end at the NUL and add nothing.
        // Poul, after the NUL, is not loaded, hence 1 person.
        QTest::newRow("NUL in the middle") << Header + Hans + QByteArray("\0", 1) + Poul << 1 << QByteArray()
                                           << "Personer.txt.bak";
        // The second line has two of the four fields; that person is left out and the file counts
        // as not whole.
        QTest::newRow("a line cut short") << Header + Hans + "87654321;Poul\r\n" << 1 << QByteArray()
                                          << "Personer.txt.bak";
        // The name Personer.txt.bak is taken, so the copy goes to Personer.txt.bak2 and the
        // earlier copy keeps its content.
        QTest::newRow("an earlier copy stays") << Header + Hans + QByteArray("\0", 1) + Poul << 1
                                               << QByteArray("earlier") << "Personer.txt.bak2";
    }

    void PersonFileThatDidNotLoadWholeIsKept()
    {
        QFETCH(QByteArray, File);
        QFETCH(int, Persons);
        QFETCH(QByteArray, EarlierCopy);
        QFETCH(QString, Copy);
        TTestDir Dir;
        Dir.Write("Personer.txt", File);
        if (!EarlierCopy.isEmpty()) Dir.Write("Personer.txt.bak", EarlierCopy);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QCOMPARE(F->AddressBook().AddressBook().PersonCount(), Persons);
        // The load itself says nothing. The copy and the message come with the first save, because
        // that is what replaces the original content.
        QVERIFY(P.Shown.isEmpty());
        F->SetDialogRunner(FillPerson("Familie", "Anne", "Hansen", "11223344"));
        F->AddressBook().Opretnyperson1Click();
        QVERIFY(Dir.Read("Personer.txt").contains("11223344;Anne;Hansen;Familie\r\n"));
        if (Copy.isEmpty()) {
            QVERIFY(P.Shown.isEmpty());
            QVERIFY(!Dir.Exists("Personer.txt.bak"));
            return;
        }
        // The copy has to hold the original bytes, not the book as loaded, since the persons that
        // were not read exist there alone.
        QCOMPARE(Dir.Read(Copy), File);
        if (!EarlierCopy.isEmpty()) QCOMPARE(Dir.Read("Personer.txt.bak"), EarlierCopy);
        QCOMPARE(P.Texts("Information").size(), 1);
        QCOMPARE(P.Texts("Information").first(),
                 QString::fromUtf8("Adressebogen kunne ikke læses helt fra \"%1\", så den oprindelige fil er gemt som "
                                   "\"%2\".")
                     .arg(QDir::toNativeSeparators(Dir.File("Personer.txt")),
                          QDir::toNativeSeparators(Dir.File(Copy))));
        // Once: the next save neither copies nor tells again.
        F->SetDialogRunner(FillPerson("Familie", "Bo", "Berg", "55667788"));
        F->AddressBook().Opretnyperson1Click();
        // One box in total, the message from the first save. A second copy would hold the file
        // already rewritten from the partial load.
        QCOMPARE(P.Shown.size(), 1);
        QCOMPARE(Dir.Read(Copy), File);
    }
};

// These tests need widgets, so the main is the one that creates a QApplication.
QTEST_MAIN(TstAddressBookWindow)
#include "tst_addressbook_window.moc"
