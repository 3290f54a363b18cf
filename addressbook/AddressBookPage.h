#pragma once
// The address book, the left half of "Send SMS" with the recipient list
// and the extra numbers: the tree of groups and persons in "Personer.txt",
// ticking recipients, the popup menu's editing commands with their two
// dialogs, and the imports from a CSV file and from the operator.
#include "addressbook/AddressBook.h"
#include "addressbook/ContactImport.h"
#include "platform/AnsiText.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QLineEdit;
class QListView;
class QMenu;
class QMimeData;
class QPoint;
class QProgressDialog;
class QTreeView;
class QWidget;
class TAccount;
class TPageHost;
class TPersonTreeModel;
class TRecipientListModel;

class TAddressBookPage : public QObject {
    Q_OBJECT
public:
    TAddressBookPage(QWidget* Area, TPageHost& Host, TAccount& Account, const QString& PersonFileName,
                     QObject* Parent);
    ~TAddressBookPage() override;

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
    bool ImportRunning() const { return FImport != nullptr; }
    // What "Annuller" does: the import stops at its next look, and nothing
    // of it joins the address book.
    void CancelImport();
    // The caps on a CSV file and the size of its reads.
    void SetCsvLimits(const TCsvLimits& Limits) { FCsvLimits = Limits; }

signals:
    // The recipients as they are sent, and how many are domestic and foreign.
    void RecipientsChanged(const QList<AnsiString>& Entries, int Domestic, int Foreign);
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
    // Writes the file as it was found beside it and tells the user where.
    void KeepUnreadPersonFile();
    void StartImport(TContactImportThread* Thread, const QString& Source);
    void ImportProgressed(qint64 Done, qint64 Total);
    void ImportDone();
    void FinishImport(TContactImportThread& Thread);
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
    // The running import, its progress box and the file it reads.
    TContactImportThread* FImport = nullptr;
    QPointer<QProgressDialog> FImportProgress;
    QString FImportSource;
    TCsvLimits FCsvLimits;
};
