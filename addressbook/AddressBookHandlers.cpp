// The main window's address book: the tree, the recipients, the editing
// commands and the imports. Each handler hands the rules to pvcore.
#include "addressbook/ContactImport.h"
#include "addressbook/ImportFraCSVUnit.h"
#include "addressbook/OpretRetPersonUnit.h"
#include "addressbook/PersonTreeModel.h"
#include "addressbook/RecipientListModel.h"
#include "addressbook/Recipients.h"
#include "app/MainUnit.h"
#include "platform/Errors.h"
#include "platform/TextFile.h"
#include "service/Templates.h"
#include "ui_MainForm.h"
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cerrno>

namespace {
QString Q(const AnsiString& Ansi) { return AnsiToQString(Ansi); }

// Reads a whole file, raising the system's file-open error naming the file.
QByteArray ReadFileOrRaise(const QString& FileName)
{
    // The system finds no file of an empty name. The name is then shown as
    // an empty pair of quotes, so that the box still says which file it was.
    if (FileName.isEmpty()) throw EInOutError(QStringLiteral("\"\": ") + qt_error_string(ENOENT));
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EInOutError(FileName + QStringLiteral(": ") + File.errorString());
    QByteArray Bytes = File.readAll();
    if (File.error() != QFileDevice::NoError) throw EInOutError(FileName + QStringLiteral(": ") + File.errorString());
    return Bytes;
}
}

// ---- Model and file ------------------------------------------------------------

TTreeNode* TMainForm::SelectedNode() const
{
    // The view makes an item current without showing it selected (when it
    // gets the focus with none), and a click on empty space leaves the
    // current item as it was: only a node the user sees selected counts.
    const QModelIndexList Selected = ui->TreeViewPersoner->selectionModel()->selectedIndexes();
    return Selected.isEmpty() ? nullptr : FTreeModel->Node(Selected.first());
}

void TMainForm::TreeChanged(TTreeNode* Keep)
{
    QTreeView* View = ui->TreeViewPersoner;
    const int Top = View->verticalScrollBar()->value();
    FTreeModel->Reset();
    // The reset forgets what was expanded; the groups the user collapsed are
    // known by their serials, which a node made later never shares.
    for (int G = 0; G < FAddressBook.GroupCount(); ++G) {
        const TTreeNode* Group = FAddressBook.Group(G);
        if (!FCollapsedGroups.contains(Group->Serial())) View->expand(FTreeModel->IndexOf(Group));
    }
    if (Keep && Keep->Parent()) View->expand(FTreeModel->IndexOf(Keep->Parent()));
    View->doItemsLayout();
    View->verticalScrollBar()->setValue(Top);
    if (!Keep) return;
    const QModelIndex Index = FTreeModel->IndexOf(Keep);
    View->setCurrentIndex(Index);
    View->scrollTo(Index);
}

namespace {
// Where the selection goes when Node is deleted: the next node of its level
// in its group (or among the groups), else the one before it, else a
// person's group.
TTreeNode* Neighbour(const TAddressBook& Book, const TTreeNode* Node)
{
    const int I = Node->Index();
    if (TTreeNode* Group = Node->Parent()) {
        if (I + 1 < Group->ChildCount()) return Group->Child(I + 1);
        return I > 0 ? Group->Child(I - 1) : Group;
    }
    if (I + 1 < Book.GroupCount()) return Book.Group(I + 1);
    return I > 0 ? Book.Group(I - 1) : nullptr;
}
}

TTreeNode* TMainForm::FindGroup(const AnsiString& Name) const { return FAddressBook.FindGroup(Name); }

void TMainForm::AddPerson(const AnsiString& Group, const AnsiString& FirstName, const AnsiString& LastName,
                          const AnsiString& Number, bool Save)
{
    // The new person becomes the selected node, shown in its group.
    TPersonTreeNode* Added = FAddressBook.AddPerson(Group, FirstName, LastName, Number);
    if (!Added) return;
    TreeChanged(Added);
    if (Save) SaveAddressBook();
}

AnsiString TMainForm::GetGroupNames() const { return FAddressBook.GetGroupNames(); }

void TMainForm::SaveAddressBook()
{
    // What could not be read of the file is in no tree; the file is kept
    // beside itself before the first save replaces it.
    if (FPersonFileNotWhole) KeepUnreadPersonFile();
    // Replaced whole or not at all; on failure the change stays in the tree
    // for the next save, and the sort and refresh below are skipped.
    WriteFileAtomic(FFiles.PersonFileName, FAddressBook.FileText());
    TTreeNode* Keep = SelectedNode();
    FAddressBook.SortAll();
    TreeChanged(Keep);
    RefreshRecipients();
}

void TMainForm::LoadAddressBook()
{
    if (!QFile::exists(FFiles.PersonFileName)) return;
    QByteArray Bytes = ReadFileOrRaise(FFiles.PersonFileName);
    if (!FAddressBook.LoadFileText(Bytes)) {
        FPersonFileUnread = std::move(Bytes);
        FPersonFileNotWhole = true;
    }
    TreeChanged(nullptr);
}

void TMainForm::KeepUnreadPersonFile()
{
    // "Personer.txt.bak", or the first free "Personer.txt.bak2", ".bak3" ...
    // when an earlier copy of other content lies there: no copy replaces one.
    QString Copy = FFiles.PersonFileName + QStringLiteral(".bak");
    for (int N = 2;; ++N) {
        QByteArray Existing;
        if (!QFile::exists(Copy) || (ReadWholeFile(Copy, Existing) && Existing == FPersonFileUnread)) break;
        Copy = FFiles.PersonFileName + QStringLiteral(".bak") + QString::number(N);
    }
    if (!QFile::exists(Copy)) WriteFileAtomic(Copy, FPersonFileUnread);
    FPersonFileNotWhole = false;
    FPersonFileUnread.clear();
    FPrompter.Information(QStringLiteral("Information"),
                          QString::fromUtf8("Adressebogen kunne ikke læses helt fra \"%1\", så den oprindelige fil "
                                            "er gemt som \"%2\".")
                              .arg(QDir::toNativeSeparators(FFiles.PersonFileName), QDir::toNativeSeparators(Copy)));
}

// ---- Recipients ----------------------------------------------------------------

void TMainForm::RefreshRecipients()
{
    const TRecipients R = BuildRecipients(QStringToAnsi(ui->EditEkstraNumre->text()), FAddressBook);
    ui->ListBoxTilNummer->setUpdatesEnabled(false);
    FRecipientModel->SetEntries(R.Entries);
    ui->ListBoxTilNummer->setUpdatesEnabled(true);
    FDomesticCount = R.Domestic;
    FForeignCount = R.Foreign;
    UpdateMessageInfo();
}

const QList<AnsiString>& TMainForm::RecipientEntries() const { return FRecipientModel->Entries(); }

void TMainForm::ToggleNodeCheck(TTreeNode* Node)
{
    if (!Node) return;
    FAddressBook.ToggleNodeCheck(Node);
    FTreeModel->StatesChanged(Node);
    RefreshRecipients();
}

int TMainForm::CountTickedNodes() const { return FAddressBook.CountTickedNodes(); }

void TMainForm::TreeViewPersonerClick(TTreeNode* Node)
{
    // Only a click on the check box gets here; the press has selected the node.
    ToggleNodeCheck(Node);
}

bool TMainForm::TreeViewPersonerKeyDown(int Key)
{
    if (Key != Qt::Key_Space) return false;
    if (TTreeNode* Node = SelectedNode()) {
        ToggleNodeCheck(Node);
        return true;
    }
    // Nothing is selected: the item the view made current is not ticked
    // unseen, it only becomes the selected node, and the next Space ticks it.
    QTreeView* View = ui->TreeViewPersoner;
    const QModelIndex Current = View->currentIndex();
    if (Current.isValid()) View->selectionModel()->select(Current, QItemSelectionModel::ClearAndSelect);
    return true;
}

void TMainForm::TreeViewPersonerMouseDown(const QPoint& Pos)
{
    QTreeView* View = ui->TreeViewPersoner;
    if (!View->indexAt(Pos).isValid()) View->selectionModel()->clear();
}

void TMainForm::Fjernallecheck1Click()
{
    FAddressBook.UncheckAll();
    FTreeModel->AllStatesChanged();
    RefreshRecipients();
}

void TMainForm::EditEkstraNumreChange() { RefreshRecipients(); }

bool TMainForm::ListBoxTilNummerDragOver(const QMimeData* Data) const
{
    return Data && Data->hasFormat(QString::fromLatin1(PersonNodeMimeType));
}

void TMainForm::ListBoxTilNummerDragDrop()
{
    TTreeNode* Node = SelectedNode();
    if (!Node) return;
    // A drop always ends ticked, whatever the node was before.
    FAddressBook.SetNodeCheck(Node, StateUnticked);
    ToggleNodeCheck(Node);
}

// ---- Editing -------------------------------------------------------------------

void TMainForm::PopupMenuPersonerPopup()
{
    const TTreeNode* Node = SelectedNode();
    const bool Person = Node && Node->Level() == 1;
    const bool Group = Node && Node->Level() == 0;
    auto Item = [this](const char* Name) { return PopupMenuPersoner->findChild<QAction*>(QString::fromLatin1(Name)); };
    Item("Fjernallecheck1")->setEnabled(CountTickedNodes() > 0);
    Item("Redigervalgte1")->setEnabled(Person);
    Item("Sletvalgte1")->setEnabled(Person);
    Item("Redigergruppenavn1")->setEnabled(Group);
    Item("Sletgruppe1")->setEnabled(Group);
}

void TMainForm::Opretnyperson1Click()
{
    TOpretRetPersonForm Form(this);
    Form.FormCreate(GetGroupNames());
    if (const TTreeNode* Node = SelectedNode())
        Form.EditGruppe->setEditText(Q((Node->Level() == 0 ? Node : Node->Parent())->Caption()));
    if (FExecDialog(Form) != QDialog::Accepted) return;
    AddPerson(Form.Group(), Form.FirstName(), Form.LastName(), Form.Number(), true);
}

void TMainForm::Redigervalgte1Click()
{
    auto* Person = dynamic_cast<TPersonTreeNode*>(SelectedNode());
    if (!Person) return;
    TOpretRetPersonForm Form(this);
    Form.FormCreate(GetGroupNames());
    Form.SetValues(Person->Parent()->Caption(), Person->FFirstName, Person->FLastName, Person->FNumber);
    if (FExecDialog(Form) != QDialog::Accepted) return;
    // The edited person is a new node, and the selected one; with name and
    // number all emptied it is simply gone, its neighbour selected, and the
    // file is written so that tree and file agree.
    TTreeNode* Next = Neighbour(FAddressBook, Person);
    FAddressBook.DeleteNode(Person);
    TTreeNode* Edited = FAddressBook.AddPerson(Form.Group(), Form.FirstName(), Form.LastName(), Form.Number());
    TreeChanged(Edited ? Edited : Next);
    SaveAddressBook();
}

void TMainForm::Sletvalgte1Click()
{
    TTreeNode* Node = SelectedNode();
    if (!Node || Node->Level() != 1) return;
    if (!FPrompter.Question(QString::fromUtf8("Bekræft sletning"), QStringLiteral("Vil du slette valgte person?"), true))
        return;
    TTreeNode* Next = Neighbour(FAddressBook, Node);
    FAddressBook.DeleteNode(Node);
    TreeChanged(Next);
    SaveAddressBook();
}

void TMainForm::Redigergruppenavn1Click()
{
    TTreeNode* Group = SelectedNode();
    if (!Group || Group->Level() != 0) return;
    const QString Current = Q(Group->Caption());
    QString Value = Current;
    // The 255 characters limit what the user types; a longer name the
    // person dialog gave the group is shown and kept whole.
    const int Limit = qMax(255, int(Current.size()));
    if (!FPrompter.InputBox(QStringLiteral("Gruppe navn"), QStringLiteral("Indtast nyt gruppenavn"), Value, Limit))
        return;
    const AnsiString Name = TrimAnsi(QStringToAnsi(Value.left(Limit)));
    // Cancel, a blank or an unchanged name leaves the group and the file alone.
    if (Name.isEmpty() || Name == Group->Caption()) return;
    FAddressBook.SetGroupCaption(Group, Name);
    TreeChanged(Group);
    SaveAddressBook();
}

void TMainForm::Sletgruppe1Click()
{
    TTreeNode* Group = SelectedNode();
    if (!Group || Group->Level() != 0) return;
    if (!FPrompter.Question(QString::fromUtf8("Bekræft sletning"),
                            QString::fromUtf8("Er du sikker på at du vil slette gruppen og ALLE tilhørende personer?"),
                            true, TPrompter::Warning))
        return;
    TTreeNode* Next = Neighbour(FAddressBook, Group);
    FCollapsedGroups.remove(Group->Serial());
    FAddressBook.DeleteNode(Group);
    TreeChanged(Next);
    SaveAddressBook();
}

void TMainForm::EksportfraPelko1Click()
{
    FPrompter.Information(QStringLiteral("Information"),
                          QString::fromUtf8("Denne funktion understøttes ikke af Pelko... Endnu ;-)"));
}

// ---- Imports -------------------------------------------------------------------

void TMainForm::ImportfraCSVfil1Click()
{
    TImportFraCSVForm Form(this);
    if (FExecDialog(Form) != QDialog::Accepted) return;
    ImportCsvFile(Form.EditFilnavn->text());
}

void TMainForm::ImportCsvFile(const QString& FileName)
{
    bool HasLines = false;
    const QList<TImportedPerson> Persons = ParseCsvImport(CsvFileText(ReadFileOrRaise(FileName)), HasLines);
    if (!HasLines) return;
    AddPersons(CsvImportGroup, Persons);
}

void TMainForm::AddPersons(const AnsiString& Group, const QList<TImportedPerson>& Persons)
{
    TTreeNode* Keep = SelectedNode();
    FAddressBook.BeginUpdate();
    for (const TImportedPerson& P : Persons) FAddressBook.AddPerson(Group, P.FirstName, P.LastName, P.Number);
    FAddressBook.EndUpdate();
    TreeChanged(Keep);
    SaveAddressBook();
}

void TMainForm::ImportfraPelko1Click()
{
    if (FLogonState != lsLoggedOn) return;
    RequestRemoteContacts();
    ui->TreeViewPersoner->setEnabled(false);
}

void TMainForm::RequestRemoteContacts()
{
    FRequest = GetRemoteContactsTemplate();
    FillCredentials();
    ShowStatus("Henter adressebog fra Pelko", 2, 0, true);
    StartRequest(FRequest, "<GetRemoteContactsResult>", rkRemoteContacts);
}

void TMainForm::HandleRemoteContacts(const AnsiString& Result)
{
    // Usable again before anything below can fail, or a failed save would
    // leave the address book locked for the rest of the run.
    ui->TreeViewPersoner->setEnabled(true);
    ShowStatus("Adresebog modtaget", 2, 5, true);
    ImportRemoteContacts(Result);
}

void TMainForm::ImportRemoteContacts(const AnsiString& Text)
{
    AddPersons(RemoteImportGroup, ParseRemoteContacts(Text));
}
