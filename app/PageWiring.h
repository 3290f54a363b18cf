#pragma once
// How the pages of the window hear each other and the account: the one place
// that says it, for the window and for whoever builds some of the pages
// without the window around them.
class TAccount;
class TAddressBookPage;
class TComposerPage;
class TDebugLogPage;
class TLogPage;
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
// composer; a failed send puts its extra numbers back in the address book's
// field; a recorded message shows in the sent log; the account's traffic in
// the debug log.
void WirePages(const TPages& Pages, TAccount* Account);
