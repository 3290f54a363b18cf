#pragma once
// How the pages of the window hear each other and the account: the one place
// that says it, for the window and for whoever builds some of the pages
// without the window around them.
class TAccount;
class TAddressBookPage;
class TComposerPage;
class TDebugLogPage;
class TLogPage;
class TPrompter;
class TStdMessagesPage;

// The pages to wire; a page left out (null) is left out of the wiring, with
// every connection it is an end of.
struct TPages {
    TAddressBookPage* AddressBook = nullptr;
    TComposerPage* Composer = nullptr;
    TStdMessagesPage* StdMessages = nullptr;
    TLogPage* SentLog = nullptr;
    TDebugLogPage* DebugLog = nullptr;
};

// The address book's recipients and the standard messages' names reach the
// composer; the extra numbers typed in the composer and the nodes dropped on
// its recipient list reach the address book, which keeps the recipient rule;
// a recorded message shows in the sent log; the account's traffic in the
// debug log. Handlers run under Prompter's failure convention, so no error
// crosses a signal.
void WirePages(const TPages& Pages, TAccount* Account, TPrompter& Prompter);
