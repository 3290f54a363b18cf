#include "addressbook/AddressBookPage.h"
#include "addressbook/ContactImport.h"
#include "addressbook/ImportFraCSVUnit.h"
#include "addressbook/OpretRetPersonUnit.h"
#include "addressbook/PersonTreeModel.h"
#include "addressbook/RecipientListModel.h"
#include "addressbook/Recipients.h"
#include <QComboBox>
#include "addressbook/StateImageDelegate.h"
#include "platform/AnsiValidator.h"
#include "platform/Errors.h"
#include "platform/Failure.h"
#include "platform/FocusRing.h"
#include "platform/PageHost.h"
#include "platform/Prompter.h"
#include "platform/TextFile.h"
#include "service/Account.h"
#include "service/Templates.h"
#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QDragMoveEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QTreeView>
#include <algorithm>
#include <cerrno>
#include <limits>

namespace {
QString Q(const AnsiString& Ansi) { return AnsiToQString(Ansi); }

// The recipient list as a reader names it: with how many it holds, which a
// reader does not tell of an empty list ("Til nummer, ingen modtagere").
QString RecipientListName(qsizetype Count)
{
    if (Count == 0) return QStringLiteral("Til nummer, ingen modtagere");
    return QStringLiteral("Til nummer, %1 %2").arg(Count).arg(Count == 1 ? QStringLiteral("modtager") : QStringLiteral("modtagere"));
}

// The two import commands, as the menu names them and as their boxes are titled.
constexpr const char* RemoteImportCaption = "Import fra Pelko";
constexpr const char* CsvImportCaption = "Import fra CSV fil";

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

TAddressBookPage::TAddressBookPage(QWidget* Area, TPageHost& Host, TAccount& Account, const QString& PersonFileName,
                                   QObject* Parent)
    : QObject(Parent)
    , FHost(Host)
    , FAccount(Account)
    , FPersonFileName(PersonFileName)
    , TreeViewPersoner(PageControl<QTreeView>(Area, "TreeViewPersoner"))
    , ListBoxTilNummer(PageControl<QListView>(Area, "ListBoxTilNummer"))
    , EditEkstraNumre(PageControl<QLineEdit>(Area, "EditEkstraNumre"))
    , FTreeModel(new TPersonTreeModel(FAddressBook, this))
    , FRecipientModel(new TRecipientListModel(this))
{
    // The address book is read and sorted beside the building of the rest
    // of the window; LoadAddressBook takes it over.
    FAddressBook.StartLoad(FPersonFileName);
    TreeViewPersoner->setModel(FTreeModel);
    TreeViewPersoner->setItemDelegate(new TStateImageDelegate(TreeViewPersoner));
    ListBoxTilNummer->setModel(FRecipientModel);
    ListBoxTilNummer->setAccessibleName(RecipientListName(0));
    // An empty tree or list would show no focus at all.
    ShowFocusRing(TreeViewPersoner);
    ShowFocusRing(ListBoxTilNummer);
    EditEkstraNumre->setValidator(new TAnsiValidator(this));
    // A pasted list of numbers is taken whole (the default limit of 32767
    // characters would cut it, and the last number with it).
    EditEkstraNumre->setMaxLength(std::numeric_limits<int>::max());
    BuildMenu();
    BindEvents();
}

void TAddressBookPage::BuildMenu()
{
    FPopupMenuPersoner = new QMenu(TreeViewPersoner);
    FPopupMenuPersoner->setObjectName(QStringLiteral("PopupMenuPersoner"));
    // Each command has its own access key (the underlined letter).
    struct TItem { const char* Name; const char* Caption; void (TAddressBookPage::*Handler)(); };
    const TItem Items[] = {
        {"Fjernallecheck1", "&Fjern alle check", &TAddressBookPage::Fjernallecheck1Click},
        {"N1", "-", nullptr},
        {"Redigervalgte1", "&Rediger valgte person", &TAddressBookPage::Redigervalgte1Click},
        {"Opretnyperson1", "&Opret ny person", &TAddressBookPage::Opretnyperson1Click},
        {"Sletvalgte1", "&Slet valgte person", &TAddressBookPage::Sletvalgte1Click},
        {"N2", "-", nullptr},
        {"Redigergruppenavn1", "Rediger gruppe &navn", &TAddressBookPage::Redigergruppenavn1Click},
        {"Sletgruppe1", "Slet &gruppe", &TAddressBookPage::Sletgruppe1Click},
        {"N4", "-", nullptr},
        {"ImportfraPelko1", "&Import fra Pelko", &TAddressBookPage::ImportfraPelko1Click},
        {"ImportfraCSVfil1", "Import fra &CSV fil", &TAddressBookPage::ImportfraCSVfil1Click},
        {"EksportfraPelko1", "&Eksport til Pelko", &TAddressBookPage::EksportfraPelko1Click},
    };
    for (const TItem& I : Items) {
        QAction* Action = I.Handler ? FPopupMenuPersoner->addAction(QString::fromUtf8(I.Caption))
                                    : FPopupMenuPersoner->addSeparator();
        Action->setObjectName(QString::fromLatin1(I.Name));
        if (I.Handler) {
            auto Handler = I.Handler;
            connect(Action, &QAction::triggered, this,
                    [this, Handler] { RunHandler(FHost.Prompter(), [this, Handler] { (this->*Handler)(); }); });
        }
    }
}

void TAddressBookPage::BindEvents()
{
    // The view hands a click on a check box (and nothing else) to the model.
    connect(FTreeModel, &TPersonTreeModel::CheckClicked, this,
            [this](TTreeNode* Node) { RunHandler(FHost.Prompter(), [this, Node] { TreeViewPersonerClick(Node); }); });
    TreeViewPersoner->installEventFilter(this);
    TreeViewPersoner->viewport()->installEventFilter(this);
    // Which groups the user collapsed, so that a change of the tree leaves them so.
    connect(TreeViewPersoner, &QTreeView::collapsed, this, [this](const QModelIndex& I) {
        if (const TTreeNode* N = FTreeModel->Node(I); N && N->Level() == 0) FCollapsedGroups.insert(N->Serial());
    });
    connect(TreeViewPersoner, &QTreeView::expanded, this, [this](const QModelIndex& I) {
        if (const TTreeNode* N = FTreeModel->Node(I)) FCollapsedGroups.remove(N->Serial());
    });
    ListBoxTilNummer->viewport()->installEventFilter(this);
    TreeViewPersoner->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeViewPersoner, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        // A right click selects the node under the mouse before the menu opens.
        const QModelIndex Item = TreeViewPersoner->indexAt(Pos);
        if (Item.isValid()) TreeViewPersoner->setCurrentIndex(Item);
        ShowPopupMenuPersoner(TreeViewPersoner->viewport()->mapToGlobal(Pos));
    });
    connect(EditEkstraNumre, &QLineEdit::textChanged, this,
            [this] { RunHandler(FHost.Prompter(), [this] { EditEkstraNumreChange(); }); });
    connect(&FAccount, &TAccount::Answered, this, [this](quint8 Kind, const AnsiString& Result) {
        if (Kind == rkRemoteContacts) RunHandler(FHost.Prompter(), [&] { HandleRemoteContacts(Result); });
    });
    connect(&FAccount, &TAccount::Failed, this, [this](quint8 Kind) {
        if (Kind == rkRemoteContacts) TreeViewPersoner->setEnabled(true);
    });
}

void TAddressBookPage::ShowPopupMenuPersoner(const QPoint& GlobalPos)
{
    RunHandler(FHost.Prompter(), [this] { PopupMenuPersonerPopup(); });
    FPopupMenuPersoner->popup(GlobalPos);
}

void TAddressBookPage::PopupMenuPersonerByKeyboard()
{
    // At the selected node, below its caption, or at the tree's corner
    // when no node is selected (or it lies out of sight).
    QTreeView* View = TreeViewPersoner;
    QPoint At(0, 0);
    if (const TTreeNode* Node = SelectedNode()) {
        const QModelIndex Index = FTreeModel->IndexOf(Node);
        View->scrollTo(Index);
        const QRect Rect = View->visualRect(Index);
        if (Rect.isValid() && View->viewport()->rect().intersects(Rect))
            At = QPoint(Rect.left() + std::min(Rect.width() / 2, 2 * View->indentation()), Rect.bottom());
    }
    ShowPopupMenuPersoner(View->viewport()->mapToGlobal(At));
}

bool TAddressBookPage::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == TreeViewPersoner && Event->type() == QEvent::KeyPress) {
        // Shift+F10 and the menu key open the menu, as a right click does.
        const auto* Key = static_cast<QKeyEvent*>(Event);
        const Qt::KeyboardModifiers Mods = Key->modifiers() & ~Qt::KeypadModifier;
        if ((Key->key() == Qt::Key_F10 && Mods == Qt::ShiftModifier) || (Key->key() == Qt::Key_Menu && Mods == Qt::NoModifier)) {
            PopupMenuPersonerByKeyboard();
            return true;
        }
        bool Taken = false;
        RunHandler(FHost.Prompter(), [&] { Taken = TreeViewPersonerKeyDown(static_cast<QKeyEvent*>(Event)->key()); });
        if (Taken) return true;
    }
    if (Watched == TreeViewPersoner->viewport() && Event->type() == QEvent::MouseButtonPress)
        RunHandler(FHost.Prompter(),
                   [&] { TreeViewPersonerMouseDown(static_cast<QMouseEvent*>(Event)->position().toPoint()); });
    if (Watched == ListBoxTilNummer->viewport()) {
        const QEvent::Type T = Event->type();
        if (T == QEvent::DragEnter || T == QEvent::DragMove) {
            auto* Drag = static_cast<QDragMoveEvent*>(Event);
            if (ListBoxTilNummerDragOver(Drag->mimeData())) Drag->acceptProposedAction();
            else Drag->ignore();
            return true;
        }
        if (T == QEvent::Drop) {
            auto* Drop = static_cast<QDropEvent*>(Event);
            if (ListBoxTilNummerDragOver(Drop->mimeData())) {
                Drop->acceptProposedAction();
                RunHandler(FHost.Prompter(), [this] { ListBoxTilNummerDragDrop(); });
            }
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

// ---- Model and file ------------------------------------------------------------

TTreeNode* TAddressBookPage::SelectedNode() const
{
    // The view makes an item current without showing it selected (when it
    // gets the focus with none), and a click on empty space leaves the
    // current item as it was: only a node the user sees selected counts.
    const QModelIndexList Selected = TreeViewPersoner->selectionModel()->selectedIndexes();
    return Selected.isEmpty() ? nullptr : FTreeModel->Node(Selected.first());
}

void TAddressBookPage::TreeChanged(TTreeNode* Keep)
{
    QTreeView* View = TreeViewPersoner;
    // The view is told which rows changed, and keeps what was expanded and
    // selected and where it was scrolled to. New groups open; the groups the
    // user collapsed are known by their serials, which a node made later
    // never shares.
    // A current row that goes makes the view move to the row it takes as
    // current instead, which is not where the user looks.
    const bool AutoScroll = View->hasAutoScroll();
    View->setAutoScroll(false);
    FTreeModel->Sync();
    View->setAutoScroll(AutoScroll);
    for (int G = 0; G < FAddressBook.GroupCount(); ++G) {
        const TTreeNode* Group = FAddressBook.Group(G);
        if (!FCollapsedGroups.contains(Group->Serial())) View->expand(FTreeModel->IndexOf(Group));
    }
    if (Keep && Keep->Parent()) View->expand(FTreeModel->IndexOf(Keep->Parent()));
    if (!Keep) {
        View->selectionModel()->clear();
        return;
    }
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

TTreeNode* TAddressBookPage::FindGroup(const AnsiString& Name) const { return FAddressBook.FindGroup(Name); }

void TAddressBookPage::AddPerson(const AnsiString& Group, const AnsiString& FirstName, const AnsiString& LastName,
                          const AnsiString& Number, bool Save)
{
    // The new person becomes the selected node, shown in its group.
    TPersonTreeNode* Added = FAddressBook.AddPerson(Group, FirstName, LastName, Number);
    if (!Added) return;
    TreeChanged(Added);
    if (Save) SaveAddressBook();
}

AnsiString TAddressBookPage::GetGroupNames() const { return FAddressBook.GetGroupNames(); }

void TAddressBookPage::SaveAddressBook()
{
    // What could not be read of the file is in no tree; the file is kept
    // beside itself before the first save replaces it.
    if (FPersonFileNotWhole) KeepUnreadPersonFile();
    // Replaced whole or not at all; on failure the change stays in the tree
    // for the next save, and the sort and refresh below are skipped.
    WriteFileAtomic(FPersonFileName, FAddressBook.FileText());
    TTreeNode* Keep = SelectedNode();
    FAddressBook.SortAll();
    TreeChanged(Keep);
    RefreshRecipients();
}

void TAddressBookPage::LoadAddressBook()
{
    QByteArray Bytes;
    bool Whole = false;
    if (!FAddressBook.TakeLoad(Bytes, Whole)) {
        if (!QFile::exists(FPersonFileName)) return;
        Bytes = ReadFileOrRaise(FPersonFileName);
        Whole = FAddressBook.LoadFileText(Bytes);
    }
    if (!Whole) {
        FPersonFileUnread = std::move(Bytes);
        FPersonFileNotWhole = true;
    }
    TreeChanged(nullptr);
}

void TAddressBookPage::KeepUnreadPersonFile()
{
    // "Personer.txt.bak", or the first free "Personer.txt.bak2", ".bak3" ...
    // when an earlier copy of other content lies there: no copy replaces one.
    QString Copy = FPersonFileName + QStringLiteral(".bak");
    for (int N = 2;; ++N) {
        QByteArray Existing;
        if (!QFile::exists(Copy) || (ReadWholeFile(Copy, Existing) && Existing == FPersonFileUnread)) break;
        Copy = FPersonFileName + QStringLiteral(".bak") + QString::number(N);
    }
    if (!QFile::exists(Copy)) WriteFileAtomic(Copy, FPersonFileUnread);
    FPersonFileNotWhole = false;
    FPersonFileUnread.clear();
    FHost.Prompter().Information(QStringLiteral("Information"),
                          QString::fromUtf8("Adressebogen kunne ikke læses helt fra \"%1\", så den oprindelige fil "
                                            "er gemt som \"%2\".")
                              .arg(QDir::toNativeSeparators(FPersonFileName), QDir::toNativeSeparators(Copy)));
}

// ---- Recipients ----------------------------------------------------------------

void TAddressBookPage::RefreshRecipients()
{
    const TRecipients R = BuildRecipients(QStringToAnsi(EditEkstraNumre->text()), FAddressBook);
    ListBoxTilNummer->setUpdatesEnabled(false);
    FRecipientModel->SetEntries(R.Entries);
    ListBoxTilNummer->setUpdatesEnabled(true);
    ListBoxTilNummer->setAccessibleName(RecipientListName(R.Entries.size()));
    emit RecipientsChanged(R.Entries, R.Domestic, R.Foreign);
}

const QList<AnsiString>& TAddressBookPage::RecipientEntries() const { return FRecipientModel->Entries(); }

void TAddressBookPage::ToggleNodeCheck(TTreeNode* Node)
{
    if (!Node) return;
    FAddressBook.ToggleNodeCheck(Node);
    FTreeModel->StatesChanged(Node);
    QList<const TTreeNode*> Changed{Node};
    for (int I = 0; I < Node->ChildCount(); ++I) Changed << Node->Child(I);
    TellReaderOfStates(Changed);
    // A reader says nothing of a tick by itself (and never of a group's,
    // which it takes for a node that opens): it is told.
    FHost.Announce(TPersonTreeModel::SpokenText(Node));
    RefreshRecipients();
}

int TAddressBookPage::ShownRow(const TTreeNode* Node) const
{
    int Row = 0;
    for (int G = 0; G < FAddressBook.GroupCount(); ++G) {
        const TTreeNode* Group = FAddressBook.Group(G);
        const bool Open = TreeViewPersoner->isExpanded(FTreeModel->IndexOf(Group));
        if (Group == Node) return Row;
        if (Node->Parent() == Group) return Open ? Row + 1 + Node->Index() : -1;
        Row += 1 + (Open ? Group->ChildCount() : 0);
    }
    return -1;
}

void TAddressBookPage::TellReaderOfStates(const QList<const TTreeNode*>& Nodes)
{
    // Only while assistive technology listens: each node's row is one of
    // its objects, made on asking.
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* Tree = QAccessible::queryAccessibleInterface(TreeViewPersoner);
    QAccessibleTableInterface* Table = Tree ? Tree->tableInterface() : nullptr;
    if (!Table) return;
    for (const TTreeNode* Node : Nodes) {
        const int Row = ShownRow(Node);
        if (Row < 0 || Row >= Table->rowCount()) continue; // inside a closed group: no row to tell of
        QAccessibleInterface* Cell = Table->cellAt(Row, 0);
        if (!Cell) continue;
        // Its name carries the tick (a reader keeps names until told), and
        // the check state itself for readers that read it.
        QAccessibleEvent Name(Cell, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&Name);
        QAccessible::State Checked;
        Checked.checked = true;
        QAccessibleStateChangeEvent State(Cell, Checked);
        QAccessible::updateAccessibility(&State);
    }
}

int TAddressBookPage::CountTickedNodes() const { return FAddressBook.CountTickedNodes(); }

void TAddressBookPage::TreeViewPersonerClick(TTreeNode* Node)
{
    // Only a click on the check box gets here; the press has selected the node.
    ToggleNodeCheck(Node);
}

bool TAddressBookPage::TreeViewPersonerKeyDown(int Key)
{
    if (Key != Qt::Key_Space) return false;
    // The node the focus frame marks is the current one, selected or not
    // (the view makes one current when it gets the focus): Space ticks that
    // node and selects it, so that the menu's commands act on it too.
    QTreeView* View = TreeViewPersoner;
    TTreeNode* Node = FTreeModel->Node(View->currentIndex());
    if (!Node) Node = SelectedNode();
    if (!Node) return true;
    View->selectionModel()->setCurrentIndex(FTreeModel->IndexOf(Node), QItemSelectionModel::ClearAndSelect);
    ToggleNodeCheck(Node);
    return true;
}

void TAddressBookPage::TreeViewPersonerMouseDown(const QPoint& Pos)
{
    QTreeView* View = TreeViewPersoner;
    if (!View->indexAt(Pos).isValid()) View->selectionModel()->clear();
}

void TAddressBookPage::Fjernallecheck1Click()
{
    FAddressBook.UncheckAll();
    FTreeModel->AllStatesChanged();
    QList<const TTreeNode*> All;
    for (int G = 0; G < FAddressBook.GroupCount(); ++G) {
        const TTreeNode* Group = FAddressBook.Group(G);
        All << Group;
        for (int I = 0; I < Group->ChildCount(); ++I) All << Group->Child(I);
    }
    TellReaderOfStates(All);
    RefreshRecipients();
}

void TAddressBookPage::EditEkstraNumreChange() { RefreshRecipients(); }

AnsiString TAddressBookPage::ExtraNumbers() const { return QStringToAnsi(EditEkstraNumre->text()); }

bool TAddressBookPage::PutBackExtraNumbers(const AnsiString& Numbers)
{
    if (Numbers.isEmpty() || !EditEkstraNumre->text().isEmpty()) return false;
    EditEkstraNumre->setText(AnsiToQString(Numbers)); // the recipients follow through its change event
    return true;
}

bool TAddressBookPage::ListBoxTilNummerDragOver(const QMimeData* Data) const
{
    return Data && Data->hasFormat(QString::fromLatin1(PersonNodeMimeType));
}

void TAddressBookPage::ListBoxTilNummerDragDrop()
{
    TTreeNode* Node = SelectedNode();
    if (!Node) return;
    // A drop always ends ticked, whatever the node was before.
    FAddressBook.SetNodeCheck(Node, StateUnticked);
    ToggleNodeCheck(Node);
}

// ---- Editing -------------------------------------------------------------------

void TAddressBookPage::PopupMenuPersonerPopup()
{
    const TTreeNode* Node = SelectedNode();
    const bool Person = Node && Node->Level() == 1;
    const bool Group = Node && Node->Level() == 0;
    auto Item = [this](const char* Name) { return FPopupMenuPersoner->findChild<QAction*>(QString::fromLatin1(Name)); };
    Item("Fjernallecheck1")->setEnabled(CountTickedNodes() > 0);
    Item("Redigervalgte1")->setEnabled(Person);
    Item("Sletvalgte1")->setEnabled(Person);
    Item("Redigergruppenavn1")->setEnabled(Group);
    Item("Sletgruppe1")->setEnabled(Group);
}

void TAddressBookPage::Opretnyperson1Click()
{
    TOpretRetPersonForm Form(FHost.DialogParent());
    Form.FormCreate(GetGroupNames());
    if (const TTreeNode* Node = SelectedNode())
        Form.SetGroup((Node->Level() == 0 ? Node : Node->Parent())->Caption());
    if (FHost.ExecDialog(Form) != QDialog::Accepted) return;
    AddPerson(Form.Group(), Form.FirstName(), Form.LastName(), Form.Number(), true);
}

void TAddressBookPage::Redigervalgte1Click()
{
    auto* Person = dynamic_cast<TPersonTreeNode*>(SelectedNode());
    if (!Person) return;
    TOpretRetPersonForm Form(FHost.DialogParent());
    Form.FormCreate(GetGroupNames());
    Form.SetValues(Person->Parent()->Caption(), Person->FirstName(), Person->LastName(), Person->Number());
    if (FHost.ExecDialog(Form) != QDialog::Accepted) return;
    // The edited person is a new node, and the selected one; with name and
    // number all emptied it is simply gone, its neighbour selected, and the
    // file is written so that tree and file agree.
    TTreeNode* Next = Neighbour(FAddressBook, Person);
    FAddressBook.DeleteNode(Person);
    TTreeNode* Edited = FAddressBook.AddPerson(Form.Group(), Form.FirstName(), Form.LastName(), Form.Number());
    TreeChanged(Edited ? Edited : Next);
    SaveAddressBook();
}

void TAddressBookPage::Sletvalgte1Click()
{
    TTreeNode* Node = SelectedNode();
    if (!Node || Node->Level() != 1) return;
    if (!FHost.Prompter().Question(QString::fromUtf8("Bekræft sletning"), QStringLiteral("Vil du slette valgte person?"), true))
        return;
    TTreeNode* Next = Neighbour(FAddressBook, Node);
    FAddressBook.DeleteNode(Node);
    TreeChanged(Next);
    SaveAddressBook();
}

void TAddressBookPage::Redigergruppenavn1Click()
{
    TTreeNode* Group = SelectedNode();
    if (!Group || Group->Level() != 0) return;
    const QString Current = Q(Group->Caption());
    QString Value = Current;
    // The 255 characters limit what the user types; a longer name the
    // person dialog gave the group is shown and kept whole.
    const int Limit = qMax(255, int(Current.size()));
    if (!FHost.Prompter().InputBox(QStringLiteral("Gruppe navn"), QStringLiteral("Indtast nyt gruppenavn"), Value, Limit))
        return;
    const AnsiString Name = TrimAnsi(QStringToAnsi(Value.left(Limit)));
    // Cancel, a blank or an unchanged name leaves the group and the file alone.
    if (Name.isEmpty() || Name == Group->Caption()) return;
    FAddressBook.SetGroupCaption(Group, Name);
    TreeChanged(Group);
    SaveAddressBook();
}

void TAddressBookPage::Sletgruppe1Click()
{
    TTreeNode* Group = SelectedNode();
    if (!Group || Group->Level() != 0) return;
    if (!FHost.Prompter().Question(QString::fromUtf8("Bekræft sletning"),
                            QString::fromUtf8("Er du sikker på at du vil slette gruppen og ALLE tilhørende personer?"),
                            true, TPrompter::Warning))
        return;
    TTreeNode* Next = Neighbour(FAddressBook, Group);
    FCollapsedGroups.remove(Group->Serial());
    FAddressBook.DeleteNode(Group);
    TreeChanged(Next);
    SaveAddressBook();
}

void TAddressBookPage::EksportfraPelko1Click()
{
    FHost.Prompter().Information(QStringLiteral("Information"),
                          QString::fromUtf8("Denne funktion understøttes ikke af Pelko... Endnu ;-)"));
}

// ---- Imports -------------------------------------------------------------------

namespace {
// Opens a file for an import, raising the system's file-open error naming
// the file, as reading it whole did.
std::unique_ptr<QFile> OpenFileOrRaise(const QString& FileName)
{
    if (FileName.isEmpty()) throw EInOutError(QStringLiteral("\"\": ") + qt_error_string(ENOENT));
    auto File = std::make_unique<QFile>(FileName);
    // Read a chunk at a time straight into the reader's buffer: no copy in
    // between, and a pipe gives what it has instead of filling a buffer.
    if (!File->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EInOutError(FileName + QStringLiteral(": ") + File->errorString());
    return File;
}

// A cap as the user reads it ("1.048.576").
QString Amount(qsizetype N) { return QLocale(QLocale::Danish).toString(qlonglong(N)); }
}

void TAddressBookPage::ImportfraCSVfil1Click()
{
    if (FImport) return;
    TImportFraCSVForm Form(FHost.DialogParent());
    if (FHost.ExecDialog(Form) != QDialog::Accepted) return;
    ImportCsvFile(Form.FileName());
}

void TAddressBookPage::ImportCsvFile(const QString& FileName)
{
    if (FImport) return;
    std::unique_ptr<QFile> File = OpenFileOrRaise(FileName);
    StartImport(new TContactImportThread(std::move(File), FCsvLimits, FAddressBook.SnapshotGroup(CsvImportGroup), this),
                FileName);
}

void TAddressBookPage::StartImport(TContactImportThread* Thread, const QString& Source)
{
    FImport = Thread;
    FImportSource = Source;
    const bool Remote = Thread->Remote();
    // The address book takes no input until the persons have joined it.
    TreeViewPersoner->setEnabled(false);
    auto* Box = new QProgressDialog(FHost.DialogParent());
    FImportProgress = Box;
    Box->setObjectName(QStringLiteral("ImportProgress"));
    // The file's name is the user's, shown as it stands.
    auto* Label = new QLabel(Box);
    Label->setTextFormat(Qt::PlainText);
    Box->setLabel(Label);
    Box->setWindowTitle(QString::fromUtf8(Remote ? RemoteImportCaption : CsvImportCaption));
    Box->setLabelText(Remote ? QString::fromUtf8("Lægger kontakterne fra Pelko i adressebogen …")
                             : QString::fromUtf8("Læser \"%1\" …").arg(QFileInfo(Source).fileName()));
    Box->setCancelButtonText(QStringLiteral("Annuller"));
    // Not modal: the rest of the window stays usable, and a modal box would
    // run the event loop inside every step it shows, so that the end of the
    // import could come while the box is still busy showing a step.
    Box->setWindowModality(Qt::NonModal);
    Box->setAutoClose(false);
    Box->setAutoReset(false);
    // Shown only when the import takes a while; a small file comes and
    // goes without a box.
    Box->setMinimumDuration(500);
    Box->setRange(0, 1000);
    Box->setValue(0);
    connect(Box, &QProgressDialog::canceled, this, [this] { CancelImport(); });
    connect(Thread, &TContactImportThread::Progress, this, &TAddressBookPage::ImportProgressed);
    connect(Thread, &QThread::finished, this, &TAddressBookPage::ImportDone);
    Thread->start();
}

void TAddressBookPage::CancelImport()
{
    if (!FImport) return;
    FImport->Cancel();
    if (FImportProgress) FImportProgress->setLabelText(QString::fromUtf8("Annullerer …"));
}

void TAddressBookPage::ImportProgressed(qint64 Done, qint64 Total)
{
    if (FImportProgress && !FImportProgress->wasCanceled()) {
        // A pipe gives no size: the box then shows that work goes on.
        if (Total <= 0) FImportProgress->setRange(0, 0);
        else FImportProgress->setValue(int(qMin<qint64>(1000, Done * 1000 / Total)));
        if (Total > 0 && Done >= Total)
            FImportProgress->setLabelText(QString::fromUtf8("Lægger personerne i adressebogen …"));
    }
    emit ImportProgress(Done, Total);
}

void TAddressBookPage::ImportDone()
{
    std::unique_ptr<TContactImportThread> Thread(FImport);
    FImport = nullptr;
    if (!Thread) return;
    Thread->wait();
    delete FImportProgress.data();
    // Usable again before anything below can fail, or a failed save would
    // leave the address book locked for the rest of the run.
    TreeViewPersoner->setEnabled(true);
    RunHandler(FHost.Prompter(), [&] { FinishImport(*Thread); });
    emit ImportFinished();
}

void TAddressBookPage::FinishImport(TContactImportThread& Thread)
{
    const bool Remote = Thread.Remote();
    const QString Caption = QString::fromUtf8(Remote ? RemoteImportCaption : CsvImportCaption);
    const TContactImport& Import = Thread.Import();
    if (Import.Cancelled) {
        FHost.ShowStatus(QStringToAnsi(Caption) + " annulleret", 2, 5, true);
        return;
    }
    switch (Import.Error) {
    case TCsvError::None:
        break;
    case TCsvError::ReadFailed:
        throw EInOutError(FImportSource + QStringLiteral(": ") + Import.ReadError);
    case TCsvError::LineTooLong:
        FHost.Prompter().Error(Caption, QString::fromUtf8("Filen kan ikke importeres: linje %1 er længere end %2 tegn.")
                                            .arg(Import.ErrorLine).arg(Amount(FCsvLimits.MaxLineBytes)));
        return;
    case TCsvError::TooManyColumns:
        FHost.Prompter().Error(Caption, QString::fromUtf8("Filen kan ikke importeres: dens første linje har mere end "
                                                          "%1 kolonner.")
                                            .arg(Amount(FCsvLimits.MaxColumns)));
        return;
    case TCsvError::RecordTooLong:
        FHost.Prompter().Error(Caption, QString::fromUtf8("Filen kan ikke importeres: et felt i anførselstegn, der "
                                                          "begynder i linje %1, er længere end %2 tegn.")
                                            .arg(Import.ErrorLine).arg(Amount(FCsvLimits.MaxLineBytes)));
        return;
    }
    if (!Remote && !Import.HasLines) {
        FHost.Prompter().Information(Caption, QString::fromUtf8("Filen er tom, så der er ikke importeret nogen personer."));
        return;
    }
    const AnsiString Group = Remote ? RemoteImportGroup : CsvImportGroup;
    TTreeNode* Keep = SelectedNode();
    const int Added = FAddressBook.AddBatch(Group, Thread.Batch());
    // The save lays the tree out anew, the new persons in it: done once,
    // since for a large import that is a good part of what the window's
    // thread still does. A save that fails leaves them in the tree all the
    // same, for the next save to write.
    try {
        SaveAddressBook();
    } catch (...) {
        TreeChanged(Keep);
        throw;
    }
    ShowImportSummary(Remote, Added, Import);
}

TAddressBookPage::~TAddressBookPage()
{
    if (!FImport) return;
    // Closing with an import under way: it stops at its next look, and
    // nothing of it is kept. One stuck in a read nothing can interrupt (a
    // pipe nobody writes to) is left to end on its own: it owns its inputs
    // and reaches nothing of the window.
    disconnect(FImport, nullptr, this, nullptr);
    FImport->Cancel();
    if (FImport->wait(2000)) delete FImport;
    else FImport->setParent(nullptr);
    FImport = nullptr;
    delete FImportProgress.data();
}

namespace {
// "1 linje" or "3 linjer": a count with its noun.
QString Counted(qsizetype N, const char* One, const char* Many)
{
    return QStringLiteral("%1 %2").arg(N).arg(QString::fromUtf8(N == 1 ? One : Many));
}

// One left-out line or contact, as the list of them shows it.
QString SkippedText(const TSkippedLine& S, qsizetype Columns, bool Remote)
{
    const QString Where = QString::fromUtf8(Remote ? "Kontakt %1: " : "Linje %1: ").arg(S.Line);
    switch (S.Reason) {
    case TSkipReason::FieldCount:
        return Where + QString::fromUtf8("forkert antal felter (%1 i stedet for %2)").arg(S.Fields).arg(Columns);
    case TSkipReason::NoNameNoNumber:
        return Where + QString::fromUtf8("intet navn og intet nummer");
    case TSkipReason::NoNumber:
        return Where + QString::fromUtf8("intet nummer (%1)").arg(Q(S.Name));
    case TSkipReason::InvalidNumber:
        return Where + (S.Name.isEmpty() ? QString::fromUtf8("ugyldigt nummer (%1)").arg(Q(S.Number))
                                         : QString::fromUtf8("ugyldigt nummer (%1: %2)").arg(Q(S.Name), Q(S.Number)));
    case TSkipReason::NoNumberColumn:
        return Where + QString::fromUtf8("ingen kolonne med nummer");
    case TSkipReason::UnclosedQuote:
        return Where + QString::fromUtf8("et anførselstegn slutter aldrig, så resten af filen er ikke læst");
    }
    return Where;
}

// How many left-out lines the list shows; a box taller than the screen
// would hide its own button.
constexpr qsizetype ShownSkips = 20;
}

void TAddressBookPage::ShowImportSummary(bool Remote, int Added, const TContactImport& Import)
{
    const AnsiString Group = Remote ? RemoteImportGroup : CsvImportGroup;
    const char* One = Remote ? "kontakt" : "linje";
    const char* Many = Remote ? "kontakter" : "linjer";
    // The group as the tree shows it: an existing group of the same name
    // keeps its own caption.
    const TTreeNode* Node = FindGroup(Group);
    const QString GroupName = Q(Node ? Node->Caption() : Group);
    QString Text = Added == 0   ? QString::fromUtf8("Ingen personer er importeret.")
                   : Added == 1 ? QString::fromUtf8("1 person er lagt i gruppen \"%1\".").arg(GroupName)
                                : QString::fromUtf8("%1 personer er lagt i gruppen \"%2\".")
                                      .arg(QString::number(Added), GroupName);
    // A second import of the same list adds nobody twice, and says so.
    if (Import.Duplicates > 0)
        Text += '\n' + Counted(Import.Duplicates, "person", "personer")
                + QString::fromUtf8(" var der i forvejen med samme nummer og er ikke lagt ind igen.");
    const qsizetype Skips = Import.Skipped.size();
    if (Skips == 0)
        Text += QString::fromUtf8(Remote ? "\nIngen kontakter er sprunget over." : "\nIngen linjer er sprunget over.");
    else
        Text += '\n' + Counted(Skips, One, Many) + QString::fromUtf8(" er sprunget over.");
    if (!Import.NumberColumn)
        Text += QString::fromUtf8("\nFilens første linje har ingen kolonne med et telefonnummer "
                                  "(som \"Nummer\", \"Mobil\" eller \"Telefon\").");
    // Letters read in the wrong character set would change names silently.
    if (Import.Utf8Lines > 0 && Import.AnsiLines > 0)
        Text += QString::fromUtf8("\nFilen har både linjer i UTF-8 og linjer i Windows-1252 (%1, den første er "
                                  "linje %2); hver linje er læst i sit eget tegnsæt.")
                    .arg(Counted(Import.AnsiLines, "linje", "linjer"))
                    .arg(Import.FirstAnsiLine);
    const QString Title = QString::fromUtf8(Remote ? RemoteImportCaption : CsvImportCaption);
    if (Skips == 0) {
        FHost.Prompter().Information(Title, Text);
        return;
    }
    Text += QString::fromUtf8("\n\nVil du se hvilke %1?").arg(QString::fromUtf8(Many));
    if (!FHost.Prompter().Question(Title, Text, true)) return;
    QStringList List;
    for (qsizetype I = 0; I < qMin(Skips, ShownSkips); ++I)
        List << SkippedText(Import.Skipped[I], Import.Columns, Remote);
    if (Skips > ShownSkips)
        List << QString::fromUtf8("... og %1 mere.").arg(Counted(Skips - ShownSkips, One, Many));
    FHost.Prompter().Information(Title, List.join('\n'));
}

void TAddressBookPage::ImportfraPelko1Click()
{
    if (FAccount.LogonState() != lsLoggedOn || FImport) return;
    RequestRemoteContacts();
    TreeViewPersoner->setEnabled(false);
}

void TAddressBookPage::RequestRemoteContacts()
{
    FHost.ShowStatus("Henter adressebog fra Pelko", 2, 0, true);
    FAccount.Request(GetRemoteContactsTemplate(), "<GetRemoteContactsResult>", rkRemoteContacts);
}

void TAddressBookPage::HandleRemoteContacts(const AnsiString& Result)
{
    FHost.ShowStatus("Adresebog modtaget", 2, 5, true);
    ImportRemoteContacts(Result);
}

void TAddressBookPage::ImportRemoteContacts(const AnsiString& Text)
{
    // One import at a time: the menu offers none while one runs.
    if (FImport) return;
    StartImport(new TContactImportThread(Text, FAddressBook.SnapshotGroup(RemoteImportGroup), this), QString());
}
