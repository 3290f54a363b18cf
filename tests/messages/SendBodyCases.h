#pragma once
// The inputs whose SendMessage and ScheduleMessage bodies are kept as files
// under tests/messages/fixtures/send-bodies/, and the way a body is made
// whole (credentials filled in by the account, as a real send gets them).
// record_send_bodies writes the files; tst_SendBodies holds every later
// build to them. Both take the inputs from here, so that the files and the
// test can never disagree about what was recorded.
//
// The files were recorded before messages could hold fields. A text without
// a field must still give those bytes exactly; re-record only knowingly,
// when the wire form is meant to change.
#include "addressbook/AddressBook.h"
#include "addressbook/Recipients.h"
#include "messages/SendRequest.h"
#include "platform/IniFile.h"
#include "platform/PageHost.h"
#include "settings/Settings.h"
#include "support/RecordingAccount.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QDir>
#include <QList>
#include <memory>

namespace SendBodies {

struct TPersonRow {
    AnsiString Group;
    AnsiString First;
    AnsiString Last;
    AnsiString Number;
    bool Ticked = true;
};

// What a text is under the rules of fields.
enum TKind {
    NoField,      // sent as typed: the recorded body exactly
    Fields,       // holds fields now: its body differs per recipient
    UnknownField, // holds a field that is none of the known ones: not sent
};

struct TCase {
    const char* Name;   // the file stem
    TKind Kind;
    AnsiString Text;
    AnsiString Extra;   // the extra numbers as typed
    QList<TPersonRow> Persons;
};

inline AnsiString Repeated(const char* Piece, int Length)
{
    AnsiString Text;
    while (Text.size() < Length)
        Text += Piece;
    return Text.left(Length);
}

inline QList<TPersonRow> Family()
{
    return {
        { "Familie", "Hans", "Petersen", "22334455" },
        { "Familie", "Anne Marie", "\xC6" "bel\xF8", "+45 3344 5566" },
        { "Familie", "", "Andersen", "44556677" },
        { "Venner", "Poul", "", "+4687654321" },
        { "Venner", "Ikke", "Valgt", "55667788", false },
    };
}

inline QList<TCase> Cases()
{
    return {
        { "plain", NoField, "Hej med dig, ses i morgen", "12345678", {} },
        // Letters in braces were text before fields; now they are a field that
        // is none of the four, reported and refused.
        { "code-in-braces", UnknownField, "Kode {1234}. Svar {ja} eller {nej}?", "12345678, 87654321", {} },
        // Today only a text; with fields it greets each person by name.
        { "code", NoField, "Din kode er {1234}", "12345678", {} },
        { "typed-fornavn", Fields, "Hej {fornavn}, husk m\xF8" "det", "12345678", Family() },
        { "double-braces", NoField, "{{ikke et felt}} og }} {{ {}", "12345678", Family() },
        { "danish-letters", NoField, "Bl\xE5" "b\xE6r, \xF8l og \xC6\xD8\xC5 \x96 \x80 10 \xB4" "en", "12345678", {} },
        { "line-breaks", NoField, "Linje 1\r\nLinje 2\r\n\r\nSlut\r\n", "12345678", {} },
        { "xml-specials", NoField, "<b>&amp; \"citat\" 'enkelt' a<b & c>d ]]>", "12345678", {} },
        { "length-160", NoField, Repeated("0123456789", 160), "12345678", {} },
        { "length-161", NoField, Repeated("Abc{1} ", 161), "12345678", {} },
        { "mixed-recipients", NoField, "Vi ses {kl. 10}", "87654321; 22 33 44 55, 0046701234567\r\n99887766",
          Family() },
        { "foreign", NoField, "Hello {a1} {-} {fornavn", "+4687654321, 004912345678, 12345678", {} },
    };
}

inline TSendInput Input(const TCase& Case, const TAddressBook& Book, bool Scheduled)
{
    TSendInput In;
    In.Scheduled = Scheduled;
    In.Date = QDate(2026, 3, 1);
    In.Time = QTime(9, 5, 7);
    In.FromNumber = "20202020";
    In.Text = Case.Text;
    In.Entries = BuildRecipients(Case.Extra, Book).Entries;
    return In;
}

inline void FillBook(const TCase& Case, TAddressBook& Book)
{
    for (const TPersonRow& P : Case.Persons) {
        TPersonTreeNode* Node = Book.AddPerson(P.Group, P.First, P.Last, P.Number);
        if (Node && P.Ticked)
            Book.SetNodeCheck(Node, StateTicked);
    }
}

inline QString FileName(const TCase& Case, bool Scheduled)
{
    return QString::fromLatin1(Case.Name) + (Scheduled ? QStringLiteral("-schedule.xml") : QStringLiteral("-send.xml"));
}

// The account of a settings file holding a number and a password, whose
// requests are recorded: a body goes through it as a send's does.
class TBodyMaker {
public:
    TBodyMaker()
    {
        FDir.Write("PelkoVivozav.ini", "[System]\r\nMobilnummer=20202020\r\nAdgangskode=" + Md5Hex("kode") + "\r\n");
        FSettings = std::make_unique<TIniFile>(FDir.File("PelkoVivozav.ini"));
        FAccount = std::make_unique<TRecordingAccount>(*FSettings, FHost);
    }
    AnsiString Whole(const TSendInput& In)
    {
        FAccount->Account().Request(BuildSendBody(In), SendResultTag(In.Scheduled),
                                    In.Scheduled ? rkScheduleMessage : rkSendMessage);
        return FAccount->Requests().last().Request;
    }

private:
    class THost : public TPageHost {
    public:
        void ShowStatus(const AnsiString&, int, int, bool) override {}
        void WriteLog(const AnsiString&) override {}
        TPrompter& Prompter() override { return FBoxes; }
        QDateTime Now() const override { return QDateTime(QDate(2026, 3, 1), QTime(9, 0)); }
        int ExecDialog(QDialog&) override { return 0; }
        QWidget* DialogParent() override { return nullptr; }

    private:
        TScriptedPrompter FBoxes;
    };

    TTestDir FDir;
    THost FHost;
    std::unique_ptr<TIniFile> FSettings;
    std::unique_ptr<TRecordingAccount> FAccount;
};

} // namespace SendBodies
