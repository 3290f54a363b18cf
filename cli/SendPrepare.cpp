/*
 * Gathers the text, the recipients and the sender of a send into one TPreparedSend without sending
 * anything. The faults of text and recipients are collected, so that the user sees them together.
 * A data file that fails with an EPvError ends the work at once, with that error alone.
 */
#include "cli/SendPrepare.h"
#include "addressbook/AddressBook.h"
#include "cli/RecipientNames.h"
#include "cli/SendText.h"
#include "logs/Logs.h"
#include "messages/StdMessages.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"

TPreparedSend PrepareSend(const TSendOptions& Options, const TDataFiles& Files,
                          const std::function<QByteArray()>& ReadInput)
{
    TPreparedSend P;
    try {
        TSendText Text;
        if (!Options.Standard.isEmpty()) {
            TIniFile StdTexts(Files.StdTextFileName);
            Text = StandardMessageText(TStdMessages(StdTexts), Options.Standard);
        } else {
            Text = MessageTextFromBytes(Options.TextFromInput ? ReadInput() : Options.Text, Options.Replace);
        }
        if (Text.Ok) {
            P.Text = Text.Text;
            // Caught here, before anything is asked or sent, as the window
            // refuses the send button.
            const AnsiString Unknown = UnknownFieldsText(TPersonalText(P.Text));
            if (!Unknown.isEmpty())
                P.Errors.append(AnsiToQString(Unknown) + QString::fromUtf8(" (kendte felter: {fornavn}, {efternavn}, {navn}, {nummer})"));
        } else {
            P.Errors.append(Text.Error);
        }

        TAddressBook Book;
        // A group, or one recipient that is no number, is enough to need the book; otherwise Book
        // stays empty.
        bool NeedsBook = !Options.Groups.isEmpty();
        for (const QString& R : Options.Recipients)
            NeedsBook = NeedsBook || !LooksLikeNumber(R.trimmed());
        if (NeedsBook)
            TPersonFile(Files.PersonFileName).Load(Book);
        const TNamedRecipients Named = ResolveRecipients(Options.Recipients, Options.Groups, Book);
        P.Errors.append(Named.Errors);
        P.Recipients = Named.Recipients;
        // Must come before Persons is cleared, as the fields are taken from the persons.
        P.Fields = RecipientFields(P.Recipients);
        // The book goes with this scope: nothing may point into it after.
        P.Recipients.Persons.clear();
    } catch (const EPvError& E) {
        P.Failure = TRunOutcome::FileError;
        P.Errors = QStringList{E.Message()};
        return P;
    }
    P.From = TrimAnsi(QStringToAnsi(Options.From));
    // With faults collected, Failure keeps its default, BadInput; it has no meaning when Ok is
    // true.
    P.Ok = P.Errors.isEmpty();
    return P;
}
