// The address book in the real window (offscreen): the tree, ticking by
// mouse, keyboard and drag and drop, the recipient list, the editing
// commands and the imports.
#include "addressbook/ImportFraCSVUnit.h"
#include "addressbook/OpretRetPersonUnit.h"
#include "addressbook/PersonTreeModel.h"
#include "app/MainUnit.h"
#include "desktop/DesktopIntegration.h"
#include "platform/Failure.h"
#include "settings/Settings.h"
#include "support/DeadEndpoint.h"
#include "support/FakeOperator.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include "ui_MainForm.h"
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QtTest>

namespace {
const QDateTime Now(QDate(2026, 12, 15), QTime(10, 0, 0));

const QByteArray Header = "Nummer;Fornavn;Efternavn;Gruppe\r\n";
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

// Captions in tree order, persons indented by two blanks.
QStringList Tree(QTreeView* View)
{
    QStringList R;
    const QAbstractItemModel* M = View->model();
    for (int G = 0; G < M->rowCount(); ++G) {
        const QModelIndex Group = M->index(G, 0);
        R << Group.data().toString();
        for (int P = 0; P < M->rowCount(Group); ++P) R << "  " + M->index(P, 0, Group).data().toString();
    }
    return R;
}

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
    return [=](QDialog& D) {
        auto& Form = dynamic_cast<TOpretRetPersonForm&>(D);
        if (SeenGroup) *SeenGroup = Form.EditGruppe->currentText();
        if (SeenGroups)
            for (int I = 0; I < Form.EditGruppe->count(); ++I) *SeenGroups << Form.EditGruppe->itemText(I);
        Form.EditGruppe->setEditText(Group);
        Form.EditFornavn->setText(First);
        Form.EditEfternavn->setText(Last);
        Form.EditNummer->setText(Number);
        return int(QDialog::Accepted);
    };
}
}

class TstAddressBookWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> Make(const TTestDir& Dir, TScriptedPrompter& P, const TEndpoint& E = DeadEndpoint())
    {
        auto F = std::make_unique<TMainForm>(Dir.Path(), P, E, [] { return Now; });
        F->FDesktop->MakerHost = "127.0.0.1:1"; // the update check never leaves the machine
        F->show();
        return F;
    }

    QModelIndex Index(TMainForm& F, const QString& Caption)
    {
        const QModelIndexList Found = F.ui->TreeViewPersoner->model()->match(
            F.ui->TreeViewPersoner->model()->index(0, 0), Qt::DisplayRole, Caption, 1,
            Qt::MatchExactly | Qt::MatchRecursive);
        return Found.value(0);
    }

private slots:
    void LoadsSortedWithBoldGroups()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Fixture);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QCOMPARE(Tree(F->ui->TreeViewPersoner),
                 (QStringList{"Arbejde", "  Kort Nummer - 12345", "  Ole Olsen - +4512345678", "Familie",
                              "  Hans Petersen - 12345678", "  Poul Andersen - 87654321"}));
        const QModelIndex Group = Index(*F, "Familie");
        QVERIFY(Group.data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!Index(*F, "Hans Petersen - 12345678").data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(F->ui->TreeViewPersoner->isExpanded(Group));
        // Loading ticks nothing and builds no recipients.
        QCOMPARE(Group.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(F->ui->ListBoxTilNummer->model()->rowCount(), 0);
        QVERIFY(P.Shown.isEmpty());
    }

    void UnreadableFileIsReportedAndStartUpGoesOn()
    {
        TTestDir Dir;
        QDir(Dir.Path()).mkdir("Personer.txt");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QCOMPARE(P.Texts("Error").size(), 1);
        QVERIFY2(P.Texts("Error").first().contains(Dir.File("Personer.txt")), qPrintable(P.Texts("Error").first()));
        QCOMPARE(F->FAddressBook.GroupCount(), 0);
        // The steps after it still ran: the figures were set.
        QCOMPARE(F->ui->LabelxTegn->text(), QString("0 tegn"));
    }

    void TickingByMouseKeyboardAndDrop()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Fixture);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QTreeView* View = F->ui->TreeViewPersoner;
        const QAbstractItemModel* List = F->ui->ListBoxTilNummer->model();

        // A click on the caption only selects.
        const QModelIndex Hans = Index(*F, "Hans Petersen - 12345678");
        QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, View->visualRect(Hans).center() + QPoint(20, 0));
        QCOMPARE(View->currentIndex(), Hans);
        QCOMPARE(List->rowCount(), 0);
        // A click on the check box ticks.
        QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, CheckBoxCentre(View, Hans));
        QCOMPARE(Rows(List), QStringList{"12345678 > Hans Petersen"});
        QCOMPARE(F->FDomesticCount, 1);

        // Space on the selected group ticks it and all its persons; the key
        // goes no further.
        View->setFocus();
        View->setCurrentIndex(Index(*F, "Arbejde"));
        QTest::keyClick(View, Qt::Key_Space);
        QCOMPARE(Rows(List), (QStringList{"+4512345678 > Ole Olsen", "12345678 > Hans Petersen"}));
        QCOMPARE(F->FForeignCount, 1); // the short number is neither listed nor counted
        QCOMPARE(F->CountTickedNodes(), 4);
        QCOMPARE(F->ui->LabelxBeskeder->text(), QString("2 beskeder"));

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
        QWidget* Target = F->ui->ListBoxTilNummer->viewport();
        for (int Round = 0; Round < 2; ++Round) {
            QMimeData Data;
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
        F->ui->EditEkstraNumre->setFocus();
        QTest::keyClicks(F->ui->EditEkstraNumre, "12 34 56 78, +4512345678;");
        QCOMPARE(Rows(List), (QStringList{"12 34 56 78", " +4512345678", "12345678 > Hans Petersen",
                                          "87654321 > Poul Andersen"}));
        QCOMPARE(F->FDomesticCount, 3);
        QCOMPARE(F->FForeignCount, 1);
        F->Fjernallecheck1Click();
        QCOMPARE(Rows(List), (QStringList{"12 34 56 78", " +4512345678"}));
        QCOMPARE(F->CountTickedNodes(), 0);
    }

    void PopupMenuFollowsTheSelection_data()
    {
        QTest::addColumn<QString>("Selected");
        QTest::addColumn<bool>("Tick");
        QTest::addColumn<QStringList>("Enabled");
        const QStringList Always{"Opretnyperson1", "ImportfraPelko1", "ImportfraCSVfil1", "EksportfraPelko1"};
        QTest::newRow("nothing") << QString() << false << Always;
        QTest::newRow("person") << "Ole Olsen - +4512345678" << false
                                << Always + QStringList{"Redigervalgte1", "Sletvalgte1"};
        QTest::newRow("ticked group") << "Arbejde" << true
                                      << Always + QStringList{"Fjernallecheck1", "Redigergruppenavn1", "Sletgruppe1"};
    }

    void PopupMenuFollowsTheSelection()
    {
        QFETCH(QString, Selected);
        QFETCH(bool, Tick);
        QFETCH(QStringList, Enabled);
        TTestDir Dir;
        Dir.Write("Personer.txt", Fixture);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        if (!Selected.isEmpty()) F->ui->TreeViewPersoner->setCurrentIndex(Index(*F, Selected));
        if (Tick) F->ToggleNodeCheck(F->SelectedNode());
        F->PopupMenuPersonerPopup();
        QStringList Seen;
        for (QAction* A : F->PopupMenuPersoner->actions())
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
        QTreeView* View = F->ui->TreeViewPersoner;

        // Create, with the selected person's group offered; "familie" is Familie.
        View->setCurrentIndex(Index(*F, "Hans Petersen - 12345678"));
        QString Offered;
        QStringList Groups;
        F->FExecDialog = FillPerson("familie", " Anne ", "Hansen", "11223344", &Offered, &Groups);
        F->Opretnyperson1Click();
        QCOMPARE(Offered, QString("Familie"));
        QCOMPARE(Groups, (QStringList{"Arbejde", "Familie"}));
        QVERIFY(Dir.Read("Personer.txt").contains("11223344;Anne;Hansen;Familie\r\n"));
        QVERIFY(Index(*F, "Anne Hansen - 11223344").isValid());

        // Nothing typed but a group: nothing changes, nothing is written.
        const QByteArray Before = Dir.Read("Personer.txt");
        F->FExecDialog = FillPerson("Ny", "", " ", "");
        F->Opretnyperson1Click();
        QCOMPARE(Dir.Read("Personer.txt"), Before);
        QVERIFY(!F->FindGroup("Ny"));

        // Edit a ticked person into a new group: a new, unticked node; the
        // old group stays in the tree though empty... until it is not saved.
        View->setCurrentIndex(Index(*F, "Ole Olsen - +4512345678"));
        F->ToggleNodeCheck(F->SelectedNode());
        QCOMPARE(F->RecipientEntries().size(), 1);
        F->FExecDialog = FillPerson("Venner", "Ole", "Olsen", "+4512345678");
        F->Redigervalgte1Click();
        QVERIFY(F->FindGroup("Venner"));
        QCOMPARE(Index(*F, "Ole Olsen - +4512345678").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(F->RecipientEntries().isEmpty());
        QVERIFY(Dir.Read("Personer.txt").contains("+4512345678;Ole;Olsen;Venner\r\n"));

        // Edited to nothing: the person is deleted and the file follows.
        View->setCurrentIndex(Index(*F, "Ole Olsen - +4512345678"));
        F->FExecDialog = FillPerson("Venner", "", "", "");
        F->Redigervalgte1Click();
        QVERIFY(!Dir.Read("Personer.txt").contains("Olsen"));
        QVERIFY(!Index(*F, "Ole Olsen - +4512345678").isValid());

        // Delete a person: No keeps it, Yes deletes it.
        View->setCurrentIndex(Index(*F, "Poul Andersen - 87654321"));
        P.Answers = {false, true};
        F->Sletvalgte1Click();
        QVERIFY(Dir.Read("Personer.txt").contains("Andersen"));
        F->Sletvalgte1Click();
        QVERIFY(!Dir.Read("Personer.txt").contains("Andersen"));
        QCOMPARE(P.Shown.last().Caption, QString::fromUtf8("Bekræft sletning"));
        QCOMPARE(P.Shown.last().Text, QString("Vil du slette valgte person?"));
        QVERIFY(P.Shown.last().DefaultNo);

        // Rename a group: a blank name changes nothing; a new one is saved.
        View->setCurrentIndex(Index(*F, "Familie"));
        P.InputAnswers = {"   ", QString::fromUtf8("  Søskende ")};
        F->Redigergruppenavn1Click();
        QVERIFY(F->FindGroup("Familie"));
        F->Redigergruppenavn1Click();
        QCOMPARE(P.Shown.last().Caption, QString("Gruppe navn"));
        QCOMPARE(P.Shown.last().Text, QString("Indtast nyt gruppenavn"));
        QVERIFY(Dir.Read("Personer.txt").contains("12345678;Hans;Petersen;S\xF8skende\r\n"));
        QCOMPARE(View->currentIndex().data().toString(), QString::fromUtf8("Søskende"));

        // Delete a group with all its persons, after a warning.
        View->setCurrentIndex(Index(*F, QString::fromUtf8("Søskende")));
        F->ToggleNodeCheck(F->SelectedNode());
        QVERIFY(!F->RecipientEntries().isEmpty());
        P.Answers = {true};
        F->Sletgruppe1Click();
        QCOMPARE(P.Shown.last().Icon, TPrompter::Warning);
        QCOMPARE(P.Shown.last().Text,
                 QString::fromUtf8("Er du sikker på at du vil slette gruppen og ALLE tilhørende personer?"));
        QVERIFY(!Dir.Read("Personer.txt").contains("Petersen"));
        QVERIFY(F->RecipientEntries().isEmpty());

        F->EksportfraPelko1Click();
        QCOMPARE(P.Shown.last().Caption, QString("Information"));
        QCOMPARE(P.Shown.last().Text, QString::fromUtf8("Denne funktion understøttes ikke af Pelko... Endnu ;-)"));
    }

    void FailedSaveKeepsTheOldFileAndTheChange()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Fixture);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->FExecDialog = FillPerson("Familie", "Anne", "Hansen", "11223344");
        {
            TFileSizeLimit Limit(16);
            QVERIFY(Limit.Active());
            QVERIFY(!RunHandler(P, [&] { F->Opretnyperson1Click(); }));
        }
        QCOMPARE(Dir.Read("Personer.txt"), Fixture);
        QCOMPARE(P.Texts("Error").size(), 1);
        QVERIFY(P.Texts("Error").first().contains(Dir.File("Personer.txt")));
        QVERIFY(Index(*F, "Anne Hansen - 11223344").isValid());
        // The next save that succeeds writes it.
        F->FExecDialog = FillPerson("Familie", "Bo", "Berg", "55667788");
        F->Opretnyperson1Click();
        QVERIFY(Dir.Read("Personer.txt").contains("11223344;Anne;Hansen;Familie\r\n"));
    }

    void CsvImportThroughItsDialog()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Header + "11111111;Eva;Eg;csv import\r\n");
        Dir.Write("kontakter.csv", "Fornavn;Efternavn;Adresse;By;Nummer\r\n"
                                   "Hans;Petersen;Vejen 22;7400 Herning;12345678\r\n"
                                   "Poul;Andersen;Gaden 45;7470 Karup;87654321\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QString Instructions;
        F->FExecDialog = [&](QDialog& D) {
            auto& Form = dynamic_cast<TImportFraCSVForm&>(D);
            Instructions = Form.Memo1->toPlainText();
            Form.OpenDialog = [&](QWidget*) { return Dir.File("kontakter.csv"); };
            Form.SpeedButton1Click();
            return int(QDialog::Accepted);
        };
        F->ImportfraCSVfil1Click();
        QVERIFY(Instructions.contains("Fornavn;Efternavn;Adresse;By;Nummer"));
        // Into the existing group, under its caption.
        QCOMPARE(Tree(F->ui->TreeViewPersoner), (QStringList{"csv import", "  Eva Eg - 11111111",
                                                             "  Hans Petersen - 12345678",
                                                             "  Poul Andersen - 87654321"}));
        QVERIFY(Dir.Read("Personer.txt").contains("87654321;Poul;Andersen;csv import\r\n"));

        // Cancelled: nothing happens. A missing file: the open error naming it.
        F->FExecDialog = [](QDialog&) { return int(QDialog::Rejected); };
        F->ImportfraCSVfil1Click();
        QVERIFY(P.Shown.isEmpty());
        QVERIFY(!RunHandler(P, [&] { F->ImportCsvFile(Dir.File("mangler.csv")); }));
        QVERIFY(P.Texts("Error").first().contains(Dir.File("mangler.csv")));
        // An empty file writes nothing.
        Dir.Write("tom.csv", "");
        QFile::remove(Dir.File("Personer.txt"));
        F->ImportCsvFile(Dir.File("tom.csv"));
        QVERIFY(!Dir.Exists("Personer.txt"));
    }

    void OperatorImportOverTls()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        Op.Control(R"({"contacts": [{"first": "Hans & Poul", "last": "Jørgensen", "number": "12345678"},
                                    {"first": "Uden", "last": "Nummer", "number": ""},
                                    {"first": "Ōsaka", "last": "Åse", "number": "+4687654321"}]})");
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=0.30\r\nMobilnummer=" + QByteArray(TFakeOperator::Mobile)
                                          + "\r\nAdgangskode=" + TFakeOperator::PasswordMd5() + "\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P, Op.Endpoint());
        // Not logged on: nothing happens.
        F->ImportfraPelko1Click();
        QVERIFY(F->ui->TreeViewPersoner->isEnabled());
        F->ApplicationEventsActivate();
        QTRY_COMPARE_WITH_TIMEOUT(F->FLogonState, lsLoggedOn, 60000);
        F->ImportfraPelko1Click();
        QVERIFY(!F->ui->TreeViewPersoner->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(F->ui->TreeViewPersoner->isEnabled(), 60000);
        QCOMPARE(Tree(F->ui->TreeViewPersoner),
                 (QStringList{"Pelko import", QString::fromUtf8("  ?saka Åse - +4687654321"),
                              QString::fromUtf8("  Hans & Poul Jørgensen - 12345678")}));
        QCOMPARE(Dir.Read("Personer.txt"), Header + "+4687654321;?saka;\xC5se;Pelko import\r\n"
                                                    "12345678;Hans & Poul;J\xF8rgensen;Pelko import\r\n");
        QVERIFY(Dir.Read("Log.txt").contains("Henter adressebog fra Pelko\r\n"));
        QVERIFY(Dir.Read("Log.txt").contains("Adresebog modtaget\r\n"));

        // A failed download leaves the address book usable and unchanged.
        Op.Control(R"({"next": {"status": 500}})");
        F->ImportfraPelko1Click();
        QTRY_VERIFY_WITH_TIMEOUT(F->ui->TreeViewPersoner->isEnabled(), 60000);
        QCOMPARE(F->StatusText(), QString("Klar - FEJL: ERR"));
        QCOMPARE(F->FAddressBook.PersonCount(), 2);
    }
};

QTEST_MAIN(TstAddressBookWindow)
#include "tst_addressbook_window.moc"
