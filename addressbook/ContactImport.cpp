#include "addressbook/ContactImport.h"
#include "addressbook/NumberRules.h"
#include "service/XmlText.h"
#include <QStringDecoder>

namespace {

bool IsValidUtf8(const QByteArray& Bytes)
{
    QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString Ignored = Decoder.decode(Bytes);
    return !Decoder.hasError();
}

bool HasNonAscii(const QByteArray& Bytes)
{
    for (const char C : Bytes)
        if (static_cast<unsigned char>(C) >= 0x80)
            return true;
    return false;
}

} // namespace

AnsiString CsvFileText(const QByteArray& Bytes)
{
    // Spreadsheets and address books of today export UTF-8; files from the
    // program's first platform are code page 1252, and one of those holding
    // Danish letters is practically never valid UTF-8. Some editors and
    // spreadsheets save "Unicode text": UTF-16 behind its byte-order mark.
    AnsiString Marked;
    bool Whole = true;
    if (DecodeMarkedText(Bytes, Marked, Whole))
        return Marked;
    if (HasNonAscii(Bytes) && IsValidUtf8(Bytes))
        return Utf8ToAnsi(Bytes);
    return Bytes;
}

QList<AnsiString> TextLines(const AnsiString& Text)
{
    QList<AnsiString> Lines;
    ForEachAnsiLine(Text, [&Lines](QByteArrayView Line) { Lines.append(Line.toByteArray()); });
    return Lines;
}

QList<TImportedPerson> ParseCsvImport(const AnsiString& Text, bool& HasLines)
{
    enum TColumn { cOther, cFirstName, cLastName, cNumber };
    QList<TImportedPerson> Persons;
    QList<TColumn> Columns;
    HasLines = false;
    ForEachAnsiLine(Text, [&](QByteArrayView Line) {
        if (!HasLines) {
            HasLines = true;
            ForEachItem(AnsiLowerCase(Line.toByteArray()), ";", [&Columns](QByteArrayView Name) {
                const AnsiString Trimmed = TrimAnsi(Name.toByteArray());
                Columns.append(Trimmed == "fornavn" ? cFirstName
                        : Trimmed == "efternavn"    ? cLastName
                        : Trimmed == "nummer"       ? cNumber
                                                    : cOther);
            });
            return;
        }
        // Counted first; only the three values that matter are then kept.
        qsizetype Count = 0;
        ForEachItem(Line, ";", [&Count](QByteArrayView) { ++Count; });
        if (Count != Columns.size())
            return;
        QByteArrayView First;
        QByteArrayView Last;
        QByteArrayView Number;
        qsizetype Column = 0;
        // When a name heads several columns, the last of them wins.
        ForEachItem(Line, ";", [&](QByteArrayView Value) {
            switch (Columns[Column++]) {
            case cFirstName:
                First = Value;
                break;
            case cLastName:
                Last = Value;
                break;
            case cNumber:
                Number = Value;
                break;
            case cOther:
                break;
            }
        });
        Persons.append({ First.toByteArray(), Last.toByteArray(), Number.toByteArray() });
    });
    return Persons;
}

QList<TImportedPerson> ParseRemoteContacts(const AnsiString& Result)
{
    static const QByteArray Open = "<Contact>";
    static const QByteArray Close = ClosingTag(Open);
    QList<TImportedPerson> Persons;
    const AnsiString Contacts = GetElementText(Result, "<Contacts>");
    // Each contact is taken through the end of its own closing tag, whatever
    // lies between two of them (an answer laid out with line breaks and
    // indentation included), and the walk moves an offset instead of cutting
    // the text, so a long list costs one pass.
    qsizetype From = 0;
    for (;;) {
        const qsizetype Start = Contacts.indexOf(Open, From);
        if (Start < 0)
            break;
        const qsizetype Inner = Start + Open.size();
        const qsizetype End = Contacts.indexOf(Close, Inner);
        if (End < 0 || End == Inner)
            break; // no complete contact left, or an empty one: the list ends
        const AnsiString Contact = Contacts.mid(Inner, End - Inner);
        From = End + Close.size();
        AnsiString Number = GetElementText(Contact, "<Number>");
        if (Number.isEmpty())
            continue;
        TImportedPerson P;
        P.FirstName = XmlUnescape(Utf8ToAnsi(GetElementText(Contact, "<FirstName>")));
        P.LastName = XmlUnescape(Utf8ToAnsi(GetElementText(Contact, "<LastName>")));
        P.Number = std::move(Number);
        Persons.append(std::move(P));
    }
    return Persons;
}
