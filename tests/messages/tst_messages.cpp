/*
 * Runs the message code against tables of rows and against real files in a temporary folder. The
 * composer rows feed counts and prices to one pure function and compare figures and display texts.
 * The sending rows compare request bodies, dates and log texts byte by byte, and parse answers
 * back into a code and an error. The store tests write raw bytes or save through the store, then
 * check both the file's exact bytes and what the store reads back. Except for the names and codes
 * in the rows, the tests share no state, so they can run singly.
 */
#include "support/LocaleScope.h"
#include "messages/Composer.h"
#include "messages/SendRequest.h"
#include "messages/StdMessages.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "service/Templates.h"
#include "support/FileSizeLimit.h"
#include "support/TestDir.h"
#include <QDir>
#include <QLocale>
#include <QtTest>
#include <limits>

// The messages core: the composer's figures, the send request and the store
// of standard messages, all without a window.

using TLines = QList<AnsiString>;

namespace {

constexpr char Cur = '\xA4'; // the quote character of the stored messages
constexpr int IntMax = std::numeric_limits<int>::max();
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

// Expected request bodies take the namespace from this function instead of a literal, so the send
// tests check where it stands in the body and not its spelling.
AnsiString Ns() { return ServiceNamespace(); }

// A file of standard messages in a fresh folder.
struct TStdFile {
    // Members are built in the order declared: the INI object needs the folder's path and the
    // store needs the INI object. Reordering them would use a member before it exists. Destruction
    // runs the other way, so the folder goes last.
    TTestDir Dir;
    TIniFile Ini { Dir.File("StdTekster.ini") };
    TStdMessages Store { Ini };

    // Writes and reads go straight to the bytes on disk, past the INI object. A test can so plant
    // content the store would never produce, and see exactly what a save left behind.
    void Write(const QByteArray& Bytes) const { Dir.Write("StdTekster.ini", Bytes); }
    QByteArray Read() const { return Dir.Read("StdTekster.ini"); }
};

} // namespace

// Qt Test runs the private slots in the order declared and pairs a slot with the one of the same
// name plus "_data", which fills its table. A test slot without such a partner runs once. A
// renamed test must take its data slot along, or its rows are no longer found.
class TMessagesTest : public QObject {
    Q_OBJECT

private slots:
    // Composer
    void Figures_data();
    void Figures();
    void MemoLines_data();
    void MemoLines();

    // Sending
    void SendDateText_data();
    void SendDateText();
    void SendDateDigitsIgnoreTheLocale();
    void SendBody_data();
    void SendBody();
    void RecipientLogText_data();
    void RecipientLogText();
    void SendOutcome_data();
    void SendOutcome();

    // Standard messages
    void StoredFromTheMemo_data();
    void StoredFromTheMemo();
    void MessageTextEndsWithTheLastLine_data();
    void MessageTextEndsWithTheLastLine();
    void HandEditedValues_data();
    void HandEditedValues();
    void SaveReplacing_data();
    void SaveReplacing();
    void TextsTheFileCannotGiveBackAreRefused_data();
    void TextsTheFileCannotGiveBackAreRefused();
    void FailedSaveLeavesTheFile_data();
    void FailedSaveLeavesTheFile();
    void SaveIntoAFolderFails();
    void EraseIgnoresLetterCase();
    void ManySections();
};

// ---------------------------------------------------------------- composer

void TMessagesTest::Figures_data()
{
    // The first five columns are the input, the rest the expected figures. Prices and cost are
    // whole ten-thousandths of a krone: a cost of 5000 is shown as "kr 0.50". The column types
    // must match the streamed values exactly, which is why the 64-bit numbers are wrapped in
    // qint64.
    QTest::addColumn<int>("Chars");
    QTest::addColumn<int>("Domestic");
    QTest::addColumn<int>("Foreign");
    QTest::addColumn<qint64>("DomesticPrice");
    QTest::addColumn<qint64>("ForeignPrice");
    QTest::addColumn<int>("Parts");
    QTest::addColumn<int>("Messages");
    QTest::addColumn<qint64>("Cost");
    QTest::addColumn<QByteArray>("MessagesText");
    QTest::addColumn<QByteArray>("PriceText");
    QTest::addColumn<bool>("SendEnabled");

    // An empty text still counts one part, so it is priced, but not sendable.
    QTest::newRow("empty, two domestic")
        << 0 << 2 << 0 << qint64(2500) << qint64(0) << 1 << 2 << qint64(5000) << QByteArray("2 beskeder")
        << QByteArray("kr 0.50") << false;
    // The pair around the part limit: 160 characters fit one part, 161 need two, and the cost
    // doubles from 2900 to 5800. The singular "besked" belongs to exactly one message; zero and
    // two or more take "beskeder".
    QTest::newRow("160 chars") << 160 << 1 << 0 << qint64(2900) << qint64(0) << 1 << 1 << qint64(2900)
                               << QByteArray("1 besked") << QByteArray("kr 0.29") << true;
    QTest::newRow("161 chars") << 161 << 1 << 0 << qint64(2900) << qint64(0) << 2 << 2 << qint64(5800)
                               << QByteArray("2 beskeder") << QByteArray("kr 0.58") << true;
    QTest::newRow("321 chars") << 321 << 0 << 1 << qint64(0) << qint64(15000) << 3 << 3 << qint64(45000)
                               << QByteArray("3 beskeder") << QByteArray("kr 4.50") << true;
    // Messages are parts times recipients: 2 x 3 = 6, and 6 x 2500 = 15000, shown as kr 1.50.
    QTest::newRow("0.25 kr, three domestic, 161 chars")
        << 161 << 3 << 0 << qint64(2500) << qint64(0) << 2 << 6 << qint64(15000) << QByteArray("6 beskeder")
        << QByteArray("kr 1.50") << true;
    // Each kind of recipient has its own price, and the products are added: 2 x 2900 + 1 x 15000 =
    // 20800.
    QTest::newRow("domestic and foreign") << 10 << 2 << 1 << qint64(2900) << qint64(15000) << 1 << 3 << qint64(20800)
                                          << QByteArray("3 beskeder") << QByteArray("kr 2.08") << true;
    // The parts still follow the text, 500 characters giving 4, but without a recipient nothing is
    // counted, charged or sendable.
    QTest::newRow("no recipients") << 500 << 0 << 0 << qint64(2500) << qint64(3000) << 4 << 0 << qint64(0)
                                   << QByteArray("0 beskeder") << QByteArray("kr 0.00") << false;
    // Prices of zero do not block sending: a text and recipients are enough, and the cost is
    // simply shown as zero.
    QTest::newRow("prices not received") << 200 << 3 << 2 << qint64(0) << qint64(0) << 2 << 10 << qint64(0)
                                         << QByteArray("10 beskeder") << QByteArray("kr 0.00") << true;
    // Rounded once, on the exact total: 2 x 0.6174 is 1.23, though each
    // price alone would show as 0.62.
    QTest::newRow("rounded on the total") << 1 << 2 << 0 << qint64(6174) << qint64(0) << 1 << 2 << qint64(12348)
                                          << QByteArray("2 beskeder") << QByteArray("kr 1.23") << true;
    // Together with the row above this fixes the rounding: 12348 is below the half and gives 1.23,
    // 12350 is exactly on it and goes up to 1.24.
    QTest::newRow("half up on the total") << 1 << 2 << 0 << qint64(6175) << qint64(0) << 1 << 2 << qint64(12350)
                                          << QByteArray("2 beskeder") << QByteArray("kr 1.24") << true;
    QTest::newRow("just below half") << 1 << 1 << 0 << qint64(12349) << qint64(0) << 1 << 1 << qint64(12349)
                                     << QByteArray("1 besked") << QByteArray("kr 1.23") << true;
    // 10,000 characters are 62.5 parts, rounded up to 63. The price per part is 9000 x 2900 + 1000
    // x 15000 = 41,100,000, which fits an int, but 63 times that is 2,589,300,000 and does not.
    // The factor is therefore a qint64.
    QTest::newRow("10,000 chars, 10,000 recipients")
        << 10000 << 9000 << 1000 << qint64(2900) << qint64(15000) << 63 << 630000
        << qint64((9000 * 2900 + 1000 * 15000) * qint64(63)) << QByteArray("630000 beskeder")
        << QByteArray("kr 258930.00") << true;
    // Counters that an int sum would wrap: still recipients, still sendable.
    QTest::newRow("counters past int") << 1 << IntMax << IntMax << qint64(1) << qint64(1) << 1 << IntMax
                                       << qint64(2) * IntMax << QByteArray("2147483647 beskeder")
                                       << QByteArray("kr 429496.73") << true;
    // 2147483647 / 160 is just over 13421772, so 13421773 parts. Rounding up by first adding 159
    // to the length in int arithmetic would overflow here.
    QTest::newRow("longest text") << IntMax << 1 << 0 << qint64(0) << qint64(0) << 13421773 << 13421773 << qint64(0)
                                  << QByteArray("13421773 beskeder") << QByteArray("kr 0.00") << true;
    // A cost past 64 bits shows the largest amount, never a wrapped one.
    QTest::newRow("cost saturates up") << 161 << IntMax << 0 << Int64Max / 2 << qint64(0) << 2 << IntMax << Int64Max
                                       << QByteArray("2147483647 beskeder") << QByteArray("kr 922337203685477.58")
                                       << true;
    // A negative price drives the total below the 64-bit range, so the cost stops at the smallest
    // value. That value has no positive counterpart in 64 bits, so the price text cannot be made
    // by negating it first.
    QTest::newRow("cost saturates down")
        << 1 << 0 << 3 << qint64(0) << -Int64Max << 1 << 3 << std::numeric_limits<qint64>::min()
        << QByteArray("3 beskeder") << QByteArray("kr -922337203685477.58") << true;
    // Exactly 64 bits after the sum of the two products: no saturation yet.
    QTest::newRow("cost at the edge") << 1 << 1 << 1 << Int64Max - 5 << qint64(5) << 1 << 2 << Int64Max
                                      << QByteArray("2 beskeder") << QByteArray("kr 922337203685477.58") << true;
}

// Checks one row of figures. The character text has no column of its own, as it is just the count
// followed by " tegn", the same word for every count, 1 included.
void TMessagesTest::Figures()
{
    QFETCH(int, Chars);
    QFETCH(int, Domestic);
    QFETCH(int, Foreign);
    QFETCH(qint64, DomesticPrice);
    QFETCH(qint64, ForeignPrice);
    QFETCH(int, Parts);
    QFETCH(int, Messages);
    QFETCH(qint64, Cost);
    QFETCH(QByteArray, MessagesText);
    QFETCH(QByteArray, PriceText);
    QFETCH(bool, SendEnabled);

    const TMessageFigures F = MessageFigures(Chars, Domestic, Foreign, DomesticPrice, ForeignPrice);
    QCOMPARE(F.Parts, Parts);
    QCOMPARE(F.MessageCount, Messages);
    QCOMPARE(F.Cost, Cost);
    QCOMPARE(F.CharsText, AnsiString::number(Chars) + " tegn");
    QCOMPARE(F.MessagesText, MessagesText);
    QCOMPARE(F.PriceText, PriceText);
    QCOMPARE(F.SendEnabled, SendEnabled);
}

// The rows separate no lines from one empty line: an empty memo gives an empty list, a single line
// break gives a list with one empty string. A break at the very end closes the last line and does
// not open another.
void TMessagesTest::MemoLines_data()
{
    QTest::addColumn<QByteArray>("Memo");
    QTest::addColumn<TLines>("Lines");

    QTest::newRow("empty") << QByteArray() << TLines {};
    QTest::newRow("only a line break") << QByteArray("\r\n") << TLines { "" };
    QTest::newRow("one line") << QByteArray("abc") << TLines { "abc" };
    QTest::newRow("one line and break") << QByteArray("abc\r\n") << TLines { "abc" };
    QTest::newRow("two lines") << QByteArray("a b\r\nc") << TLines { "a b", "c" };
    QTest::newRow("empty last line typed") << QByteArray("a\r\n\r\n") << TLines { "a", "" };
    QTest::newRow("two line breaks") << QByteArray("\r\n\r\n") << TLines { "", "" };
    QTest::newRow("empty line between") << QByteArray("a\r\n\r\nb") << TLines { "a", "", "b" };
    // A paragraph is one line however the window wraps it on screen.
    const QByteArray Paragraph = QByteArray("Husk m\xF8" "det i morgen ").repeated(30);
    // The sample is 20 characters repeated 30 times, so 600 in one line. Its literal is split
    // after \xF8 because the following "d" is a hex digit and would be taken into the escape.
    QTest::newRow("long paragraph") << Paragraph + "\r\nslut" << TLines { Paragraph, "slut" };
    // Only the pair ends a line; a lone CR or LF is a character of the line.
    QTest::newRow("lone CR and LF") << QByteArray("a\rb\nc") << TLines { "a\rb\nc" };
    QTest::newRow("LF CR is no break") << QByteArray("a\n\rb") << TLines { "a\n\rb" };
}

// Checks both directions of the conversion, from memo text to lines and back.
void TMessagesTest::MemoLines()
{
    QFETCH(QByteArray, Memo);
    QFETCH(TLines, Lines);
    // The leading :: picks the free function; without it the name would find this test method
    // itself. The other tests named after the function they check do the same.
    QCOMPARE(::MemoLines(Memo), Lines);
    // Set back, every line ends in CR LF: a text that ended in one returns
    // unchanged, any other gains one.
    const QByteArray Back = Memo.isEmpty() || Memo.endsWith("\r\n") ? Memo : Memo + "\r\n";
    // For example "abc" becomes one line and comes back as "abc" with CR LF, while the empty memo
    // has no lines and stays empty.
    QCOMPARE(LinesToMemoText(Lines), Back);
}

// ---------------------------------------------------------------- sending

void TMessagesTest::SendDateText_data()
{
    QTest::addColumn<QDate>("Date");
    QTest::addColumn<QTime>("Time");
    QTest::addColumn<QByteArray>("Text");
    QTest::newRow("example") << QDate(2011, 12, 13) << QTime(14, 5, 9) << QByteArray("2011-12-13T14:05:09");
    // The fraction of a second is cut off and not rounded: 14:05:09.999 stays at second 09. The
    // row "last second" shows why it matters, as rounding 23:59:59.500 up would move the message
    // to the next day.
    QTest::newRow("milliseconds dropped") << QDate(2011, 12, 13) << QTime(14, 5, 9, 999)
                                          << QByteArray("2011-12-13T14:05:09");
    QTest::newRow("midnight") << QDate(2024, 1, 1) << QTime(0, 0) << QByteArray("2024-01-01T00:00:00");
    QTest::newRow("last second") << QDate(2024, 2, 29) << QTime(23, 59, 59, 500) << QByteArray("2024-02-29T23:59:59");
    // The year is padded to four digits, so 987 is written 0987 and the text keeps its fixed
    // width.
    QTest::newRow("small year") << QDate(987, 6, 5) << QTime(4, 3, 2) << QByteArray("0987-06-05T04:03:02");
}

void TMessagesTest::SendDateText()
{
    QFETCH(QDate, Date);
    QFETCH(QTime, Time);
    QFETCH(QByteArray, Text);
    QCOMPARE(::SendDateText(Date, Time), Text);
}

// Formats a date while a locale with Arabic digits is in force and expects plain ASCII digits. The
// inner block ends the locale scope before the comparison, so the text is declared outside it.
void TMessagesTest::SendDateDigitsIgnoreTheLocale()
{
    // A locale that writes other digits must not reach the wire.
    AnsiString Text;
    {
        const TLocaleScope Scope(QLocale(QLocale::Arabic, QLocale::Egypt));
        Text = ::SendDateText(QDate(2011, 12, 13), QTime(14, 5, 9));
    }
    QCOMPARE(Text, AnsiString("2011-12-13T14:05:09"));
}

// Expected bodies are complete and compared byte for byte, so element order, escaping and empty
// elements all count. Unscheduled rows pass a null date and time, which must leave no trace in the
// body.
void TMessagesTest::SendBody_data()
{
    QTest::addColumn<bool>("Scheduled");
    QTest::addColumn<QDate>("Date");
    QTest::addColumn<QTime>("Time");
    QTest::addColumn<QByteArray>("From");
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TLines>("Entries");
    QTest::addColumn<QByteArray>("Body");

    // Four ways an entry can be written. The number ends at the first ">", and blanks and dashes
    // are dropped while a leading plus stays: "+45 12 34 56 78" becomes +4512345678, and
    // "1234>5678 > x" becomes 1234, not 12345678.
    const TLines Entries = { "87654321 > Poul Andersen", "+45 12 34 56 78", "12-34-56-78", "1234>5678 > x" };
    const QByteArray To = "<smsTo><string>87654321</string><string>+4512345678</string><string>12345678</string>"
                          "<string>1234</string></smsTo>";
    // Two lines with Danish letters and markup characters: the text goes out
    // as UTF-8, escaped, with its CR LF.
    const QByteArray TwoLines = "Hej \xE6\xF8\xE5 \xC6\xD8\xC5\r\nSes <&> kl. 5 \x80";
    // The letters take two bytes each in UTF-8 and \x80, the euro sign in the Windows code page,
    // takes three. The ampersand must be escaped as one step with the angle brackets or before
    // them, otherwise the ones in "&lt;" would be escaped again.
    const QByteArray TwoLinesOut = "Hej \xC3\xA6\xC3\xB8\xC3\xA5 \xC3\x86\xC3\x98\xC3\x85\r\n"
                                   "Ses &lt;&amp;&gt; kl. 5 \xE2\x82\xAC";

    QTest::newRow("send, two lines") << false << QDate() << QTime() << QByteArray("12345678") << TwoLines << Entries
                                     << "<SendMessage xmlns=\"" + Ns()
            + "\"><cellphone></cellphone><password></password>" + To + "<smscontents>" + TwoLinesOut
            + "</smscontents><fromNumber>12345678</fromNumber></SendMessage>";

    // The date of one picker and the time of day of the other.
    const QDateTime OtherDay(QDate(2011, 12, 20), QTime(8, 30, 15, 750));
    // The date comes from 13 December and only the time of day from the 20th, giving
    // 2011-12-13T08:30:15 with the 750 milliseconds dropped. Scheduling also changes the outer
    // element's name and adds sendDate as the last child.
    QTest::newRow("scheduled, date and time of two days")
        << true << QDate(2011, 12, 13) << OtherDay.time() << QByteArray("12345678") << TwoLines << Entries
        << "<ScheduleMessage xmlns=\"" + Ns() + "\"><cellphone></cellphone><password></password>" + To
            + "<smscontents>" + TwoLinesOut
            + "</smscontents><fromNumber>12345678</fromNumber><sendDate>2011-12-13T08:30:15</sendDate></ScheduleMessage>";

    // Nothing of the template's sample text stays; no sender leaves the
    // element empty.
    QTest::newRow("empty text, no sender") << false << QDate() << QTime() << QByteArray() << QByteArray()
                                           << TLines { "12345678" }
                                           << "<SendMessage xmlns=\"" + Ns()
            + "\"><cellphone></cellphone><password></password><smsTo><string>12345678</string></smsTo>"
              "<smscontents></smscontents><fromNumber></fromNumber></SendMessage>";

    // Text and sender that look like the request's own elements stay text.
    QTest::newRow("markup in text and sender")
        << false << QDate() << QTime() << QByteArray("<smsTo>1</smsTo>")
        << QByteArray("</smscontents><smsTo>'x\"") << TLines { "12345678" }
        << "<SendMessage xmlns=\"" + Ns()
            + "\"><cellphone></cellphone><password></password><smsTo><string>12345678</string></smsTo>"
              "<smscontents>&lt;/smscontents&gt;&lt;smsTo&gt;&apos;x&quot;</smscontents>"
              "<fromNumber>&lt;smsTo&gt;1&lt;/smsTo&gt;</fromNumber></SendMessage>";
}

// Builds a request from one row. The result tag is checked along with it, since the answer to a
// scheduled message comes in another element than the answer to one sent at once.
void TMessagesTest::SendBody()
{
    QFETCH(bool, Scheduled);
    QFETCH(QDate, Date);
    QFETCH(QTime, Time);
    QFETCH(QByteArray, From);
    QFETCH(QByteArray, Text);
    QFETCH(TLines, Entries);
    QFETCH(QByteArray, Body);

    TSendInput Input;
    Input.Scheduled = Scheduled;
    Input.Date = Date;
    Input.Time = Time;
    Input.FromNumber = From;
    Input.Text = Text;
    Input.Entries = Entries;
    QCOMPARE(BuildSendBody(Input), Body);
    QCOMPARE(SendResultTag(Scheduled), Scheduled ? AnsiString("<ScheduleMessageResult>") : AnsiString("<SendMessageResult>"));
}

// Entries are joined by dashes. An entry holding a blank, a dash, a quotation mark or a tab is put
// in quotation marks, and a mark inside is doubled: a"b becomes "a""b". Letters outside ASCII need
// no quotes.
void TMessagesTest::RecipientLogText_data()
{
    QTest::addColumn<TLines>("Entries");
    QTest::addColumn<QByteArray>("Text");
    QTest::newRow("person and number") << TLines { "87654321 > Poul Andersen", "12345678" }
                                       << QByteArray("\"87654321 > Poul Andersen\"-12345678");
    QTest::newRow("dash, quote, tab") << TLines { "12-34", "a\"b", "1\t2", "+4512345678" }
                                      << QByteArray("\"12-34\"-\"a\"\"b\"-\"1\t2\"-+4512345678");
    QTest::newRow("none") << TLines {} << QByteArray();
    // A single empty entry is written as a pair of quotation marks, or it would look like no
    // entries at all. Among others it can stay bare, because the dash already shows its place.
    QTest::newRow("one empty") << TLines { "" } << QByteArray("\"\"");
    QTest::newRow("empty among others") << TLines { "", "1" } << QByteArray("-1");
    QTest::newRow("Danish letters bare") << TLines { "\xC6gir" } << QByteArray("\xC6gir");
}

void TMessagesTest::RecipientLogText()
{
    QFETCH(TLines, Entries);
    QFETCH(QByteArray, Text);
    QCOMPARE(::RecipientLogText(Entries), Text);
}

// The code falls back to 0 when it is absent or is not an integer in the int range. The error is
// checked twice: raw, as the answer holds it, and decoded, as the user reads it.
void TMessagesTest::SendOutcome_data()
{
    QTest::addColumn<QByteArray>("Result");
    QTest::addColumn<int>("Code");
    QTest::addColumn<QByteArray>("Error");
    QTest::addColumn<QByteArray>("Shown"); // the refusal box's text after "Fejl: "
    QTest::newRow("accepted") << QByteArray("<ResultCode>0</ResultCode><ErrorString />") << 0 << QByteArray()
                              << QByteArray();
    // The error string is kept as the answer holds it and decoded for reading:
    // UTF-8 to the code page, then the entities.
    QTest::newRow("refused") << QByteArray("<ResultCode>3</ResultCode><ErrorString>For&amp;kert \xC3\xA6</ErrorString>")
                             << 3 << QByteArray("For&amp;kert \xC3\xA6") << QByteArray("For&kert \xE6");
    // Entity names are matched in any letter case here, so &LT; becomes "<" as &lt; does, and the
    // numeric &#248; becomes the code page's \xF8.
    QTest::newRow("markup shown as text")
        << QByteArray("<ResultCode>4</ResultCode><ErrorString>Ikke tilstr\xC3\xA6kkelig saldo: &lt;b&gt;5 &#248;re&LT;/b&gt;"
                      "</ErrorString>")
        << 4 << QByteArray("Ikke tilstr\xC3\xA6kkelig saldo: &lt;b&gt;5 &#248;re&LT;/b&gt;")
        << QByteArray("Ikke tilstr\xE6kkelig saldo: <b>5 \xF8re</b>");
    // The UTF-8 pair C5 81 is a letter the code page lacks and turns into "?", the euro sign maps
    // to \x80, and the lone byte FF is not valid UTF-8 and also becomes "?".
    QTest::newRow("outside the code page, broken UTF-8")
        << QByteArray("<ResultCode>5</ResultCode><ErrorString>\xC5\x81\xE2\x82\xAC \xFF</ErrorString>") << 5
        << QByteArray("\xC5\x81\xE2\x82\xAC \xFF") << QByteArray("?\x80 ?");
    QTest::newRow("no code counts as accepted") << QByteArray("<ErrorString>x</ErrorString>") << 0 << QByteArray("x")
                                                << QByteArray("x");
    QTest::newRow("negative") << QByteArray("<ResultCode>-1</ResultCode>") << -1 << QByteArray() << QByteArray();
    QTest::newRow("not an integer") << QByteArray("<ResultCode>1.0</ResultCode>") << 0 << QByteArray() << QByteArray();
    QTest::newRow("word") << QByteArray("<ResultCode>fejl</ResultCode>") << 0 << QByteArray() << QByteArray();
    // 4294967297 is 2 to the power 32 plus 1, so a reader that kept only the low 32 bits would
    // report code 1. It must give 0 like other text that is not an int.
    QTest::newRow("past int") << QByteArray("<ResultCode>4294967297</ResultCode>") << 0 << QByteArray() << QByteArray();
    // The smallest int is written as a subtraction because 2147483648 by itself does not fit an
    // int.
    QTest::newRow("int range ends") << QByteArray("<ResultCode>-2147483648</ResultCode>") << int(-2147483647 - 1)
                                    << QByteArray() << QByteArray();
    QTest::newRow("just past the end") << QByteArray("<ResultCode>2147483648</ResultCode>") << 0 << QByteArray()
                                       << QByteArray();
    // The whole text must be the integer: what merely begins like one is 0.
    QTest::newRow("NUL and more after it") << QByteArray("<ResultCode>+110") + '\0' + QByteArray("9x</ResultCode>") << 0
                                           << QByteArray() << QByteArray();
    QTest::newRow("two numbers") << QByteArray("<ResultCode>1 2</ResultCode>") << 0 << QByteArray() << QByteArray();
    QTest::newRow("sign alone") << QByteArray("<ResultCode>-</ResultCode>") << 0 << QByteArray() << QByteArray();
    // The literal is split because "7" is a hex digit and would otherwise join the escape. Only
    // blank, tab, CR and LF may surround the number; the no-break space and the vertical tab may
    // not.
    QTest::newRow("no-break space") << QByteArray("<ResultCode>\xA0" "7</ResultCode>") << 0 << QByteArray()
                                    << QByteArray();
    QTest::newRow("vertical tab") << QByteArray("<ResultCode>\v7</ResultCode>") << 0 << QByteArray() << QByteArray();
    // What an XML reader takes as the same integer is read as that integer.
    QTest::newRow("plus sign") << QByteArray("<ResultCode>+110</ResultCode>") << 110 << QByteArray() << QByteArray();
    QTest::newRow("XML blanks around") << QByteArray("<ResultCode>\r\n\t 7 \n</ResultCode>") << 7 << QByteArray()
                                       << QByteArray();
    QTest::newRow("leading zeros") << QByteArray("<ResultCode>-007</ResultCode>") << -7 << QByteArray() << QByteArray();
    QTest::newRow("empty result") << QByteArray() << 0 << QByteArray() << QByteArray();
}

// Parses one answer and builds the message box text from it. That text is checked for accepted
// rows as well, where it ends right after "Fejl: " if there is no error string. The literal is
// split after \xB4 because "e" is a hex digit.
void TMessagesTest::SendOutcome()
{
    QFETCH(QByteArray, Result);
    QFETCH(int, Code);
    QFETCH(QByteArray, Error);
    QFETCH(QByteArray, Shown);
    const TSendOutcome Outcome = ParseSendOutcome(Result);
    QCOMPARE(Outcome.Code, Code);
    QCOMPARE(Outcome.Error, Error);
    QCOMPARE(Outcome.Accepted(), Code == 0);
    QCOMPARE(SendRefusalText(Outcome), "SMS\xB4" "en blev ikke sendt. Fejl: " + Shown);
}

// ---------------------------------------------------------------- standard messages

void TMessagesTest::StoredFromTheMemo_data()
{
    // The memo's text as typed, the value stored in the file, and the memo's
    // text when the message is read back.
    QTest::addColumn<QByteArray>("Memo");
    QTest::addColumn<QByteArray>("Value");
    QTest::addColumn<QByteArray>("MemoBack");

    // Lines are joined by commas into one value. A line with a blank or a comma is wrapped in the
    // quote character \xA4, so both lines are quoted here. Reading back ends the last line with CR
    // LF, even though none was typed.
    QTest::newRow("comma and blank") << QByteArray("Hej, du\r\nses snart")
                                     << QByteArray("\xA4Hej, du\xA4,\xA4ses snart\xA4")
                                     << QByteArray("Hej, du\r\nses snart\r\n");
    QTest::newRow("one word bare") << QByteArray("Hej") << QByteArray("Hej") << QByteArray("Hej\r\n");
    // A quote character inside a line is doubled, so the reader can tell it from the one that
    // closes the item.
    QTest::newRow("quote character inside") << QByteArray("5 \xA4 rabat\r\n")
                                            << QByteArray("\xA4" "5 \xA4\xA4 rabat\xA4")
                                            << QByteArray("5 \xA4 rabat\r\n");
    // One empty line is stored as an empty quoted pair, and an empty memo as an empty value.
    // Without the pair the two could not be told apart when read back.
    QTest::newRow("only a line break") << QByteArray("\r\n") << QByteArray("\xA4\xA4") << QByteArray("\r\n");
    QTest::newRow("empty memo") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("empty line between") << QByteArray("a\r\n\r\nb") << QByteArray("a,,b") << QByteArray("a\r\n\r\nb\r\n");
    // The empty last line survives as the trailing comma: "a," is read as "a" and an empty string.
    QTest::newRow("empty last line") << QByteArray("a\r\n\r\n") << QByteArray("a,") << QByteArray("a\r\n\r\n");
    QTest::newRow("blanks kept") << QByteArray("  ind\r\nslut\t") << QByteArray("\xA4  ind\xA4,\xA4slut\t\xA4")
                                 << QByteArray("  ind\r\nslut\t\r\n");
    // The INI reader takes one pair of matching quotation marks off a value;
    // a value that begins and ends with one is stored with an extra pair.
    QTest::newRow("quoted word") << QByteArray("\"Hej\"") << QByteArray("\"\"Hej\"\"") << QByteArray("\"Hej\"\r\n");
    QTest::newRow("apostrophes") << QByteArray("'a\r\nb'") << QByteArray("''a,b''") << QByteArray("'a\r\nb'\r\n");
    // The first and last marks differ, so the INI reader takes nothing off and no extra pair is
    // needed.
    QTest::newRow("mixed marks") << QByteArray("\"a'") << QByteArray("\"a'") << QByteArray("\"a'\r\n");
    const QByteArray Paragraph = QByteArray("Husk m\xF8" "det i morgen ").repeated(25);
    QTest::newRow("long paragraph") << Paragraph << Cur + Paragraph + Cur << Paragraph + "\r\n";
}

// Saves a memo as a new entry, the empty first argument meaning that no old entry is replaced, and
// checks the file, the list of names and the text read back.
void TMessagesTest::StoredFromTheMemo()
{
    QFETCH(QByteArray, Memo);
    QFETCH(QByteArray, Value);
    QFETCH(QByteArray, MemoBack);
    TStdFile F;
    F.Store.Save("", "Hilsen", ::MemoLines(Memo));
    QCOMPARE(F.Read(), "[Hilsen]\r\nTekst=" + Value + "\r\n");
    QCOMPARE(F.Store.Names(), TLines { "Hilsen" });
    QCOMPARE(LinesToMemoText(F.Store.Lines("Hilsen")), MemoBack);
    // What was read back and stored again is stored alike.
    F.Store.Save("Hilsen", "Hilsen", F.Store.Lines("Hilsen"));
    QCOMPARE(F.Read(), "[Hilsen]\r\nTekst=" + Value + "\r\n");
}

void TMessagesTest::MessageTextEndsWithTheLastLine_data()
{
    // What the editor's memo held when it was saved, and what picking the
    // message puts into the message text: no line break after the last line,
    // so none is counted, charged or sent.
    QTest::addColumn<QByteArray>("Memo");
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QByteArray>("CharsText");
    QTest::addColumn<int>("Parts");

    const QByteArray Late = "Jeg er forsinket 10 minutter.";
    QTest::newRow("one line") << Late << Late << QByteArray("29 tegn") << 1;
    QTest::newRow("one line saved with a break") << Late + "\r\n" << Late << QByteArray("29 tegn") << 1;
    QTest::newRow("two lines") << QByteArray("Hej, du\r\nses snart") << QByteArray("Hej, du\r\nses snart")
                               << QByteArray("18 tegn") << 1;
    // 79 + 2 + 78 = 159 characters, one below the limit of a part. A CR LF added after the last
    // line would make 161, and the message would be charged as two parts.
    const QByteArray Full = QByteArray(79, 'a') + "\r\n" + QByteArray(78, 'b');
    QTest::newRow("159 characters stay one part") << Full << Full << QByteArray("159 tegn") << 1;
    QTest::newRow("empty line between") << QByteArray("a\r\n\r\nb") << QByteArray("a\r\n\r\nb")
                                        << QByteArray("6 tegn") << 1;
    // An empty last line the user typed is a line of the message.
    QTest::newRow("empty last line typed") << QByteArray("a\r\n\r\n") << QByteArray("a\r\n")
                                           << QByteArray("3 tegn") << 1;
    QTest::newRow("only a line break") << QByteArray("\r\n") << QByteArray() << QByteArray("0 tegn") << 1;
    QTest::newRow("empty memo") << QByteArray() << QByteArray() << QByteArray("0 tegn") << 1;
}

// Follows a message from the editor through the file into the message text and on to the
// composer's figures, so a stray line break would show up as a changed count. A name that is not
// in the file gives an empty text.
void TMessagesTest::MessageTextEndsWithTheLastLine()
{
    QFETCH(QByteArray, Memo);
    QFETCH(QByteArray, Text);
    TStdFile F;
    F.Store.Save("", "Besked", ::MemoLines(Memo));
    QCOMPARE(F.Store.MessageText("Besked"), Text);
    const TMessageFigures Figures = MessageFigures(int(Text.size()), 1, 0, 2900, 0);
    // QTEST compares with the row's column of that name, so these two columns need no QFETCH.
    QTEST(Figures.CharsText, "CharsText");
    QTEST(Figures.Parts, "Parts");
    QCOMPARE(F.Store.MessageText("Ingen"), QByteArray());
}

// Values the store would not write itself, to fix how the reader takes them: an unquoted blank
// separates items like a comma, blanks around an item are dropped, and a missing section or key
// gives no lines.
void TMessagesTest::HandEditedValues_data()
{
    QTest::addColumn<QByteArray>("File");
    QTest::addColumn<TLines>("Lines");
    QTest::newRow("two words unquoted") << QByteArray("[S]\r\nTekst=Hej du\r\n") << TLines { "Hej", "du" };
    QTest::newRow("trailing delimiter") << QByteArray("[S]\r\nTekst=a,b,\r\n") << TLines { "a", "b", "" };
    QTest::newRow("blanks around delimiters") << QByteArray("[S]\r\nTekst= a , b \r\n") << TLines { "a", "b" };
    // An unclosed quoted item runs to the end of the text.
    QTest::newRow("unclosed quote character") << QByteArray("[S]\r\nTekst=a,\xA4" "b, c\r\n") << TLines { "a", "b, c" };
    // The INI reader removes the quotation marks before the value is split, so the comma inside
    // still separates two items.
    QTest::newRow("value in quotation marks") << QByteArray("[S]\r\nTekst=\"a,b\"\r\n") << TLines { "a", "b" };
    QTest::newRow("no Tekst key") << QByteArray("[S]\r\nAnden=x\r\n") << TLines {};
    QTest::newRow("no section") << QByteArray("[T]\r\nTekst=x\r\n") << TLines {};
    QTest::newRow("other letter case") << QByteArray("[s]\r\ntekst=x\r\n") << TLines { "x" };
    QTest::newRow("LF line ends") << QByteArray("[S]\nTekst=x,y\n") << TLines { "x", "y" };
    // Only the first 2047 characters are read: the cut leaves the quoted
    // item open, and it runs to the end of what was read.
    QTest::newRow("value over 2047 characters")
        << QByteArray("[S]\r\nTekst=") + Cur + QByteArray(3000, 'x') + Cur + ",y\r\n" << TLines { QByteArray(2046, 'x') };
    // 1 + 2045 + 1 = 2047: the closing quote is the last character read, so the item is whole and
    // the ",y" after it is lost.
    QTest::newRow("cut after the closing quote")
        << QByteArray("[S]\r\nTekst=") + Cur + QByteArray(2045, 'x') + Cur + ",y\r\n" << TLines { QByteArray(2045, 'x') };
}

// The file is written before the store first reads it, and no save takes part, so only the reading
// side is tested.
void TMessagesTest::HandEditedValues()
{
    QFETCH(QByteArray, File);
    QFETCH(TLines, Lines);
    TStdFile F;
    F.Write(File);
    QCOMPARE(F.Store.Lines("S"), Lines);
}

void TMessagesTest::SaveReplacing_data()
{
    // "< &Gem" on an entry opened from the list: the old section goes and
    // the new one is written, in one change of the file.
    QTest::addColumn<QByteArray>("Replaced");
    QTest::addColumn<QByteArray>("Name");
    QTest::addColumn<TLines>("Names");
    QTest::addColumn<QByteArray>("File");

    const QByteArray A = "[A]\r\nTekst=a\r\n", B = "[B]\r\nTekst=b\r\nAnden=1\r\n", C = "[C]\r\nTekst=c\r\n";
    // The old section is removed whole before the new one is added, so the entry moves behind C.
    QTest::newRow("same name moves to the end") << QByteArray("A") << QByteArray("A") << TLines { "B", "C", "A" }
                                                << B + C + "[A]\r\nTekst=ny\r\n";
    QTest::newRow("renamed") << QByteArray("B") << QByteArray("Ny") << TLines { "A", "C", "Ny" }
                             << A + C + "[Ny]\r\nTekst=ny\r\n";
    // B is found by "b", and its section goes with its other key, so Anden=1 is gone and the new
    // heading has the new letter case.
    QTest::newRow("renamed to other case") << QByteArray("b") << QByteArray("b") << TLines { "A", "C", "b" }
                                           << A + C + "[b]\r\nTekst=ny\r\n";
    // Renamed onto another entry: written into that one where it stands.
    QTest::newRow("renamed onto another") << QByteArray("A") << QByteArray("b") << TLines { "B", "C" }
                                          << "[B]\r\nTekst=ny\r\nAnden=1\r\n" + C;
    // An entry to be replaced that no longer exists is no error: nothing is removed and the new
    // one is added at the end.
    QTest::newRow("replaced already gone") << QByteArray("gone") << QByteArray("Ny") << TLines { "A", "B", "C", "Ny" }
                                           << A + B + C + "[Ny]\r\nTekst=ny\r\n";
    // A new entry under an existing description in another letter case
    // overwrites that entry and adds none.
    QTest::newRow("new over existing") << QByteArray() << QByteArray("c") << TLines { "A", "B", "C" }
                                       << A + B + "[C]\r\nTekst=ny\r\n";
}

// Starts from the same three sections each time. The last check reads by the name given to the
// save, which in some rows differs from the heading in letter case.
void TMessagesTest::SaveReplacing()
{
    QFETCH(QByteArray, Replaced);
    QFETCH(QByteArray, Name);
    QFETCH(TLines, Names);
    QFETCH(QByteArray, File);
    TStdFile F;
    F.Write("[A]\r\nTekst=a\r\n[B]\r\nTekst=b\r\nAnden=1\r\n[C]\r\nTekst=c\r\n");
    F.Store.Save(Replaced, Name, { "ny" });
    QCOMPARE(F.Read(), File);
    QCOMPARE(F.Store.Names(), Names);
    QCOMPARE(F.Store.Lines(Name), TLines { "ny" });
}

void TMessagesTest::TextsTheFileCannotGiveBackAreRefused_data()
{
    // The INI reader gives back 2047 characters of a value, and a value
    // ends at a line break or NUL: a text that would come back cut is not
    // stored, and the user is told why.
    QTest::addColumn<TLines>("Lines");
    QTest::addColumn<QString>("Refusal"); // empty: stored and read back whole
    // %1 is the number of characters by which the stored form passes 2047, so the user learns how
    // much to cut.
    const QString TooLong = QString::fromUtf8(
        "Teksten er for lang til at blive gemt som standard besked. Gør den mindst %1 tegn kortere.");
    QTest::newRow("2047 characters") << TLines { QByteArray(2047, 'x') } << QString();
    QTest::newRow("2048 characters") << TLines { QByteArray(2048, 'x') } << TooLong.arg(1);
    // The stored form counts: quote characters and delimiters too.
    QTest::newRow("lines stored in 2047") << TLines { QByteArray(1022, 'x'), "a b" + QByteArray(1019, 'y') }
                                          << QString();
    QTest::newRow("lines stored in 2050") << TLines { QByteArray(1022, 'x'), "a b" + QByteArray(1022, 'y') }
                                          << TooLong.arg(3);
    // The line has 2047 characters with its own marks, and the extra pair makes 2049 in the file.
    // The reader takes that pair off again, so it does not count towards the limit.
    QTest::newRow("quoted in the file") << TLines { "\"" + QByteArray(2045, 'x') + "\"" } << QString();
    // The length is given explicitly because the literal holds a NUL, where a plain conversion
    // would stop.
    QTest::newRow("a NUL") << TLines { "a", QByteArray("b\0c", 3) }
                           << QString::fromUtf8("Teksten indeholder et tegn, som ikke kan gemmes i en standard besked.");
}

// Tries to replace an existing entry. A refusal must come before the file is touched, since the
// old section would otherwise be lost; an accepted text must read back equal.
void TMessagesTest::TextsTheFileCannotGiveBackAreRefused()
{
    QFETCH(TLines, Lines);
    QFETCH(QString, Refusal);
    TStdFile F;
    const QByteArray Original = "[Hilsen]\r\nTekst=\xA4gammel tekst\xA4\r\n";
    F.Write(Original);
    // Stays empty when nothing is thrown, which is what the rows that can be stored expect as
    // their refusal.
    QString Message;
    try {
        F.Store.Save("Hilsen", "Hilsen", Lines);
    } catch (const EStdTextNotStorable& E) {
        Message = E.Message();
    }
    QCOMPARE(Message, Refusal);
    if (Refusal.isEmpty()) {
        QCOMPARE(F.Store.Lines("Hilsen"), Lines);
    } else {
        QCOMPARE(F.Read(), Original);
    }
}

void TMessagesTest::FailedSaveLeavesTheFile_data()
{
    QTest::addColumn<QByteArray>("Replaced");
    QTest::addColumn<QByteArray>("Name");
    QTest::newRow("new entry") << QByteArray() << QByteArray("Ny");
    QTest::newRow("overwrite") << QByteArray() << QByteArray("b");
    // The old entry must survive when its replacement cannot be written.
    QTest::newRow("replacing") << QByteArray("B") << QByteArray("B");
    QTest::newRow("renaming") << QByteArray("B") << QByteArray("Ny");
}

// Makes a save fail on the disk and checks that the file is byte for byte as before, for new,
// overwritten, replaced and renamed entries.
void TMessagesTest::FailedSaveLeavesTheFile()
{
    QFETCH(QByteArray, Replaced);
    QFETCH(QByteArray, Name);
    TStdFile F;
    const QByteArray Original = "[A]\r\nTekst=a\r\n[B]\r\nTekst=\xA4" "gammel tekst\xA4\r\n[C]\r\nTekst=c\r\n";
    F.Write(Original);

    QString Error;
    {
        // Root ignores permissions; a file size limit stops the write half-way.
        TFileSizeLimit Limit(1024);
        QVERIFY(Limit.Active());
        try {
            // 2000 + 1 + 4 = 2005 characters stay under the 2047 a value may have, so the text is
            // not refused beforehand, yet they pass the 1024-byte limit. The failure therefore
            // comes from the writing itself.
            F.Store.Save(Replaced, Name, { QByteArray(2000, 'x'), "slut" });
        } catch (const EIniFileError& E) {
            Error = E.Message();
        }
    }
    // Also fails if the save threw nothing, as the error text would then be empty.
    QCOMPARE(Error, "Unable to write to " + F.Dir.File("StdTekster.ini"));
    QCOMPARE(F.Read(), Original);
    // The folder must hold the one file and nothing else. Hidden files are listed too, so a
    // leftover temporary file would be noticed.
    QCOMPARE(QDir(F.Dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList { "StdTekster.ini" });
    QCOMPARE(F.Store.Names(), (TLines { "A", "B", "C" }));
    QCOMPARE(F.Store.Lines("B"), TLines { "gammel tekst" });
}

// A folder stands where the file should be. Reading treats it as an empty store, but saving must
// raise the error, both for a new entry and for one that replaces another.
void TMessagesTest::SaveIntoAFolderFails()
{
    TTestDir Dir;
    QVERIFY(QDir(Dir.Path()).mkdir("StdTekster.ini"));
    TIniFile Ini(Dir.File("StdTekster.ini"));
    TStdMessages Store(Ini);
    QVERIFY(Store.Names().isEmpty());
    QVERIFY(Store.Lines("A").isEmpty());
    for (const QByteArray& Replaced : { QByteArray(), QByteArray("A") }) {
        try {
            Store.Save(Replaced, "A", { "x" });
            QFAIL("no error");
        } catch (const EIniFileError& E) {
            QCOMPARE(E.Message(), "Unable to write to " + Dir.File("StdTekster.ini"));
        }
    }
    // The failed saves must not have removed the folder or put a file in its place.
    QVERIFY(QFileInfo(Dir.File("StdTekster.ini")).isDir());
}

// Letter case is ignored beyond ASCII too: \xC6 and \xE6 are the capital and small form of one
// Danish letter in the code page. Erasing a name that does not exist raises no error and leaves
// the other entries alone.
void TMessagesTest::EraseIgnoresLetterCase()
{
    TStdFile F;
    F.Write("[Alfa]\r\nTekst=a\r\n[B\xC6R]\r\nTekst=b\r\n[Gamma]\r\nTekst=c\r\n");
    F.Store.Erase("b\xE6r");
    QCOMPARE(F.Read(), QByteArray("[Alfa]\r\nTekst=a\r\n[Gamma]\r\nTekst=c\r\n"));
    F.Store.Erase("missing");
    QCOMPARE(F.Store.Names(), (TLines { "Alfa", "Gamma" }));
    QVERIFY(F.Store.Lines("B\xC6R").isEmpty());
}

void TMessagesTest::ManySections()
{
    // 600 names of 30 characters need 600 x 31 bytes: more than the 16384 of
    // the name list. Those that fit are listed in file order; every section
    // can still be read, and a saved one still goes to the end.
    TStdFile F;
    QByteArray File;
    TLines All;
    for (int I = 0; I < 600; ++I) {
        // Padding the number to 8 digits gives names of equal length, 22 + 8 = 30, so the number
        // that fits the list can be worked out.
        const AnsiString Name = "Standardbesked nummer " + AnsiString::number(I).rightJustified(8, '0');
        All << Name;
        File += "[" + Name + "]\r\nTekst=" + AnsiString::number(I) + "\r\n";
    }
    QCOMPARE(All.first().size(), 30);
    F.Write(File);
    // Whole division: 16384 / 31 = 528, which takes 16368 bytes. The 16 left over are too few for
    // another name, and no shortened name may appear.
    const int Fit = 16384 / 31;
    QCOMPARE(F.Store.Names(), All.first(Fit));
    // Entry 599 is far past the listed ones, so reading a message must look in the file and not in
    // the list of names.
    QCOMPARE(F.Store.Lines(All.last()), TLines { "599" });
    // Replaces a listed entry by one that ends up last, past the list's end. The list stays full
    // at 528 because a later name moves up, and index 3 now holds what was entry 4.
    F.Store.Save(All[3], "Ny", { "n" });
    QCOMPARE(F.Read(), File.replace("[" + All[3] + "]\r\nTekst=3\r\n", "") + "[Ny]\r\nTekst=n\r\n");
    QCOMPARE(F.Store.Names().size(), Fit);
    QCOMPARE(F.Store.Names().at(3), All[4]);
    QCOMPARE(F.Store.Lines("ny"), TLines { "n" });
}

// The main function made here starts no GUI, so the tests run without a display. The .moc include
// that follows is needed because the class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TMessagesTest)
#include "tst_messages.moc"
