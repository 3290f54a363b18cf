#include "addressbook/AddressBookPage.h"
#include "addressbook/ContactImport.h"
#include "addressbook/ImportFraCSVUnit.h"
#include "addressbook/ImportRunner.h"
#include "addressbook/ImportSummary.h"
#include "addressbook/OpretRetPersonUnit.h"
#include "addressbook/PersonTreeModel.h"
#include "addressbook/Recipients.h"
#include "addressbook/StateImageDelegate.h"
#include "platform/Errors.h"
#include "platform/Failure.h"
#include "platform/FocusRing.h"
#include "platform/PageHost.h"
#include "platform/Prompter.h"
#include "service/Account.h"
#include "service/Templates.h"
#include "ui_AddressBookPage.h"
#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>
#include <algorithm>
#include <cerrno>

namespace {
QString Q(const AnsiString& Ansi) { return AnsiToQString(Ansi); }
}

TAddressBookPage::TAddressBookPage(TPageHost& Host, TAccount& Account, const QString& PersonFileName, QWidget* Parent)
    : QWidget(Parent)
    , ui(new Ui::TAddressBookPage)
    , FHost(Host)
    , FAccount(Account)
    , FPersonFile(PersonFileName)
    , FTreeModel(new TPersonTreeModel(FAddressBook, this))
    , FImport(new TImportRunner([this] { return FHost.DialogParent(); }, this))
{
    // The address book is read and sorted beside the building of the rest
    // of the window; LoadAddressBook takes it over.
    FAddressBook.StartLoad(PersonFileName);
    ui->setupUi(this);
    ui->TreeViewPersoner->setModel(FTreeModel);
    ui->TreeViewPersoner->setItemDelegate(new TStateImageDelegate(ui->TreeViewPersoner));
    // An empty tree would show no focus at all.
    ShowFocusRing(ui->TreeViewPersoner);
    // The page given the focus gives it to its tree.
    setFocusProxy(ui->TreeViewPersoner);
    BuildMenu();
    BindEvents();
}

TAddressBookPage::~TAddressBookPage()
{
    // An import under way stops, and nothing of it reaches the page.
    delete FImport;
    delete ui;
}

void TAddressBookPage::BuildMenu()
{
    FPopupMenuPersoner = new QMenu(ui->TreeViewPersoner);
    FPopupMenuPersoner->setObjectName(QStringLiteral("PopupMenuPersoner"));
    // Each command has its own access key (the underlined letter).
    struct TItem { QAction** Field; const char* Name; const char* Caption; void (TAddressBookPage::*Handler)(); };
    const TItem Items[] = {
        {&Fjernallecheck1, "Fjernallecheck1", "&Fjern alle check", &TAddressBookPage::Fjernallecheck1Click},
        {nullptr, "N1", nullptr, nullptr},
        {&Redigervalgte1, "Redigervalgte1", "&Rediger valgte person", &TAddressBookPage::Redigervalgte1Click},
        {&Opretnyperson1, "Opretnyperson1", "&Opret ny person", &TAddressBookPage::Opretnyperson1Click},
        {&Sletvalgte1, "Sletvalgte1", "&Slet valgte person", &TAddressBookPage::Sletvalgte1Click},
        {nullptr, "N2", nullptr, nullptr},
        {&Redigergruppenavn1, "Redigergruppenavn1", "Rediger gruppe &navn", &TAddressBookPage::Redigergruppenavn1Click},
        {&Sletgruppe1, "Sletgruppe1", "Slet &gruppe", &TAddressBookPage::Sletgruppe1Click},
        {nullptr, "N4", nullptr, nullptr},
        {&ImportfraPelko1, "ImportfraPelko1", "&Import fra Pelko", &TAddressBookPage::ImportfraPelko1Click},
        {&ImportfraCSVfil1, "ImportfraCSVfil1", "Import fra &CSV fil", &TAddressBookPage::ImportfraCSVfil1Click},
        {&EksportfraPelko1, "EksportfraPelko1", "&Eksport til Pelko", &TAddressBookPage::EksportfraPelko1Click},
    };
    for (const TItem& I : Items) {
        QAction* Action = I.Handler ? FPopupMenuPersoner->addAction(QString::fromUtf8(I.Caption))
                                    : FPopupMenuPersoner->addSeparator();
        Action->setObjectName(QString::fromLatin1(I.Name));
        if (!I.Handler) continue;
        *I.Field = Action;
        auto Handler = I.Handler;
        connect(Action, &QAction::triggered, this,
                [this, Handler] { RunHandler(FHost.Prompter(), [this, Handler] { (this->*Handler)(); }); });
    }
}

void TAddressBookPage::BindEvents()
{
    // The view hands a click on a check box (and nothing else) to the model.
    connect(FTreeModel, &TPersonTreeModel::CheckClicked, this,
            [this](TTreeNode* Node) { RunHandler(FHost.Prompter(), [this, Node] { TreeViewPersonerClick(Node); }); });
    ui->TreeViewPersoner->installEventFilter(this);
    ui->TreeViewPersoner->viewport()->installEventFilter(this);
    // Which groups the user collapsed, so that a change of the tree leaves them so.
    connect(ui->TreeViewPersoner, &QTreeView::collapsed, this, [this](const QModelIndex& I) {
        if (const TTreeNode* N = FTreeModel->Node(I); N && N->Level() == 0) FCollapsedGroups.insert(N->Serial());
    });
    connect(ui->TreeViewPersoner, &QTreeView::expanded, this, [this](const QModelIndex& I) {
        if (const TTreeNode* N = FTreeModel->Node(I)) FCollapsedGroups.remove(N->Serial());
    });
    connect(ui->TreeViewPersoner, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        // A right click selects the node under the mouse before the menu opens.
        const QModelIndex Item = ui->TreeViewPersoner->indexAt(Pos);
        if (Item.isValid()) ui->TreeViewPersoner->setCurrentIndex(Item);
        ShowPopupMenuPersoner(ui->TreeViewPersoner->viewport()->mapToGlobal(Pos));
    });
    connect(&FAccount, &TAccount::Answered, this, [this](quint8 Kind, const AnsiString& Result) {
        if (Kind == rkRemoteContacts) RunHandler(FHost.Prompter(), [&] { HandleRemoteContacts(Result); });
    });
    connect(&FAccount, &TAccount::Failed, this, [this](quint8 Kind) {
        if (Kind == rkRemoteContacts) ui->TreeViewPersoner->setEnabled(true);
    });
    connect(FImport, &TImportRunner::Progress, this, &TAddressBookPage::ImportProgress);
    connect(FImport, &TImportRunner::Finished, this, &TAddressBookPage::ImportEnded);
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
    QTreeView* View = ui->TreeViewPersoner;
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
    if (Watched == ui->TreeViewPersoner && Event->type() == QEvent::KeyPress) {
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
    if (Watched == ui->TreeViewPersoner->viewport() && Event->type() == QEvent::MouseButtonPress)
        RunHandler(FHost.Prompter(),
                   [&] { TreeViewPersonerMouseDown(static_cast<QMouseEvent*>(Event)->position().toPoint()); });
    return QWidget::eventFilter(Watched, Event);
}

// ---- Model and file ------------------------------------------------------------

TTreeNode* TAddressBookPage::SelectedNode() const
{
    // The view makes an item current without showing it selected (when it
    // gets the focus with none), and a click on empty space leaves the
    // current item as it was: only a node the user sees selected counts.
    const QModelIndexList Selected = ui->TreeViewPersoner->selectionModel()->selectedIndexes();
    return Selected.isEmpty() ? nullptr : FTreeModel->Node(Selected.first());
}

void TAddressBookPage::TreeChanged(TTreeNode* Keep)
{
    QTreeView* View = ui->TreeViewPersoner;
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
    const QString Copy = FPersonFile.KeepUnreadCopy();
    if (!Copy.isEmpty())
        FHost.Prompter().Information(QStringLiteral("Information"),
                                     QString::fromUtf8("Adressebogen kunne ikke læses helt fra \"%1\", så den "
                                                       "oprindelige fil er gemt som \"%2\".")
                                         .arg(QDir::toNativeSeparators(FPersonFile.FileName()),
                                              QDir::toNativeSeparators(Copy)));
    // Replaced whole or not at all; on failure the change stays in the tree
    // for the next save, and the sort and refresh below are skipped.
    FPersonFile.Save(FAddressBook);
    TTreeNode* Keep = SelectedNode();
    FAddressBook.SortAll();
    TreeChanged(Keep);
    RefreshRecipients();
}

void TAddressBookPage::LoadAddressBook()
{
    if (FPersonFile.Load(FAddressBook)) TreeChanged(nullptr);
}

// ---- Recipients ----------------------------------------------------------------

void TAddressBookPage::RefreshRecipients()
{
    const TRecipients R = BuildRecipients(FExtraNumbers, FAddressBook);
    FRecipientEntries = R.Entries;
    emit RecipientsChanged(R);
}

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
        const bool Open = ui->TreeViewPersoner->isExpanded(FTreeModel->IndexOf(Group));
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
    QAccessibleInterface* Tree = QAccessible::queryAccessibleInterface(ui->TreeViewPersoner);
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
    QTreeView* View = ui->TreeViewPersoner;
    TTreeNode* Node = FTreeModel->Node(View->currentIndex());
    if (!Node) Node = SelectedNode();
    if (!Node) return true;
    View->selectionModel()->setCurrentIndex(FTreeModel->IndexOf(Node), QItemSelectionModel::ClearAndSelect);
    ToggleNodeCheck(Node);
    return true;
}

void TAddressBookPage::TreeViewPersonerMouseDown(const QPoint& Pos)
{
    QTreeView* View = ui->TreeViewPersoner;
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

void TAddressBookPage::EditEkstraNumreChange(const AnsiString& Numbers)
{
    FExtraNumbers = Numbers;
    RefreshRecipients();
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
    Fjernallecheck1->setEnabled(CountTickedNodes() > 0);
    Redigervalgte1->setEnabled(Person);
    Sletvalgte1->setEnabled(Person);
    Redigergruppenavn1->setEnabled(Group);
    Sletgruppe1->setEnabled(Group);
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
}

bool TAddressBookPage::ImportRunning() const { return FImport->Running(); }

void TAddressBookPage::ImportfraCSVfil1Click()
{
    if (FImport->Running()) return;
    TImportFraCSVForm Form(FHost.DialogParent());
    if (FHost.ExecDialog(Form) != QDialog::Accepted) return;
    ImportCsvFile(Form.FileName());
}

void TAddressBookPage::ImportCsvFile(const QString& FileName)
{
    if (FImport->Running()) return;
    std::unique_ptr<QFile> File = OpenFileOrRaise(FileName);
    StartImport(new TContactImportThread(std::move(File), FCsvLimits, FAddressBook.SnapshotGroup(CsvImportGroup)),
                FileName);
}

void TAddressBookPage::StartImport(TContactImportThread* Thread, const QString& Source)
{
    // The address book takes no input until the persons have joined it.
    ui->TreeViewPersoner->setEnabled(false);
    FImport->Start(Thread, Source);
}

void TAddressBookPage::CancelImport() { FImport->Cancel(); }

void TAddressBookPage::ImportEnded(TContactImportThread& Thread, const QString& Source)
{
    // Usable again before anything below can fail, or a failed save would
    // leave the address book locked for the rest of the run.
    ui->TreeViewPersoner->setEnabled(true);
    RunHandler(FHost.Prompter(), [&] { FinishImport(Thread, Source); });
    emit ImportFinished();
}

void TAddressBookPage::FinishImport(TContactImportThread& Thread, const QString& Source)
{
    const bool Remote = Thread.Remote();
    const QString Caption = ImportCaption(Remote);
    const TContactImport& Import = Thread.Import();
    if (Import.Cancelled) {
        FHost.ShowStatus(QStringToAnsi(Caption) + " annulleret", 2, 5, true);
        return;
    }
    if (Import.Error == TCsvError::ReadFailed) throw EInOutError(Source + QStringLiteral(": ") + Import.ReadError);
    if (const QString Refusal = ImportRefusalText(Import, FCsvLimits, Remote); !Refusal.isEmpty()) {
        if (Import.Error != TCsvError::None) FHost.Prompter().Error(Caption, Refusal);
        else FHost.Prompter().Information(Caption, Refusal);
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

void TAddressBookPage::ShowImportSummary(bool Remote, int Added, const TContactImport& Import)
{
    // The group as the tree shows it: an existing group of the same name
    // keeps its own caption.
    const AnsiString Group = Remote ? RemoteImportGroup : CsvImportGroup;
    const TTreeNode* Node = FindGroup(Group);
    const QString Text = ImportSummaryText(Remote, Added, Q(Node ? Node->Caption() : Group), Import);
    const QString Title = ImportCaption(Remote);
    if (Import.Skipped.isEmpty()) {
        FHost.Prompter().Information(Title, Text);
        return;
    }
    if (!FHost.Prompter().Question(Title, Text, true)) return;
    FHost.Prompter().Information(Title, SkippedLinesText(Remote, Import));
}

void TAddressBookPage::ImportfraPelko1Click()
{
    if (FAccount.LogonState() != lsLoggedOn || FImport->Running()) return;
    RequestRemoteContacts();
    ui->TreeViewPersoner->setEnabled(false);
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
    if (FImport->Running()) return;
    StartImport(new TContactImportThread(Text, FAddressBook.SnapshotGroup(RemoteImportGroup)), QString());
}
