/*
 * Tests how a contact list becomes persons ready for an address book, from two sources: CSV files
 * and the XML answer of a remote service. The CSV tests follow the data's path: bytes turned into
 * code page 1252 text, text cut into lines, lines matched against a header, then numbers the group
 * holds taken out. Most tests are tables, where a data slot fills rows and the slot of the same
 * name runs once for each. The reading tests set small limits, so that chunk borders and caps are
 * met with short input. The thread tests need a running event loop, because the worker's signals
 * reach the test object queued.
 */
#include "addressbook/ContactImport.h"
#include <QBuffer>
#include <QSemaphore>
#include <QtTest>
#include <atomic>
#include <cstring>

using TLines = QList<QByteArray>;

namespace {

// Persons as "first|last|number", so a failure shows what came out.
TLines Persons(const QList<TImportedPerson>& List)
{
    TLines Lines;
    // A field that got no value leaves nothing between its bars, so first name Hans with number 1
    // and no last name shows as "Hans||1", and a person with no field filled shows as "||".
    for (const TImportedPerson& P : List)
        Lines.append(P.FirstName + "|" + P.LastName + "|" + P.Number);
    return Lines;
}

// The three values go in as they stand, with no escaping. A row that wants an ampersand in a name
// must therefore pass it as an entity itself, and a row can put UTF-8 bytes or numeric references
// straight into the element.
QByteArray Contact(const QByteArray& First, const QByteArray& Last, const QByteArray& Number)
{
    return "<Contact><FirstName>" + First + "</FirstName><LastName>" + Last + "</LastName><Number>" + Number
        + "</Number></Contact>";
}

QByteArray Answer(const QByteArray& Contacts) { return "<Contacts>" + Contacts + "</Contacts>"; }

} // namespace

// The class is declared in a .cpp file, so the moc output must be included at the end of this same
// file. Without that include the slots have no meta-object code and the program does not link.
class TContactImportTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the tests by these slots: a slot whose name ends in _data is not a test itself
    // but is called first to fill the table for the slot it is named after. The two names must
    // match exactly, and so must the column names and types given to addColumn and QFETCH.
    void FileText_data();
    void FileText();
    void CharacterSetsCounted_data();
    void CharacterSetsCounted();
    void ChunksReadAsWhole_data();
    void ChunksReadAsWhole();
    void Caps_data();
    void Caps();
    void ReadingStopsWhenCancelled();
    void ReadFailure();
    void WorkerRunsOffTheCallingThread();
    void WorkerCancelledBetweenChunks();
    void NumberKey_data();
    void NumberKey();
    void KnownNumbersLeftOut_data();
    void KnownNumbersLeftOut();
    void Lines_data();
    void Lines();
    void Csv_data();
    void Csv();
    void CsvEmptyFileHasNoLines();
    void Remote_data();
    void Remote();
    void RemoteLaidOutWithLineBreaks_data();
    void RemoteLaidOutWithLineBreaks();
    void RemoteCancelled();
};

void TContactImportTest::FileText_data()
{
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<QByteArray>("Text");
    QTest::newRow("ASCII") << QByteArray("Fornavn;Nummer\r\nHans;1\r\n") << QByteArray("Fornavn;Nummer\r\nHans;1\r\n");
    // The literal is split before "bel" because a hex escape takes in every hex digit that follows
    // it: b and e would be read as part of \x86. The other split literals here have the same
    // reason, so joining them again changes the bytes or fails to compile.
    QTest::newRow("UTF-8") << QByteArray("S\xC3\xB8ren;\xC3\x86"
                                         "bel\xC3\xB8")
                           << QByteArray("S\xF8ren;\xC6"
                                         "bel\xF8");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFS\xC3\xB8ren") << QByteArray("S\xF8ren");
    QTest::newRow("BOM on ASCII dropped") << QByteArray("\xEF\xBB\xBF"
                                                        "Fornavn")
                                          << QByteArray("Fornavn");
    QTest::newRow("code page 1252") << QByteArray("S\xF8ren;\xC6"
                                                  "ble")
                                    << QByteArray("S\xF8ren;\xC6"
                                                  "ble");
    QTest::newRow("euro in UTF-8") << QByteArray("\xE2\x82\xAC") << QByteArray("\x80");
    // One character outside the code page gives one question mark, however many bytes it took: the
    // two bytes C5 81 give one, and so do the four bytes F0 9F 98 80, which are a surrogate pair
    // in UTF-16.
    QTest::newRow("outside the code page") << QByteArray("\xC5\x81ukasz;\xF0\x9F\x98\x80") << QByteArray("?ukasz;?");
    // C3 opens a two-byte sequence, but nothing follows it, so the line is not valid UTF-8 and its
    // bytes are kept unchanged as code page 1252. The next row does the same with C0 AF, a
    // two-byte form of the slash that UTF-8 forbids.
    QTest::newRow("cut-off UTF-8 is code page 1252") << QByteArray("Ren\xC3") << QByteArray("Ren\xC3");
    QTest::newRow("overlong form is code page 1252") << QByteArray("a\xC0\xAF") << QByteArray("a\xC0\xAF");
    // The mark settles that the text is UTF-8, so there is no falling back to code page 1252 here.
    // The lone F8 becomes a question mark, where the same byte without a mark in front would have
    // stayed as it is.
    QTest::newRow("BOM then broken UTF-8") << QByteArray("\xEF\xBB\xBF"
                                                         "a\xF8")
                                           << QByteArray("a?");
    // "Unicode text" from an editor or a spreadsheet: UTF-16 behind its mark.
    const QString Utf16Text = QString::fromUtf8("Fornavn;Nummer\r\nSøren Ærø;1\r\nŁukasz;2\r\n");
    const QByteArray Utf16Ansi = "Fornavn;Nummer\r\nS\xF8ren \xC6r\xF8;1\r\n?ukasz;2\r\n";
    QByteArray LittleEndian("\xFF\xFE");
    QByteArray BigEndian("\xFE\xFF");
    // Each QChar is one 16-bit unit, written low byte first for one order and high byte first for
    // the other. U+00F8 goes out as F8 00 and 00 F8, and U+0141, which code page 1252 lacks, as 41
    // 01 and 01 41.
    for (const QChar C : Utf16Text) {
        LittleEndian.append(char(C.unicode() & 0xFF)).append(char(C.unicode() >> 8));
        BigEndian.append(char(C.unicode() >> 8)).append(char(C.unicode() & 0xFF));
    }
    QTest::newRow("UTF-16 little endian with BOM") << LittleEndian << Utf16Ansi;
    QTest::newRow("UTF-16 big endian with BOM") << BigEndian << Utf16Ansi;
    // Each line in its own character set: lines added to a UTF-8 file by a
    // program that writes code page 1252 keep their letters, and so do the
    // UTF-8 lines around them.
    QTest::newRow("UTF-8 lines and a code page 1252 line")
        << QByteArray("Fornavn;Nummer\r\nS\xC3\xB8ren;1\r\n\xC5se;2\r\n\xC3\x86"
                      "bel\xC3\xB8;3\n")
        << QByteArray("Fornavn;Nummer\r\nS\xF8ren;1\r\n\xC5se;2\r\n\xC6"
                      "bel\xF8;3\n");
    QTest::newRow("code page 1252 that looks like UTF-8 on its own line")
        << QByteArray("S\xF8ren\r\n\xC3\xB8\r\n") << QByteArray("S\xF8ren\r\n\xF8\r\n");
    // A lone CR ends a line here just as LF and CR LF do. The first line is UTF-8 and ends at the
    // CR, the second is the single byte F8 and is kept, and the ends themselves pass through
    // untouched, with the two empty lines last.
    QTest::newRow("line ends kept as they are")
        << QByteArray("\xC3\xB8\r\xF8\n\xC3\xB8\r\n\n\r") << QByteArray("\xF8\r\xF8\n\xF8\r\n\n\r");
    // The length is given because a QByteArray made from a literal alone would stop at the NUL,
    // and the test would never see what follows it. The count of 10 covers the bytes on both
    // sides: five before the NUL, the NUL, and four after.
    QTest::newRow("stops at NUL") << QByteArray("a\r\n\xC3\xB8\0\xF8\r\nb", 10) << QByteArray("a\r\n\xF8");
    QTest::newRow("BOM, then each line UTF-8") << QByteArray("\xEF\xBB\xBF"
                                                             "a\r\n\xC3\xB8\n\xF8")
                                               << QByteArray("a\r\n\xF8\n?");
}

void TContactImportTest::FileText()
{
    QFETCH(QByteArray, Bytes);
    QFETCH(QByteArray, Text);
    QCOMPARE(CsvFileText(Bytes), Text);
}

void TContactImportTest::CharacterSetsCounted_data()
{
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<qsizetype>("Utf8Lines");
    QTest::addColumn<qsizetype>("AnsiLines");
    QTest::addColumn<qsizetype>("FirstAnsiLine");
    QTest::addColumn<QByteArray>("Names");
    QByteArray Many = "Fornavn;Nummer\r\n";
    QByteArray Names;
    for (int I = 0; I < 1000; ++I) {
        Many += I == 700 ? QByteArray("S\xF8ren;12345678\r\n") : QByteArray("S\xC3\xB8ren;12345678\r\n");
        Names += "S\xF8ren|";
    }
    QTest::newRow("1000 UTF-8 lines and one of code page 1252")
        << Many << qsizetype(999) << qsizetype(1) << qsizetype(702) << Names;
    QTest::newRow("UTF-8 only") << QByteArray("Fornavn;Nummer\r\n\xC3\x85se;12345678\r\n") << qsizetype(1)
                                << qsizetype(0) << qsizetype(0) << QByteArray("\xC5se|");
    QTest::newRow("code page 1252 only") << QByteArray("Fornavn;Nummer\r\n\xC5se;12345678\r\n") << qsizetype(0)
                                         << qsizetype(1) << qsizetype(2) << QByteArray("\xC5se|");
    QTest::newRow("ASCII counts as neither") << QByteArray("Fornavn;Nummer\r\nHans;12345678\r\n") << qsizetype(0)
                                             << qsizetype(0) << qsizetype(0) << QByteArray("Hans|");
    QTest::newRow("behind a mark nothing is counted")
        << QByteArray("\xEF\xBB\xBF"
                      "Fornavn;Nummer\r\n\xC3\x85se;12345678\r\n")
        << qsizetype(0) << qsizetype(0) << qsizetype(0) << QByteArray("\xC5se|");
}

// What the summary tells of a file's character sets, and the names it gives.
void TContactImportTest::CharacterSetsCounted()
{
    QFETCH(QByteArray, Bytes);
    QFETCH(qsizetype, Utf8Lines);
    QFETCH(qsizetype, AnsiLines);
    QFETCH(qsizetype, FirstAnsiLine);
    QFETCH(QByteArray, Names);
    const TContactImport Import = ReadCsvImportBytes(Bytes);
    QCOMPARE(Import.Utf8Lines, Utf8Lines);
    QCOMPARE(Import.AnsiLines, AnsiLines);
    QCOMPARE(Import.FirstAnsiLine, FirstAnsiLine);
    QByteArray Got;
    for (const TImportedPerson& P : Import.Persons)
        Got += P.FirstName + "|";
    QCOMPARE(Got, Names);
}

void TContactImportTest::ChunksReadAsWhole_data()
{
    QTest::addColumn<QByteArray>("Bytes");
    const auto Utf16 = [](const QString& Text, bool BigEndian) {
        QByteArray Bytes(BigEndian ? "\xFE\xFF" : "\xFF\xFE");
        for (const QChar C : Text) {
            const char High = char(C.unicode() >> 8), Low = char(C.unicode() & 0xFF);
            Bytes.append(BigEndian ? High : Low).append(BigEndian ? Low : High);
        }
        return Bytes;
    };
    QTest::newRow("semicolon rules, every line end")
        << QByteArray("Fornavn;Efternavn;Nummer\r\nHans;Petersen;12345678\rPoul;;87654321\nOle;Olsen;11223344\r\n"
                      "\r\n;;\r\nBo;Berg;x\r\n");
    QTest::newRow("mixed character sets") << QByteArray("Fornavn;Nummer\r\nS\xC3\xB8ren;12345678\r\n\xC5se;87654321\r\n"
                                                        "\xE2\x82\xAC;11223344");
    QTest::newRow("export, quotes over lines")
        << QByteArray("\"First Name\",\"Notes\",\"Mobile Phone\"\r\n\"Hans\",\"a\r\nb\"\"c\"\"\rd\",\"12345678\"\r\n"
                      "Poul,\"x\n\",87654321\r\nOle,\"never closed,11223344\r\n");
    QTest::newRow("export, separator told by a later line") << QByteArray("\"First\nName\";Mobil\r\nHans;12345678\r\n");
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF"
                                                     "Fornavn;Nummer\r\nS\xC3\xB8ren;12345678\r\n");
    QTest::newRow("UTF-16 with surrogate pairs") << Utf16(
        QString::fromUtf8("Fornavn;Nummer\r\nS\xC3\xB8ren \xF0\x9F\x98\x80;12345678\r\n\xC5\x81ukasz;87654321"), false);
    QTest::newRow("UTF-16 big endian, odd last byte")
        << Utf16(QString::fromUtf8("Fornavn;Nummer\r\nS\xC3\xB8ren;12345678\r\n"), true) + "x";
    QTest::newRow("stops at NUL") << QByteArray("Fornavn;Nummer\r\nHans;12345678\r\nPo\0ul;87654321", 43);
}

// However a file arrives, a byte or a few at a time, it reads as it does
// whole: no line, quote, line end, mark or UTF-16 unit is cut by the end of
// a read.
void TContactImportTest::ChunksReadAsWhole()
{
    QFETCH(QByteArray, Bytes);
    // Flattens a result to text, so that one comparison covers the separator, the column count,
    // the character set counts, the persons and the skipped lines with their reasons. A field that
    // is not written here is not compared, so a new field of the result has to be added by hand.
    const auto Shown = [](const TContactImport& I) {
        QByteArray S = QByteArray::number(I.HasLines) + QByteArray::number(I.Columns) + I.Separator
            + QByteArray::number(I.Utf8Lines) + "/" + QByteArray::number(I.AnsiLines) + "\n";
        for (const TImportedPerson& P : I.Persons)
            S += P.FirstName + "|" + P.LastName + "|" + P.Number + "\n";
        for (const TSkippedLine& K : I.Skipped)
            S += QByteArray::number(K.Line) + " " + QByteArray::number(int(K.Reason)) + "\n";
        return S;
    };
    TCsvLimits Whole;
    // One byte more than the input, so that the reference result comes from a single chunk. The
    // results of the small chunks are held against it, not against values written out in the
    // table.
    Whole.ChunkBytes = Bytes.size() + 1;
    const QByteArray Expected = Shown(ReadCsvImportBytes(Bytes, Whole));
    QVERIFY(!Expected.isEmpty());
    // Small sizes put the end of a chunk inside CR LF, a doubled quote, the three-byte mark or a
    // UTF-16 unit. With size 3, the CR of "Fornavn;Nummer" is byte 14 and ends the fifth chunk,
    // and the LF at byte 15 opens the sixth. Taking that LF for a line end of its own would add an
    // empty line and move the line numbers of skipped lines.
    for (qsizetype Size = 1; Size <= 7; ++Size) {
        TCsvLimits Limits;
        Limits.ChunkBytes = Size;
        QCOMPARE(Shown(ReadCsvImportBytes(Bytes, Limits)), Expected);
        // A new buffer for each size, so that each read starts at the first byte. The same bytes
        // go in both from memory and through a device, and both ways must give the same result.
        QBuffer File(&Bytes);
        QVERIFY(File.open(QIODevice::ReadOnly));
        QCOMPARE(Shown(ReadCsvImportFile(File, Limits)), Expected);
    }
}

void TContactImportTest::Caps_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<int>("Error");
    QTest::addColumn<qsizetype>("Line");
    QTest::addColumn<int>("Persons");
    // Caps of 4 columns and lines of 40 characters.
    const QByteArray Forty(40 - 9, 'x');
    // The filler is 40 - 9 = 31 bytes, and ";12345678" adds 9, which makes the line exactly 40. A
    // line at the cap is still read, and its line end does not count towards the 40. The next
    // row's extra y makes 41, and the whole file is refused, with the good line after it.
    QTest::newRow("a line at the cap") << "Fornavn;Nummer\r\n" + Forty + ";12345678" << int(TCsvError::None)
                                       << qsizetype(0) << 1;
    QTest::newRow("a line one over the cap") << "Fornavn;Nummer\r\n" + Forty + "y;12345678\r\nBo;87654321"
                                             << int(TCsvError::LineTooLong) << qsizetype(2) << 0;
    QTest::newRow("a last line without its end, over the cap")
        << "Fornavn;Nummer\r\nBo;87654321\r\n" + Forty + "yz;12345678" << int(TCsvError::LineTooLong) << qsizetype(3)
        << 0;
    QTest::newRow("an export line over the cap")
        << "Navn,Mobil\r\n" + Forty + "y,12345678" << int(TCsvError::LineTooLong) << qsizetype(2) << 0;
    // One line of nothing but separators, the shape that once made a
    // header of a hundred million columns.
    QTest::newRow("a first line of commas")
        << QByteArray(5000, ',') << int(TCsvError::LineTooLong) << qsizetype(1) << 0;
    QTest::newRow("four columns") << QByteArray("Fornavn;Efternavn;By;Nummer\r\nHans;Petersen;Karup;12345678")
                                  << int(TCsvError::None) << qsizetype(0) << 1;
    QTest::newRow("five columns") << QByteArray("Fornavn;Efternavn;By;Nummer;Noter\r\nHans;Petersen;Karup;12345678;x")
                                  << int(TCsvError::TooManyColumns) << qsizetype(1) << 0;
    QTest::newRow("five columns in an export")
        << QByteArray(",,,,\r\n") << int(TCsvError::TooManyColumns) << qsizetype(1) << 0;
    // A data line may hold more values than the cap: it is one line left out.
    QTest::newRow("a data line of many values")
        << QByteArray("Navn,Mobil\r\nHans,12345678\r\nx,,,,,,,,x\r\n") << int(TCsvError::None) << qsizetype(0) << 1;
    // No single line here is too long: the two that hold the quoted value have 32 and 34 bytes.
    // Together with the line break inside the quotes the record is 68 bytes, so the error is
    // RecordTooLong. The line named is 3, where the record starts, not 4, where it ends.
    QTest::newRow("a quoted value over lines, over the cap")
        << "Navn,Mobil\r\nHans,12345678\r\n\"" + Forty + "\r\n" + Forty + "\",1\r\n"
        << int(TCsvError::RecordTooLong) << qsizetype(3) << 0;
    QTest::newRow("a quote never closed, the rest of a long file")
        << "Navn,Mobil\r\nHans,12345678\r\n\"Poul,1\r\n" + Forty + "\r\n" + Forty + "\r\n"
        << int(TCsvError::RecordTooLong) << qsizetype(3) << 0;
    QTest::newRow("a quoted first line over the cap") << "\"Navn\r\n" + Forty + "\r\n" + Forty + "\",Mobil\r\n"
                                                      << int(TCsvError::RecordTooLong) << qsizetype(1) << 0;
}

// Lines and columns beyond the caps refuse the whole file, naming the line;
// up to the caps it reads as ever. The caps are small here: the rule is the
// same at a thousand columns and a megabyte.
void TContactImportTest::Caps()
{
    QFETCH(QByteArray, Text);
    QFETCH(int, Error);
    QFETCH(qsizetype, Line);
    QFETCH(int, Persons);
    TCsvLimits Limits;
    Limits.MaxColumns = 4;
    Limits.MaxLineBytes = 40;
    Limits.ChunkBytes = 16;
    // Both ways in are held to the same caps. The rows are plain ASCII, so the bytes and the
    // decoded text are the same, and any difference between the two results would come from the
    // reading itself.
    for (const TContactImport& Import : { ReadCsvImport(Text, Limits), ReadCsvImportBytes(Text, Limits) }) {
        QCOMPARE(int(Import.Error), Error);
        QCOMPARE(Import.ErrorLine, Line);
        QCOMPARE(Import.Persons.size(), Persons);
        // A refused file reports one error only, without a list of skipped lines beside it.
        if (Error != int(TCsvError::None))
            QVERIFY(Import.Skipped.isEmpty());
    }
}

namespace {
// A file of many lines, read in chunks of 16 bytes.
QByteArray ManyLines(int Count)
{
    QByteArray File = "Fornavn;Nummer\r\n";
    // The numbers are distinct and have eight digits, so that no line is left out as a repeat and
    // the number of persons equals Count.
    for (int I = 0; I < Count; ++I)
        File += "P" + QByteArray::number(I) + ";" + QByteArray::number(20000000 + I) + "\r\n";
    return File;
}
} // namespace

// Cancelling is looked at before every read: after it nothing more is read
// and nothing is kept. Progress comes after every chunk, with the bytes
// read so far.
void TContactImportTest::ReadingStopsWhenCancelled()
{
    QByteArray Bytes = ManyLines(100);
    QBuffer File(&Bytes);
    QVERIFY(File.open(QIODevice::ReadOnly));
    TCsvLimits Limits;
    Limits.ChunkBytes = 16;
    std::atomic<bool> Cancel { false };
    QList<qint64> Progress;
    // The callback runs on this thread after each chunk, so the third call sets the flag at 48
    // bytes and the check before the fourth read sees it. That is why the file position is 48 as
    // well: a read made before looking at the flag would have moved it to 64.
    const TContactImport Import = ReadCsvImportFile(File, Limits, &Cancel, [&](qint64 Done) {
        Progress.append(Done);
        if (Progress.size() == 3)
            Cancel = true;
    });
    QVERIFY(Import.Cancelled);
    QVERIFY(Import.Persons.isEmpty() && Import.Skipped.isEmpty());
    QCOMPARE(Progress, (QList<qint64> { 16, 32, 48 }));
    QCOMPARE(File.pos(), 48);

    // Not cancelled: every chunk, then the whole.
    File.seek(0);
    Progress.clear();
    std::atomic<bool> Never { false };
    const TContactImport Whole = ReadCsvImportFile(File, Limits, &Never, [&](qint64 Done) { Progress.append(Done); });
    QVERIFY(!Whole.Cancelled);
    QCOMPARE(Whole.Persons.size(), 100);
    // Division rounded up, since a last chunk that is not full still gives a call. The 100 lines
    // and the header are 1406 bytes, which is 87 full chunks and one of 14 bytes, so 88 calls, and
    // the last one reports 1406.
    QCOMPARE(Progress.size(), (Bytes.size() + 15) / 16);
    QCOMPARE(Progress.last(), Bytes.size());
}

void TContactImportTest::ReadFailure()
{
    // A device that gives an error on its second read.
    class TFailing : public QIODevice {
    public:
        int Reads = 0;

    protected:
        qint64 readData(char* Data, qint64 Max) override
        {
            // The first read succeeds and holds a complete person, so the empty list checked below
            // shows that a read error throws away what was already read. The text set here is what
            // ReadError must carry on.
            if (++Reads > 1) {
                setErrorString("Input/output error");
                return -1;
            }
            const QByteArray Head = "Fornavn;Nummer\r\nHans;12345678\r\n";
            const qint64 N = qMin<qint64>(Max, Head.size());
            memcpy(Data, Head.constData(), size_t(N));
            return N;
        }
        qint64 writeData(const char*, qint64) override { return -1; }
        bool isSequential() const override { return true; }
    } Device;
    // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, so that the reads
    // counted in the device are the ones the importer asked for.
    QVERIFY(Device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    const TContactImport Import = ReadCsvImportFile(Device, TCsvLimits());
    QCOMPARE(Import.Error, TCsvError::ReadFailed);
    QCOMPARE(Import.ReadError, QString("Input/output error"));
    QVERIFY(Import.Persons.isEmpty());
}

namespace {
// A file that hands out one chunk each time the test lets it, so that the
// test decides when the worker may read on, never a clock. The gate and the
// count are the test's: the worker deletes the file when it is done.
class TGatedFile : public QIODevice {
public:
    // The bytes are the device's own, but Gate and Reads are kept as references. Both must outlive
    // the device, which is why the tests declare them before the thread that takes the device
    // over.
    TGatedFile(QByteArray Bytes, QSemaphore& Gate, std::atomic<int>& Reads)
        : FBytes(std::move(Bytes))
        , Gate(Gate)
        , Reads(Reads)
    {
    }

protected:
    qint64 readData(char* Data, qint64 Max) override
    {
        // The end of the data is told before the gate is asked, so finding the end takes no permit
        // and is not counted in Reads.
        if (FAt >= FBytes.size())
            return 0;
        // The wait has a limit so that a test that never opens the gate ends with a read error
        // after a minute instead of hanging.
        if (!Gate.tryAcquire(1, 60000))
            return -1;
        ++Reads;
        const qint64 N = qMin<qint64>(Max, FBytes.size() - FAt);
        memcpy(Data, FBytes.constData() + FAt, size_t(N));
        FAt += N;
        return N;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    bool isSequential() const override { return true; }

private:
    QByteArray FBytes;
    QSemaphore& Gate;
    std::atomic<int>& Reads;
    // The device keeps its own position because it calls itself sequential, and QIODevice does not
    // keep a usable pos() for such devices.
    qint64 FAt = 0;
};
} // namespace

// The whole import's work happens on the worker: reading, leaving out the
// numbers the group holds, and the persons made ready in their order.
void TContactImportTest::WorkerRunsOffTheCallingThread()
{
    // Far more permits than are needed: the file is 100 bytes, so chunks of 32 make four reads,
    // and the gate never holds the worker back in this test.
    QSemaphore Gate(100);
    std::atomic<int> Reads { 0 };
    auto File = std::make_unique<TGatedFile>("Fornavn;Efternavn;Mobil\r\nHans;Petersen;12345678\r\n"
                                             "Poul;Andersen;+45 87 65 43 21\r\nAnne;Berg;11223344\r\n",
        Gate, Reads);
    QVERIFY(File->open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    TGroupSnapshot Group;
    Group.GroupSerial = 1;
    // Written differently from the file's "+45 87 65 43 21" on purpose: both come down to
    // 87654321, so Poul is the one duplicate, and two of the three persons reach the batch.
    Group.Numbers = { "8765 4321" };
    TCsvLimits Limits;
    Limits.ChunkBytes = 32;
    TContactImportThread Thread(std::move(File), Limits, Group);
    QThread* Reader = nullptr;
    // The direct connection makes the lambda run on the thread that emits the signal, which is how
    // the worker's thread is caught. An automatic connection would queue it to this thread and
    // always give the caller. Reader is looked at only after the worker has finished.
    connect(
        &Thread, &TContactImportThread::Progress, &Thread,
        [&Reader](qint64, qint64) { Reader = QThread::currentThread(); }, Qt::DirectConnection);
    // Signals from the worker reach this thread queued, as they reach the window.
    QList<qint64> Totals;
    bool Finished = false;
    connect(&Thread, &TContactImportThread::Progress, this, [&Totals](qint64, qint64 Total) { Totals.append(Total); });
    // Progress and finished are both queued to this same object, so they arrive in the order they
    // were sent: once Finished is true, the totals are all in. The lambdas run on the test's
    // thread, so Totals and Finished need no lock.
    connect(&Thread, &QThread::finished, this, [&Finished] { Finished = true; });
    Thread.start();
    // The wait must run the event loop, since the queued signals are delivered by it. Blocking in
    // Thread.wait() instead would leave Finished false.
    QTRY_VERIFY_WITH_TIMEOUT(Finished, 60000);
    QVERIFY(Reader != nullptr);
    QVERIFY(Reader != QThread::currentThread());
    QVERIFY(Totals.size() >= 3);
    QCOMPARE(Totals.last(), qint64(-1)); // a sequential file has no size
    QCOMPARE(Thread.Import().Duplicates, 1);
    QVERIFY(Thread.Import().Persons.isEmpty()); // handed to the batch
    QCOMPARE(Thread.Batch().Size(), 2);
    TAddressBook Book;
    QCOMPARE(Book.AddBatch(CsvImportGroup, Thread.Batch()), 2);
    // Anne comes first although the file names Hans before her: the group shows its persons
    // sorted, not in the order of the file.
    QCOMPARE(Book.Group(0)->Child(0)->Caption(), QByteArray("Anne Berg - 11223344"));
    QCOMPARE(Book.Group(0)->Child(1)->Caption(), QByteArray("Hans Petersen - 12345678"));
}

// "Annuller" while the worker reads: it stops before its next read, and
// nothing of the file is kept.
void TContactImportTest::WorkerCancelledBetweenChunks()
{
    // The gate starts with no permits, so the worker cannot read anything until the test lets it.
    // The 50 lines are 706 bytes or 45 chunks, so the file cannot run out before the cancel.
    QSemaphore Gate;
    std::atomic<int> Reads { 0 };
    auto File = std::make_unique<TGatedFile>(ManyLines(50), Gate, Reads);
    QVERIFY(File->open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    TCsvLimits Limits;
    Limits.ChunkBytes = 16;
    TContactImportThread Thread(std::move(File), Limits, TGroupSnapshot());
    int Progress = 0;
    bool Finished = false;
    connect(&Thread, &TContactImportThread::Progress, this, [&Progress] { ++Progress; });
    connect(&Thread, &QThread::finished, this, [&Finished] { Finished = true; });
    Gate.release(2);
    Thread.start();
    // Two chunks read; the worker waits at the gate for a third.
    QTRY_COMPARE_WITH_TIMEOUT(Progress, 2, 60000);
    Thread.Cancel();
    // Without this permit a worker already waiting inside its third read would not look at the
    // flag until the gate's own time limit ran out.
    Gate.release(1); // the read waiting at the gate may end
    QTRY_VERIFY_WITH_TIMEOUT(Finished, 60000);
    QVERIFY(Thread.Import().Cancelled);
    // Two or three reads are both right. If the worker sees the flag before its third read, the
    // count stays at 2; if it was already waiting at the gate, that read is completed first and
    // makes 3.
    QVERIFY(Reads <= 3);
    QCOMPARE(Thread.Batch().Size(), 0);
}

void TContactImportTest::NumberKey_data()
{
    QTest::addColumn<QByteArray>("Number");
    QTest::addColumn<QByteArray>("Key");
    QTest::newRow("Danish") << QByteArray("12345678") << QByteArray("12345678");
    QTest::newRow("+45") << QByteArray("+45 12 34 56 78") << QByteArray("12345678");
    QTest::newRow("0045") << QByteArray("0045-12345678") << QByteArray("12345678");
    // The country code is taken off only when exactly eight digits follow it, with or without a
    // plus or zeros in front. 4512345678 has ten digits and loses its 45, while 45123456 has eight
    // in all and keeps them. Seven or nine digits after +45 leave the number whole, plus sign
    // included.
    QTest::newRow("45 and eight digits") << QByteArray("4512345678") << QByteArray("12345678");
    QTest::newRow("eight digits that begin with 45") << QByteArray("45123456") << QByteArray("45123456");
    QTest::newRow("+45 and seven digits") << QByteArray("+451234567") << QByteArray("+451234567");
    QTest::newRow("+45 and nine digits") << QByteArray("+45123456789") << QByteArray("+45123456789");
    QTest::newRow("foreign") << QByteArray("+46 87 65 43 21") << QByteArray("+4687654321");
    QTest::newRow("nothing to clean") << QByteArray("  ukendt ") << QByteArray("ukendt");
}

void TContactImportTest::NumberKey()
{
    QFETCH(QByteArray, Number);
    QFETCH(QByteArray, Key);
    QCOMPARE(ImportNumberKey(Number), Key);
}

void TContactImportTest::KnownNumbersLeftOut_data()
{
    QTest::addColumn<TLines>("Group");
    QTest::addColumn<TLines>("Numbers");
    QTest::addColumn<TLines>("Kept");
    QTest::newRow("a second import") << TLines { "12345678", "87654321" } << TLines { "12345678", "87654321" }
                                     << TLines {};
    // Numbers are compared by their key but kept as they were written. The first two match the
    // group in other forms and go, while "+4511223344" matches nothing and stays with its +45.
    QTest::newRow("Danish forms are one number")
        << TLines { "+45 12 34 56 78", "004587654321" } << TLines { "12345678", "4587654321", "+4511223344" }
        << TLines { "+4511223344" };
    QTest::newRow("twice in one file: the first stays")
        << TLines {} << TLines { "12345678", "22334455", "+4512345678", "0045 22 33 44 55", "12345678" }
        << TLines { "12345678", "22334455" };
    // Only the Danish code is recognised in more than one form. "+46 87 65 43 21" matches once its
    // blanks are gone, but 0046 is not taken for +46, so that number stays.
    QTest::newRow("foreign numbers as cleaned")
        << TLines { "+46 87 65 43 21" } << TLines { "+4687654321", "004687654321", "+47 87654321" }
        << TLines { "004687654321", "+47 87654321" };
    // The two numbers have 19 digits and differ only in the last, so they must be compared digit
    // by digit. Held as floating point they would round to the same value, and the person who
    // should stay would be lost.
    QTest::newRow("long numbers") << TLines { "+1234567890123456789" }
                                  << TLines { "+12 3456 7890 1234 56789", "+1234567890123456788",
                                         "+1234567890123456788" }
                                  << TLines { "+1234567890123456788" };
    QTest::newRow("a number nothing cleans")
        << TLines { "ukendt" } << TLines { " ukendt", "hemmelig", "hemmelig" } << TLines { "hemmelig" };
    QTest::newRow("nothing known") << TLines {} << TLines { "12345678", "87654321" }
                                   << TLines { "12345678", "87654321" };
}

// A person whose number the group holds, or an earlier person of the same
// import, is left out and counted.
void TContactImportTest::KnownNumbersLeftOut()
{
    QFETCH(TLines, Group);
    QFETCH(TLines, Numbers);
    QFETCH(TLines, Kept);
    TContactImport Import;
    // The names are the same for each person, so that the number alone can decide who is left out.
    for (const QByteArray& N : Numbers)
        Import.Persons.append({ "F", "L", N });
    DropKnownNumbers(Import, Group);
    TLines Got;
    for (const TImportedPerson& P : Import.Persons)
        Got.append(P.Number);
    QCOMPARE(Got, Kept);
    QCOMPARE(Import.Duplicates, Numbers.size() - Kept.size());
}

void TContactImportTest::Lines_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TLines>("Lines");
    QTest::newRow("empty") << QByteArray() << TLines {};
    QTest::newRow("no line end") << QByteArray("a") << TLines { "a" };
    QTest::newRow("final line end adds no line") << QByteArray("a\r\n") << TLines { "a" };
    QTest::newRow("mixed ends") << QByteArray("a\rb\nc\r\nd") << TLines { "a", "b", "c", "d" };
    // Only CR followed by LF is one line end. In the other order the LF ends "a" and the CR then
    // ends an empty line, which gives three lines in all.
    QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << TLines { "a", "", "b" };
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << TLines { "", "" };
    QTest::newRow("stops at NUL") << QByteArray("a\r\nb\0c\r\nd", 9) << TLines { "a", "b" };
    // Nothing stands before the NUL, so there is no line at all, not one empty line. In the row
    // above, "b" counts as a line although the NUL cuts it off before any line end.
    QTest::newRow("NUL first") << QByteArray("\0a", 2) << TLines {};
}

void TContactImportTest::Lines()
{
    QFETCH(QByteArray, Text);
    QFETCH(TLines, Lines);
    QCOMPARE(TextLines(Text), Lines);
}

void TContactImportTest::Csv_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TLines>("Expected");
    // 1 << 20 is 1048576 bytes, and with ";1" behind it the line is two bytes longer still.
    // ParseCsvImport must read it whole and go on with the next line.
    const QByteArray Long(1 << 20, 'x');
    QTest::newRow("instruction example") << QByteArray("Fornavn;Efternavn;Adresse;By;Nummer\r\n"
                                                       "Hans;Petersen;Vejen 22;7400 Herning;12345678\r\n"
                                                       "Poul;Andersen;Gaden 45;7470 Karup;87654321\r\n")
                                         << TLines { "Hans|Petersen|12345678", "Poul|Andersen|87654321" };
    // An empty value is not counted, so "Hans;;12345678" has two values against three columns and
    // is left out rather than read with an empty last name. The same rule lets the separators at
    // the line ends in the row "trailing separators" do no harm.
    QTest::newRow("empty value: too few values")
        << QByteArray("Fornavn;Efternavn;Nummer\r\nHans;;12345678\r\nPoul;Andersen;87654321")
        << TLines { "Poul|Andersen|87654321" };
    QTest::newRow("too many values") << QByteArray("Fornavn;Nummer\r\nHans;1;2\r\nPoul;3") << TLines { "Poul||3" };
    QTest::newRow("trailing separators") << QByteArray("Fornavn;Efternavn;Nummer;\r\nHans;Petersen;12345678;\r\n")
                                         << TLines { "Hans|Petersen|12345678" };
    QTest::newRow("header case and blanks")
        << QByteArray(" FORNAVN ;EfterNavn;\tnummer \nHans;Petersen;1") << TLines { "Hans|Petersen|1" };
    QTest::newRow("values untrimmed") << QByteArray("Fornavn;Nummer\r\n Hans ; 1 ") << TLines { " Hans || 1 " };
    QTest::newRow("columns in any order")
        << QByteArray("Nummer;By;Efternavn;Fornavn\r\n1;Karup;Andersen;Poul") << TLines { "Poul|Andersen|1" };
    QTest::newRow("last column of a name wins")
        << QByteArray("Nummer;Fornavn;NUMMER\r\n1;Hans;2") << TLines { "Hans||2" };
    // Neither column is known, but the line has as many values as the header has names, so it
    // still makes a person, one with no field filled.
    QTest::newRow("no known column") << QByteArray("Navn;Telefon\r\nHans;1\r\n") << TLines { "||" };
    QTest::newRow("header only") << QByteArray("Fornavn;Efternavn;Nummer\r\n") << TLines {};
    // No names, so an empty line has as many values as the header.
    QTest::newRow("empty header line") << QByteArray("\r\nHans\r\n\r\n") << TLines { "||" };
    QTest::newRow("quoted whole value kept with quotes")
        << QByteArray("Fornavn;Nummer\r\n\"Hans; Ole\";1") << TLines { "\"Hans; Ole\"||1" };
    // The apostrophe opens a quoted part, so the separator after it no longer splits the line.
    // "O'Brien;1" is one value against two columns and is left out, but the quote ends with its
    // line, and Hansen on the next one is read.
    QTest::newRow("apostrophe swallows the rest of its line")
        << QByteArray("Efternavn;Nummer\r\nO'Brien;1\r\nHansen;2") << TLines { "|Hansen|2" };
    QTest::newRow("only CR line ends") << QByteArray("Fornavn;Nummer\rHans;1\rPoul;2\r")
                                       << TLines { "Hans||1", "Poul||2" };
    QTest::newRow("stops at NUL") << QByteArray("Fornavn;Nummer\r\nHans;1\r\nPo\0ul;2", 31) << TLines { "Hans||1" };
    QTest::newRow("1 MB value") << "Fornavn;Nummer\r\n" + Long + ";1\r\nPoul;2" << TLines { Long + "||1", "Poul||2" };
    QTest::newRow("1 MB header") << "Fornavn;" + Long + "\r\nHans;1" << TLines { "Hans||" };
}

void TContactImportTest::Csv()
{
    QFETCH(QByteArray, Text);
    QFETCH(TLines, Expected);
    // Starts out false, so the check at the end proves that the parser set it. The test for the
    // empty file starts from true for the same reason.
    bool HasLines = false;
    QCOMPARE(Persons(ParseCsvImport(Text, HasLines)), Expected);
    QVERIFY(HasLines);
}

void TContactImportTest::CsvEmptyFileHasNoLines()
{
    bool HasLines = true;
    QVERIFY(ParseCsvImport("", HasLines).isEmpty());
    QVERIFY(!HasLines);
    HasLines = true;
    QVERIFY(ParseCsvImport(QByteArray("\0Fornavn\r\nHans", 14), HasLines).isEmpty());
    QVERIFY(!HasLines);
}

void TContactImportTest::Remote_data()
{
    QTest::addColumn<QByteArray>("Result");
    QTest::addColumn<TLines>("Expected");
    const QByteArray Hans = Contact("Hans", "Petersen", "12345678");
    const QByteArray Poul = Contact("Poul", "Andersen", "87654321");
    QTest::newRow("compact") << Answer(Hans + Poul) << TLines { "Hans|Petersen|12345678", "Poul|Andersen|87654321" };
    QTest::newRow("entities") << Answer(Contact("Hans &amp; Poul", "&lt;Bror&gt; &quot;x&quot; &apos;y&apos;", "1"))
                              << TLines { "Hans & Poul|<Bror> \"x\" 'y'|1" };
    // References are turned into characters first and into code page 1252 after that: 248 gives F8
    // and 8364, the euro sign, gives 80, but 322 has no place in the code page and becomes a
    // question mark.
    QTest::newRow("numeric references") << Answer(Contact("S&#248;ren", "&#xC6;rlig &#8364; &#322;", "1"))
                                        << TLines { "S\xF8ren|\xC6rlig \x80 ?|1" };
    QTest::newRow("UTF-8 names") << Answer(Contact("S\xC3\xB8ren", "\xC3\x86rlig \xE2\x82\xAC", "1"))
                                 << TLines { "S\xF8ren|\xC6rlig \x80|1" };
    QTest::newRow("outside the code page")
        << Answer(Contact("\xC5\x81ukasz", "\xF0\x9F\x98\x80!", "1")) << TLines { "?ukasz|?!|1" };
    // The number is not converted as the names are: its blanks and its two UTF-8 bytes C3 B8 come
    // out unchanged, where in a name the same bytes would become F8.
    QTest::newRow("number as it stands") << Answer(Contact("A", "B", " +45 12\xC3\xB8 "))
                                         << TLines { "A|B| +45 12\xC3\xB8 " };
    // A contact with another field but no number, or an empty one, is passed over and the list
    // goes on to Hans. A contact with nothing at all in it, as in the row "empty contact ends the
    // list", stops the reading there, and Poul after it is not read.
    QTest::newRow("missing number skipped")
        << Answer("<Contact><FirstName>Ole</FirstName></Contact>" + Contact("Bo", "", "") + Hans)
        << TLines { "Hans|Petersen|12345678" };
    QTest::newRow("fields in any order") << Answer("<Contact><Number>1</Number><LastName>L</LastName>"
                                                   "<FirstName>F</FirstName></Contact>")
                                         << TLines { "F|L|1" };
    QTest::newRow("empty contact ends the list")
        << Answer(Hans + "<Contact></Contact>" + Poul) << TLines { "Hans|Petersen|12345678" };
    QTest::newRow("cut-off contact ends the list")
        << Answer(Hans + "<Contact><FirstName>Poul</FirstName><Number>1</Number>")
        << TLines { "Hans|Petersen|12345678" };
    // The closing tag must be there for anything to be read: two complete contacts are dropped
    // because the end of the list is missing.
    QTest::newRow("no closing Contacts") << "<Contacts>" + Hans + Poul << TLines {};
    QTest::newRow("no Contacts") << Hans + Poul << TLines {};
    QTest::newRow("empty result") << QByteArray() << TLines {};
    QTest::newRow("empty Contacts") << Answer("") << TLines {};
    QTest::newRow("text around") << "<x>" + Answer(" \r\n" + Hans + "\r\n") + "</x>"
                                 << TLines { "Hans|Petersen|12345678" };
}

void TContactImportTest::Remote()
{
    QFETCH(QByteArray, Result);
    QFETCH(TLines, Expected);
    QCOMPARE(Persons(ParseRemoteContacts(Result)), Expected);
}

void TContactImportTest::RemoteLaidOutWithLineBreaks_data()
{
    QTest::addColumn<QByteArray>("Between");
    QTest::addColumn<int>("Count");
    QTest::newRow("compact") << QByteArray() << 200;
    QTest::newRow("line break") << QByteArray("\r\n") << 200;
    QTest::newRow("indented") << QByteArray("\r\n      ") << 200;
    QTest::newRow("many") << QByteArray("\n") << 10000;
}

// Every contact read exactly once, in order, whatever lies between them.
void TContactImportTest::RemoteLaidOutWithLineBreaks()
{
    QFETCH(QByteArray, Between);
    QFETCH(int, Count);
    QByteArray Contacts;
    TLines Expected;
    for (int I = 0; I < Count; ++I) {
        // Each contact has its own number, and the name is made from it, so one that is skipped,
        // read twice or mixed with its neighbour's fields shows up in the comparison.
        const QByteArray N = QByteArray::number(10000000 + I);
        Contacts += Between + "<Contact>" + Between + "  <FirstName>F" + N + "</FirstName>" + Between
            + "  <LastName>L</LastName>" + Between + "  <Number>" + N + "</Number>" + Between + "</Contact>";
        Expected.append("F" + N + "|L|" + N);
    }
    QCOMPARE(Persons(ParseRemoteContacts(Answer(Contacts + Between))), Expected);
}

// The operator's list is walked on a worker too, and cancelled the same way.
void TContactImportTest::RemoteCancelled()
{
    QByteArray Contacts;
    for (int I = 0; I < 10000; ++I)
        Contacts += Contact("F", "L", QByteArray::number(20000000 + I));
    std::atomic<bool> Cancel { false };
    QList<qint64> Progress;
    const QByteArray Result = Answer(Contacts);
    const TContactImport Import = ReadRemoteContacts(Result, &Cancel, [&](qint64 Done, qint64 Total) {
        // A failed QCOMPARE returns from the lambda only, not from the test. Progress then stays
        // empty and the flag unset, so the checks after the call fail as well.
        QCOMPARE(Total, Result.size());
        Progress.append(Done);
        Cancel = true;
    });
    QVERIFY(Import.Cancelled);
    QVERIFY(Import.Persons.isEmpty());
    QCOMPARE(Progress.size(), 1);
    // The list is long so that the first report comes while there is still text left to read.
    // Setting the flag in that report must then prevent a second one.
    QVERIFY(Progress[0] > 0 && Progress[0] < Result.size());
    // Without a flag and a callback the same answer is read to its end, which shows that the empty
    // list above came from the cancel and not from the data.
    const TContactImport Whole = ReadRemoteContacts(Result);
    QCOMPARE(Whole.Persons.size(), 10000);
}

// Starts a QCoreApplication, which is enough for the event loop the thread tests rely on and needs
// no display.
QTEST_GUILESS_MAIN(TContactImportTest)
#include "tst_ContactImport.moc"
