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
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>

namespace {
QString Q(const AnsiString& Ansi) { return AnsiToQString(Ansi); }

// Reads a whole file, raising the system's file-open error naming the file.
QByteArray ReadFileOrRaise(const QString& FileName)
{
    QFile File(FileName);
    if (FileName.isEmpty() || !File.open(QIODevice::ReadOnly))
        throw EInOutError(FileName + QStringLiteral(": ")
                          + (FileName.isEmpty() ? QStringLiteral("No file name given") : File.errorString()));
    QByteArray Bytes = File.readAll();
    if (File.error() != QFileDevice::NoError) throw EInOutError(FileName + QStringLiteral(": ") + File.errorString());
    return Bytes;
}
}

// ---- Model and file ------------------------------------------------------------

TTreeNode* TMainForm::SelectedNode() const { return FTreeModel->Node(ui->TreeViewPersoner->currentIndex()); }

void TMainForm::TreeChanged(TTreeNode* Keep)
{
    FTreeModel->Reset();
    ui->TreeViewPersoner->expandAll();
    if (Keep) ui->TreeViewPersoner->setCurrentIndex(FTreeModel->IndexOf(Keep));
}

TTreeNode* TMainForm::FindGroup(const AnsiString& Name) const { return FAddressBook.FindGroup(Name); }

void TMainForm::AddPerson(const AnsiString& Group, const AnsiString& FirstName, const AnsiString& LastName,
                          const AnsiString& Number, bool Save)
{
    TTreeNode* Keep = SelectedNode();
    if (!FAddressBook.AddPerson(Group, FirstName, LastName, Number)) return;
    TreeChanged(Keep);
    if (Save) SaveAddressBook();
}

AnsiString TMainForm::GetGroupNames() const { return FAddressBook.GetGroupNames(); }

void TMainForm::SaveAddressBook()
{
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
    FAddressBook.LoadFileText(ReadFileOrRaise(FFiles.PersonFileName));
    TreeChanged(nullptr);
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
    if (Key != Qt::Key_Space || !SelectedNode()) return false;
    ToggleNodeCheck(SelectedNode());
    return true;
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
    // The edited person is a new node; with name and number all emptied it
    // is simply gone, and the file is written so that tree and file agree.
    FAddressBook.DeleteNode(Person);
    FAddressBook.AddPerson(Form.Group(), Form.FirstName(), Form.LastName(), Form.Number());
    TreeChanged(nullptr);
    SaveAddressBook();
}

void TMainForm::Sletvalgte1Click()
{
    TTreeNode* Node = SelectedNode();
    if (!Node || Node->Level() != 1) return;
    if (!FPrompter.Question(QString::fromUtf8("Bekræft sletning"), QStringLiteral("Vil du slette valgte person?"), true))
        return;
    FAddressBook.DeleteNode(Node);
    TreeChanged(nullptr);
    SaveAddressBook();
}

void TMainForm::Redigergruppenavn1Click()
{
    TTreeNode* Group = SelectedNode();
    if (!Group || Group->Level() != 0) return;
    QString Value = Q(Group->Caption());
    if (!FPrompter.InputBox(QStringLiteral("Gruppe navn"), QStringLiteral("Indtast nyt gruppenavn"), Value))
        Value = Q(Group->Caption());
    const AnsiString Name = TrimAnsi(QStringToAnsi(Value.left(255)));
    if (Name.isEmpty()) return;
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
    FAddressBook.DeleteNode(Group);
    TreeChanged(nullptr);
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
