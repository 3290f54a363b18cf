#include "app/PageWiring.h"
#include "addressbook/AddressBookPage.h"
#include "logs/LogPages.h"
#include "messages/ComposerPage.h"
#include "messages/StdMessagesPage.h"
#include "service/Account.h"

void WirePages(const TPages& Pages, TAccount* Account)
{
    if (Pages.AddressBook && Pages.Composer) {
        QObject::connect(Pages.AddressBook, &TAddressBookPage::RecipientsChanged, Pages.Composer,
                         &TComposerPage::SetRecipients);
        TAddressBookPage* AddressBook = Pages.AddressBook;
        Pages.Composer->SetExtraNumbersField(
            {[AddressBook] { return AddressBook->ExtraNumbers(); },
             [AddressBook](const AnsiString& Numbers) { return AddressBook->PutBackExtraNumbers(Numbers); }});
    }
    if (Pages.StdMessages && Pages.Composer)
        QObject::connect(Pages.StdMessages, &TStdMessagesPage::NamesChanged, Pages.Composer,
                         &TComposerPage::SetStandardMessageNames);
    if (Pages.Composer && Pages.SentLog)
        QObject::connect(Pages.Composer, &TComposerPage::MessageRecorded, Pages.SentLog, &TLogPage::Refresh);
    if (Account && Pages.DebugLog)
        QObject::connect(Account, &TAccount::Traffic, Pages.DebugLog, &TDebugLogPage::Add);
}
