#pragma once
// The address book, the left half of "Send SMS" with the recipient list
// and the extra numbers: the tree of groups and persons in "Personer.txt",
// ticking recipients, the popup menu's editing commands with their two
// dialogs, and the imports from a CSV file and from the operator.
#include "addressbook/AddressBook.h"
#include "platform/AnsiText.h"
#include <QList>
#include <QObject>
#include <QSet>

class QLineEdit;
class QListView;
class QMenu;
class QMimeData;
class QPoint;
class QTreeView;
class QWidget;
class TAccount;
class TPageHost;
class TPersonTreeModel;
class TRecipientListModel;
struct TContactImport;
struct TImportedPerson;

class TAddressBookPage : public QObject {
    Q_OBJECT
public:
    TAddressBookPage(QWidget* Area, TPageHost& Host, TAccount& Account, const QString& PersonFileName,
                     QObject* Parent);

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
    const QList<AnsiString>& RecipientEntries() const;
    void ToggleNodeCheck(TTreeNode* Node);
    int CountTickedNodes() const;
    void TreeViewPersonerClick(TTreeNode* Node);
    // True when the key was taken (Space: the current node, the one the
    // focus frame marks, is toggled and becomes the selected node).
    bool TreeViewPersonerKeyDown(int Key);
    // A press where there is no node leaves no node selected.
    void TreeViewPersonerMouseDown(const QPoint& Pos);
    // Only nodes dragged out of the address book are taken.
    bool ListBoxTilNummerDragOver(const QMimeData* Data) const;
    void ListBoxTilNummerDragDrop();
    void EditEkstraNumreChange();
    // The extra numbers as typed.
    AnsiString ExtraNumbers() const;
    // A failed send's extra numbers go back into the field when it is empty
    // (never over what the user typed since); true when they did.
    bool PutBackExtraNumbers(const AnsiString& Numbers);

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

    // Imports.
    void ImportCsvFile(const QString& FileName);
    void RequestRemoteContacts();
    void HandleRemoteContacts(const AnsiString& Result);
    void ImportRemoteContacts(const AnsiString& Text);

signals:
    // The recipients as they are sent, and how many are domestic and foreign.
    void RecipientsChanged(const QList<AnsiString>& Entries, int Domestic, int Foreign);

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
    // Writes the file as it was found beside it and tells the user where.
    void KeepUnreadPersonFile();
    // Adds the persons, writes the file once and gives how many the address book took.
    int AddPersons(const AnsiString& Group, const QList<TImportedPerson>& Persons);
    // After an import: how many persons went into which group, how many
    // lines (or contacts) were left out, and on request which and why.
    void ShowImportSummary(bool Remote, int Added, const TContactImport& Import);
    TPageHost& FHost;
    TAccount& FAccount;
    QString FPersonFileName;
    QTreeView* TreeViewPersoner;
    QListView* ListBoxTilNummer;
    QLineEdit* EditEkstraNumre;
    QMenu* FPopupMenuPersoner = nullptr;
    TAddressBook FAddressBook;
    TPersonTreeModel* FTreeModel;
    TRecipientListModel* FRecipientModel;
    QSet<quint64> FCollapsedGroups; // Serial() of each group the user collapsed
    // "Personer.txt" as it was found, while it did not load whole and has not
    // been kept beside itself yet (the first save does that).
    QByteArray FPersonFileUnread;
    bool FPersonFileNotWhole = false;
};
