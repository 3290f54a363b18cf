/*
 * Connects the signals of the pages and the account to the page slots that take them; once it has
 * returned, data passes from sender to receiver without this code. A second call with the same
 * pages would make the same connections again, so each signal would then be handled twice.
 */
#include "app/PageWiring.h"
#include "addressbook/AddressBookPage.h"
#include "logs/LogPages.h"
#include "messages/ComposerPage.h"
#include "messages/StdMessagesPage.h"
#include "platform/Failure.h"
#include "service/Account.h"

void WirePages(const TPages& Pages, TAccount* Account, TPrompter& Prompter)
{
    if (Pages.AddressBook && Pages.Composer) {
        QObject::connect(Pages.AddressBook, &TAddressBookPage::RecipientsChanged, Pages.Composer,
                         &TComposerPage::SetRecipients);
        // The recipients are the ticked persons and the extra numbers typed
        // beside the list, and a node dropped on the list is ticked.
        TAddressBookPage* AddressBook = Pages.AddressBook;
        // AddressBook is also the connection's context, so the handler is dropped when that page
        // is destroyed. Prompter is captured by reference and must outlive the connection.
        QObject::connect(Pages.Composer, &TComposerPage::ExtraNumbersChanged, AddressBook,
                         [AddressBook, &Prompter](const AnsiString& Numbers) {
                             RunHandler(Prompter, [&] { AddressBook->EditEkstraNumreChange(Numbers); });
                         });
        QObject::connect(Pages.Composer, &TComposerPage::NodeDropped, AddressBook, [AddressBook, &Prompter] {
            RunHandler(Prompter, [AddressBook] { AddressBook->ListBoxTilNummerDragDrop(); });
        });
    }
    if (Pages.StdMessages && Pages.Composer)
        QObject::connect(Pages.StdMessages, &TStdMessagesPage::NamesChanged, Pages.Composer,
                         &TComposerPage::SetStandardMessageNames);
    if (Pages.Composer && Pages.SentLog)
        QObject::connect(Pages.Composer, &TComposerPage::MessageRecorded, Pages.SentLog, &TLogPage::Refresh);
    if (Account && Pages.DebugLog)
        QObject::connect(Account, &TAccount::Traffic, Pages.DebugLog, &TDebugLogPage::Add);
}
