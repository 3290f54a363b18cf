#pragma once
// The address book, the left column of "Send SMS": the tree of groups and
// persons in "Personer.txt", ticking recipients (by the check boxes, the
// Space key, or a drop on the recipient list), the popup menu's editing
// commands with their two dialogs, and the imports from a CSV file and
// from the operator. The recipients it gives out are the ticked persons
// with the extra numbers the composer's field holds.
#include "addressbook/AddressBook.h"
#include "addressbook/ContactImport.h"
#include "addressbook/Recipients.h"
#include "platform/AnsiText.h"
#include <QList>
#include <QSet>
#include <QWidget>

class QAction;
class QMenu;
class QPoint;
class TAccount;
class TImportRunner;
class TPageHost;
class TPersonTreeModel;

namespace Ui {
class TAddressBookPage;
}

class TAddressBookPage : public QWidget {
    Q_OBJECT
public:
    TAddressBookPage(TPageHost& Host, TAccount& Account, const QString& PersonFileName, QWidget* Parent = nullptr);
    ~TAddressBookPage() override;

    Ui::TAddressBookPage& Controls() const { return *ui; }
    const TAddressBook& AddressBook() const { return FAddressBook; }
    QMenu* PopupMenuPersoner() const { return FPopupMenuPersoner; }

    // Model and file.
    TTreeNode* FindGroup(const AnsiString& Name) const;
    void AddPerson(const AnsiString& Group, const AnsiString& FirstName, const AnsiString& LastName,
                   const AnsiString& Number, bool Save);
    AnsiString GetGroupNames() const;
    void SaveAddressBook();
    void LoadAddressBook();
    // The node the user sees selected, or none. Never the tree's current item
    // alone: the view makes an item current without selecting it.
    TTreeNode* SelectedNode() const;
    // The tree's structure or order changed. Groups stay expanded or
    // collapsed as the user left them (new ones expanded), the view keeps its
    // place, and Keep becomes the selected node, shown in its expanded group;
    // with no Keep nothing is selected.
    void TreeChanged(TTreeNode* Keep);

    // Recipients.
    void RefreshRecipients();
    const QList<AnsiString>& RecipientEntries() const { return FRecipientEntries; }
    void ToggleNodeCheck(TTreeNode* Node);
    int CountTickedNodes() const;
    void TreeViewPersonerClick(TTreeNode* Node);
    // True when the key was taken (Space: the current node, the one the
    // focus frame marks, is toggled and becomes the selected node).
    bool TreeViewPersonerKeyDown(int Key);
    // A press where there is no node leaves no node selected.
    void TreeViewPersonerMouseDown(const QPoint& Pos);
    // A node dragged out of the tree was dropped on the recipient list: the
    // selected node ends ticked, whatever it was before.
    void ListBoxTilNummerDragDrop();
    // The extra numbers as typed changed.
    void EditEkstraNumreChange(const AnsiString& Numbers);

    // The popup menu.
    void PopupMenuPersonerPopup();
    // Shift+F10 or the menu key in the tree: the menu opens at the selected
    // node (at the tree's corner when none is), its items set as for a
    // right click.
    void PopupMenuPersonerByKeyboard();
    void Fjernallecheck1Click();
    void Redigervalgte1Click();
    void Opretnyperson1Click();
    void Sletvalgte1Click();
    void Redigergruppenavn1Click();
    void Sletgruppe1Click();
    void ImportfraPelko1Click();
    void ImportfraCSVfil1Click();
    void EksportfraPelko1Click();

    // Imports. Each reads and parses away from the window's thread (a
    // progress box with "Annuller" shows when it takes a while, and the
    // tree takes no input meanwhile); the persons join the address book,
    // the file is written and the summary shown when it ends. The file is
    // opened at once, so that a file that cannot be opened raises the
    // system's error from ImportCsvFile itself.
    void ImportCsvFile(const QString& FileName);
    void RequestRemoteContacts();
    void HandleRemoteContacts(const AnsiString& Result);
    void ImportRemoteContacts(const AnsiString& Text);
    bool ImportRunning() const;
    // What "Annuller" does: the import stops at its next look, and nothing
    // of it joins the address book.
    void CancelImport();
    // The caps on a CSV file and the size of its reads.
    void SetCsvLimits(const TCsvLimits& Limits) { FCsvLimits = Limits; }

signals:
    // The recipients as they are sent, and how many are domestic and foreign.
    void RecipientsChanged(const TRecipients& Recipients);
    // How far a running import has read (Total -1: not known), and its end,
    // whatever the end was.
    void ImportProgress(qint64 Done, qint64 Total);
    void ImportFinished();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildMenu();
    void BindEvents();
    void ShowPopupMenuPersoner(const QPoint& GlobalPos);
    // The row of a node among the rows the tree shows, or -1 inside a
    // closed group.
    int ShownRow(const TTreeNode* Node) const;
    // Tells assistive technology that these nodes' check states changed.
    void TellReaderOfStates(const QList<const TTreeNode*>& Nodes);
    void StartImport(TContactImportThread* Thread, const QString& Source);
    void ImportEnded(TContactImportThread& Thread, const QString& Source);
    void FinishImport(TContactImportThread& Thread, const QString& Source);
    // After an import: how many persons went into which group, how many
    // lines (or contacts) were left out, and on request which and why.
    void ShowImportSummary(bool Remote, int Added, const TContactImport& Import);
    Ui::TAddressBookPage* ui;
    TPageHost& FHost;
    TAccount& FAccount;
    TPersonFile FPersonFile;
    QMenu* FPopupMenuPersoner = nullptr;
    QAction* Fjernallecheck1 = nullptr;
    QAction* Redigervalgte1 = nullptr;
    QAction* Opretnyperson1 = nullptr;
    QAction* Sletvalgte1 = nullptr;
    QAction* Redigergruppenavn1 = nullptr;
    QAction* Sletgruppe1 = nullptr;
    QAction* ImportfraPelko1 = nullptr;
    QAction* ImportfraCSVfil1 = nullptr;
    QAction* EksportfraPelko1 = nullptr;
    TAddressBook FAddressBook;
    TPersonTreeModel* FTreeModel;
    QSet<quint64> FCollapsedGroups; // Serial() of each group the user collapsed
    AnsiString FExtraNumbers;
    QList<AnsiString> FRecipientEntries;
    TImportRunner* FImport;
    TCsvLimits FCsvLimits;
};
