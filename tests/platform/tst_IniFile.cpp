/*
 * Pins down how TIniFile reads and rewrites INI files, mostly by comparing the exact bytes on disk
 * after a call. Each test builds its own TTestDir, puts raw content there or lets the first write
 * create the file, then goes through TIniFile and looks at both the returned values and the file.
 * No state passes from one test to another, so they can run alone or in any order. Read tests
 * treat bad input as "use the default", while write tests expect EIniFileError with the full path
 * and an untouched old file. The later tests set up failing writes, odd line ends and file
 * permissions.
 */
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "support/TestDir.h"
#include <QDir>
#include "support/FileSizeLimit.h"
#include "FileRights.h"
#include <QtTest>

// The INI file behaves like the profile functions: no cache, every write
// reaches the file at once and replaces it whole or not at all.
class TIniFileTest : public QObject {
    Q_OBJECT

private slots:
    void MissingFileReadsAsDefaults();
    void FirstWriteCreatesFileAndSection();
    void WritesKeepTheRestOfTheFile();
    void NamesMatchWithoutLetterCase();
    // QtTest pairs a slot with its table by name: ReadString_data fills the rows, then ReadString
    // runs once per row. Renaming only one half breaks the pair.
    void ReadString_data();
    void ReadString();
    void ReadInteger_data();
    void ReadInteger();
    void ReadBool_data();
    void ReadBool();
    void WriteIntegerAndBool();
    void EveryReadGoesToTheFile();
    void GarbageFiles_data();
    void GarbageFiles();
    void SectionsInFileOrder();
    void SectionListBufferLimit();
    void EraseSection();
    void NamesThatCannotBeStoredAreRefused_data();
    void NamesThatCannotBeStoredAreRefused();
    void SectionNameWithBracketReadsBack();
    void ValueIsCutAtLineBreak();
    void FailedWriteLeavesOldFile_data();
    void FailedWriteLeavesOldFile();
    void WriteToMissingFolderOrDirectoryFails();
    void LineEnds_data();
    void LineEnds();
    void FolderWithoutWriteRights();
    void FileModes();
};

namespace {

// The message is compared in full, so Path must be the absolute name, even where the TIniFile was
// given a relative one.
QString UnableToWrite(const QString& Path) { return "Unable to write to " + Path; }

} // namespace

void TIniFileTest::MissingFileReadsAsDefaults()
{
    TTestDir Dir;
    TIniFile Ini(Dir.File("PelkoVivozav.ini"));
    QCOMPARE(Ini.ReadString("System", "Mobilnummer", "dflt"), AnsiString("dflt"));
    QCOMPARE(Ini.ReadInteger("System", "Hent saldo antal minutter", 10), 10);
    QCOMPARE(Ini.ReadBool("System", "Send til tray", true), true);
    QVERIFY(Ini.ReadSections().isEmpty());
    // Erasing from a file that does not exist is a silent no-op: it must neither throw nor create
    // an empty file, which the next line checks.
    Ini.EraseSection("System");
    QVERIFY(!Dir.Exists("PelkoVivozav.ini"));
}

void TIniFileTest::FirstWriteCreatesFileAndSection()
{
    TTestDir Dir;
    TIniFile Ini(Dir.File("a.ini"));
    Ini.WriteString("System", "Klient version", "0.30");
    QCOMPARE(Dir.Read("a.ini"), QByteArray("[System]\r\nKlient version=0.30\r\n"));
    Ini.WriteString("System", "Mobilnummer", "12345678");
    // The literal is split because a hex escape takes in all hex digits that follow: the f of "ft"
    // would become part of \xE6. The same split is needed below before b, d and e.
    Ini.WriteString("Bekr\xE6"
                    "ft",
        "x", "\xE6\xF8\xE5");
    QCOMPARE(Dir.Read("a.ini"),
        QByteArray("[System]\r\nKlient version=0.30\r\nMobilnummer=12345678\r\n[Bekr\xE6"
                   "ft]\r\nx=\xE6\xF8\xE5\r\n"));
    QCOMPARE(Ini.ReadString("Bekr\xE6"
                            "ft",
                 "x", ""),
        AnsiString("\xE6\xF8\xE5"));
}

// One file takes four writes, and a single comparison at the end checks where each landed. The
// first write already turns the LF ends into CR LF.
void TIniFileTest::WritesKeepTheRestOfTheFile()
{
    TTestDir Dir;
    // LF-only on disk; comments, blank lines and lines without '=' are kept.
    Dir.Write("a.ini", "; top comment\n[One]\nA=1\nstray line\n\n[Two]\n  B = 2  \n; c\n\n\n[Three]\nC=3");
    TIniFile Ini(Dir.File("a.ini"));
    Ini.WriteString("two", "b", "22"); // replaced in place, file spelling of the key kept
    Ini.WriteString("One", "New", "n"); // after the section's last non-blank line
    Ini.WriteString("Three", "D", "4"); // the file had no final line break
    Ini.WriteString("Four", "E", "5"); // new section at the end
    // The replaced line loses its blanks, so "  B = 2  " becomes "B=22". New lands before the
    // blank line that closes [One], C=3 gains a line break before D=4 follows, and no blank line
    // is put in front of [Four].
    QCOMPARE(Dir.Read("a.ini"),
        QByteArray("; top comment\r\n[One]\r\nA=1\r\nstray line\r\nNew=n\r\n\r\n[Two]\r\nB=22\r\n; c\r\n\r\n\r\n"
                   "[Three]\r\nC=3\r\nD=4\r\n[Four]\r\nE=5\r\n"));
}

void TIniFileTest::NamesMatchWithoutLetterCase()
{
    TTestDir Dir;
    TIniFile Ini(Dir.File("StdTekster.ini"));
    Ini.WriteString("\xC6"
                    "bler",
        "Tekst", "a");
    // The second write must find the section and key made by the first. If it compared bytes
    // exactly, the file would end up with two sections instead of one with a new value.
    Ini.WriteString("\xE6"
                    "BLER",
        "TEKST", "b");
    QCOMPARE(Ini.ReadSections(),
        QList<AnsiString> { "\xC6"
                            "bler" });
    QCOMPARE(Ini.ReadString("\xE6"
                            "bler",
                 "tekst", ""),
        AnsiString("b"));
    QCOMPARE(Dir.Read("StdTekster.ini"),
        QByteArray("[\xC6"
                   "bler]\r\nTekst=b\r\n"));
    // Letters outside ASCII but inside the code page fold too.
    Ini.WriteString("\x9A", "k", "1");
    // Bytes 8A and 9A lie in the range 80 to 9F, where Latin-1 has only control characters.
    // Folding by Latin-1 rules would miss this pair and return the empty default.
    QCOMPARE(Ini.ReadString("\x8A", "K", ""), AnsiString("1"));
}

// Line is the raw text placed in section S, without its LF, and Expected is what a read of K
// returns. "dflt" is expected in no row, since K is present in each.
void TIniFileTest::ReadString_data()
{
    QTest::addColumn<QByteArray>("Line");
    QTest::addColumn<QByteArray>("Expected");
    QTest::newRow("plain") << QByteArray("K=abc") << QByteArray("abc");
    QTest::newRow("blanks around name and value") << QByteArray(" \tK \t=  a b \t") << QByteArray("a b");
    // Blanks outside the quotes are trimmed first, then one pair of quotes comes off. Blanks
    // inside the pair survive, which is how a value can keep leading or trailing blanks.
    QTest::newRow("double quotes removed") << QByteArray("K=\" a \"") << QByteArray(" a ");
    QTest::newRow("single quotes removed") << QByteArray("K='x'") << QByteArray("x");
    // A pair counts only if the first and last characters are the same kind of quote.
    QTest::newRow("mixed quotes kept") << QByteArray("K='x\"") << QByteArray("'x\"");
    // A single character cannot be both the opening and the closing quote, so a value of length
    // one is left as it is.
    QTest::newRow("lone quote kept") << QByteArray("K=\"") << QByteArray("\"");
    QTest::newRow("two quotes give empty") << QByteArray("K=''") << QByteArray("");
    QTest::newRow("only the outer pair") << QByteArray("K=\"\"x\"\"") << QByteArray("\"x\"");
    QTest::newRow("currency sign is no quote") << QByteArray("K=\xA4\xA4") << QByteArray("\xA4\xA4");
    QTest::newRow("empty value") << QByteArray("K=") << QByteArray("");
    QTest::newRow("equals in value") << QByteArray("K=a=b") << QByteArray("a=b");
    QTest::newRow("2047 characters kept") << "K=" + QByteArray(2047, 'x') << QByteArray(2047, 'x');
    QTest::newRow("longer value cut at 2047") << "K=" + QByteArray(2047, 'x') + "yz" << QByteArray(2047, 'x');
    // The quotes come off before the cut. Cutting the 3002 bytes first would leave the opening
    // quote and 2046 q instead of 2047 q.
    QTest::newRow("quoted long value") << "K=\"" + QByteArray(3000, 'q') + "\"" << QByteArray(2047, 'q');
    // The length 7 is given because QByteArray would otherwise stop at the NUL and never put "cd"
    // into the file.
    QTest::newRow("NUL ends the value") << QByteArray("K=ab\0cd", 7) << QByteArray("ab");
    QTest::newRow("CR LF line end") << QByteArray("K=v\r") << QByteArray("v");
}

void TIniFileTest::ReadString()
{
    QFETCH(QByteArray, Line);
    QFETCH(QByteArray, Expected);
    TTestDir Dir;
    // The K in [T] is a decoy: "other" comes back if the search runs on past [S] and takes a later
    // match.
    Dir.Write("a.ini", "[S]\n" + Line + "\n[T]\nK=other\n");
    TIniFile Ini(Dir.File("a.ini"));
    QCOMPARE(Ini.ReadString("S", "K", "dflt"), Expected);
    // Names passed by the caller are trimmed and folded just like names in the file, so " S " and
    // " k " find the same value.
    QCOMPARE(Ini.ReadString(" S ", " k ", "dflt"), Expected);
}

// ReadInteger passes -99 as the default, so a row expecting -99 says that the text is not accepted
// as a number. The whole value must be a number that fits an int; no leading part is used.
void TIniFileTest::ReadInteger_data()
{
    QTest::addColumn<QByteArray>("Value");
    QTest::addColumn<int>("Expected");
    QTest::newRow("decimal") << QByteArray("12") << 12;
    QTest::newRow("negative") << QByteArray("-5") << -5;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("blanks trimmed by the read") << QByteArray("  42  ") << 42;
    QTest::newRow("quoted") << QByteArray("'5'") << 5;
    QTest::newRow("hex") << QByteArray("0x1F") << 31;
    QTest::newRow("hex upper X") << QByteArray("0X1f") << 31;
    QTest::newRow("hex largest") << QByteArray("0x7FFFFFFF") << 2147483647;
    // 0x7FFFFFFF is 2147483647, the largest int. One more does not wrap round to a negative number
    // but gives the default.
    QTest::newRow("hex overflow") << QByteArray("0x80000000") << -99;
    QTest::newRow("hex without digits") << QByteArray("0x") << -99;
    QTest::newRow("hex garbage") << QByteArray("0x1G") << -99;
    QTest::newRow("signed hex") << QByteArray("-0x10") << -99;
    QTest::newRow("dollar hex") << QByteArray("$10") << -99;
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so a plain -2147483648
    // would have a wider type than the column. The cast keeps the type streamed into the row an
    // int.
    QTest::newRow("smallest") << QByteArray("-2147483648") << int(-2147483647 - 1);
    QTest::newRow("overflow") << QByteArray("2147483648") << -99;
    QTest::newRow("underflow") << QByteArray("-2147483649") << -99;
    QTest::newRow("huge") << QByteArray("99999999999999999999999") << -99;
    QTest::newRow("empty") << QByteArray("") << -99;
    QTest::newRow("sign only") << QByteArray("-") << -99;
    QTest::newRow("word") << QByteArray("yes") << -99;
    // A parser that stops at the first bad character would return 12 here.
    QTest::newRow("trailing garbage") << QByteArray("12abc") << -99;
    QTest::newRow("inner blank") << QByteArray("1 2") << -99;
    QTest::newRow("decimal point") << QByteArray("1.5") << -99;
}

void TIniFileTest::ReadInteger()
{
    QFETCH(QByteArray, Value);
    QFETCH(int, Expected);
    TTestDir Dir;
    Dir.Write("a.ini", "[System]\r\nN=" + Value + "\r\n");
    QCOMPARE(TIniFile(Dir.File("a.ini")).ReadInteger("System", "N", -99), Expected);
}

// The value is read by the integer rules: zero is false, another number is true, and text that is
// no number gives the default.
void TIniFileTest::ReadBool_data()
{
    QTest::addColumn<QByteArray>("Value");
    QTest::addColumn<bool>("Default");
    QTest::addColumn<bool>("Expected");
    QTest::newRow("1") << QByteArray("1") << false << true;
    QTest::newRow("0") << QByteArray("0") << true << false;
    QTest::newRow("2") << QByteArray("2") << false << true;
    QTest::newRow("-1") << QByteArray("-1") << false << true;
    QTest::newRow("hex zero") << QByteArray("0x0") << true << false;
    // Words have no meaning of their own: "yes" with default false stays false.
    QTest::newRow("word yes") << QByteArray("yes") << false << false;
    QTest::newRow("word true, default true") << QByteArray("true") << true << true;
    QTest::newRow("empty, default true") << QByteArray("") << true << true;
    QTest::newRow("empty, default false") << QByteArray("") << false << false;
    // The number does not fit an int, so it counts as no number at all, although it is clearly not
    // zero.
    QTest::newRow("overflow gives default") << QByteArray("99999999999") << false << false;
}

void TIniFileTest::ReadBool()
{
    QFETCH(QByteArray, Value);
    QFETCH(bool, Default);
    QFETCH(bool, Expected);
    TTestDir Dir;
    Dir.Write("a.ini", "[System]\r\nB=" + Value + "\r\n");
    QCOMPARE(TIniFile(Dir.File("a.ini")).ReadBool("System", "B", Default), Expected);
}

void TIniFileTest::WriteIntegerAndBool()
{
    TTestDir Dir;
    TIniFile Ini(Dir.File("a.ini"));
    Ini.WriteInteger("S", "I", -2147483647 - 1);
    Ini.WriteBool("S", "T", true);
    Ini.WriteBool("S", "F", false);
    QCOMPARE(Dir.Read("a.ini"), QByteArray("[S]\r\nI=-2147483648\r\nT=1\r\nF=0\r\n"));
    QCOMPARE(Ini.ReadInteger("S", "I", 0), -2147483647 - 1);
    // Here and in the next line the default is the opposite of the stored value, so a read that
    // fell back to the default would fail.
    QCOMPARE(Ini.ReadBool("S", "T", false), true);
    QCOMPARE(Ini.ReadBool("S", "F", true), false);
}

// Two objects share one path. Reader is made before the file exists and must still see each later
// change, whether it comes from Writer, from outside or from deleting the file.
void TIniFileTest::EveryReadGoesToTheFile()
{
    TTestDir Dir;
    TIniFile Writer(Dir.File("a.ini"));
    const TIniFile Reader(Dir.File("a.ini"));
    Writer.WriteString("S", "K", "1");
    QCOMPARE(Reader.ReadString("S", "K", ""), AnsiString("1"));
    Dir.Write("a.ini", "[S]\r\nK=changed outside\r\n");
    QCOMPARE(Reader.ReadString("S", "K", ""), AnsiString("changed outside"));
    QFile::remove(Dir.File("a.ini"));
    QCOMPARE(Reader.ReadString("S", "K", "gone"), AnsiString("gone"));
}

void TIniFileTest::GarbageFiles_data()
{
    QTest::addColumn<QByteArray>("Content");
    QTest::addColumn<QList<AnsiString>>("Sections");
    QTest::addColumn<QByteArray>("Value"); // of key K in section S
    QTest::newRow("empty file") << QByteArray() << QList<AnsiString> {} << QByteArray("dflt");
    // The explicit length is needed because the content begins with a NUL; without it the array
    // would be empty.
    QTest::newRow("binary junk") << QByteArray("\0\xFF\xFE\n[\x01\x02]\0=\0\n\x80\x81\x8D=\r\r\r\n", 21)
                                 << QList<AnsiString> { "\x01\x02" } << QByteArray("dflt");
    QTest::newRow("lines without equals")
        << QByteArray("[S]\nK\nK value\n") << QList<AnsiString> { "S" } << QByteArray("dflt");
    // "[T" opens no section, so K=2 still belongs to S, where the earlier K=1 wins.
    QTest::newRow("header without bracket")
        << QByteArray("[S]\nK=1\n[T\nK=2\n") << QList<AnsiString> { "S" } << QByteArray("1");
    QTest::newRow("key before any section")
        << QByteArray("K=0\n[S]\nK=1\n") << QList<AnsiString> { "S" } << QByteArray("1");
    // The search ends with the first matching section, even if that one lacks the key: [S] holds
    // only X, so K=2 and K=3 are never reached. The section list still shows all three headers as
    // spelled.
    QTest::newRow("first of two sections wins")
        << QByteArray("[S]\nX=0\n[s]\nK=2\n[S]\nK=3\n") << QList<AnsiString> { "S", "s", "S" } << QByteArray("dflt");
    QTest::newRow("first of two keys wins")
        << QByteArray("[S]\nK=1\nk=2\n") << QList<AnsiString> { "S" } << QByteArray("1");
    QTest::newRow("comment is no key") << QByteArray("[S]\n;K=1\n") << QList<AnsiString> { "S" } << QByteArray("dflt");
    QTest::newRow("blanks in header") << QByteArray("  [ S ]  \n K = v \n") << QList<AnsiString> { "S" }
                                      << QByteArray("v");
    QTest::newRow("text after header") << QByteArray("[S] ; note\nK=v\n") << QList<AnsiString> { "S" }
                                       << QByteArray("v");
    QTest::newRow("lone CRs") << QByteArray("[S]\r\r\nK=v\r\r\n") << QList<AnsiString> { "S" } << QByteArray("v");
    // X gets a value of 1048576 equals signs. A reader with a fixed line buffer would split the
    // line or lose the K after it.
    QTest::newRow("very long line") << "[S]\nX=" + QByteArray(1 << 20, '=') + "\nK=v\n"
                                    << QList<AnsiString> { "S" } << QByteArray("v");
}

void TIniFileTest::GarbageFiles()
{
    QFETCH(QByteArray, Content);
    QFETCH(QList<AnsiString>, Sections);
    QFETCH(QByteArray, Value);
    TTestDir Dir;
    Dir.Write("a.ini", Content);
    TIniFile Ini(Dir.File("a.ini"));
    QCOMPARE(Ini.ReadSections(), Sections);
    QCOMPARE(Ini.ReadString("S", "K", "dflt"), Value);
    // Only the rows whose K is "1" hold a number; "v" and a missing key both give the default 7.
    QCOMPARE(Ini.ReadInteger("S", "K", 7), Value == "1" ? 1 : 7);
    // A write into such a file still works and reads back.
    Ini.WriteString("S", "New", "n");
    QCOMPARE(Ini.ReadString("S", "New", ""), AnsiString("n"));
    // The added key must not change what K gives: a row without K in S still reads the default,
    // even where the write had to create S.
    QCOMPARE(Ini.ReadString("S", "K", "dflt"), Value);
}

void TIniFileTest::SectionsInFileOrder()
{
    TTestDir Dir;
    TIniFile Ini(Dir.File("a.ini"));
    const QList<AnsiString> Names = { "Zeta", "alfa",
        "M\xF8"
        "de",
        "Tom" };
    for (const AnsiString& Name : Names)
        Ini.WriteString(Name, "Tekst", "x");
    // Erasing the last section and writing it again puts it back at the end, so the list stays as
    // it was. The empty value also shows that a key without text is enough to create a section.
    Ini.EraseSection("Tom");
    Ini.WriteString("Tom", "Other", "");
    QCOMPARE(Ini.ReadSections(), Names);
}

void TIniFileTest::SectionListBufferLimit()
{
    TTestDir Dir;
    // 16 names of 1023 bytes take 16 * 1024 = 16384 bytes: all fit exactly.
    QByteArray Content;
    QList<AnsiString> Names;
    for (int I = 0; I < 16; ++I) {
        // Padding goes on the left, so the number stays at the end and keeps the names apart. Each
        // name counts as 1024 bytes in the list, its closing NUL included.
        AnsiString Name = AnsiString::number(I).rightJustified(1023, 'n');
        Names << Name;
        Content += "[" + Name + "]\r\nTekst=x\r\n";
    }
    Dir.Write("fit.ini", Content);
    QCOMPARE(TIniFile(Dir.File("fit.ini")).ReadSections(), Names);

    // One more byte in the last name: it is not listed. A short name after
    // it is not listed either.
    QByteArray Over = Content;
    // The last name grows to 1024 bytes, 1025 with its NUL. After the 15 * 1024 = 15360 bytes
    // before it that makes 16385, one too many.
    Over.replace("[" + Names.last() + "]", "[x" + Names.last() + "]");
    Over += "[Short]\r\n";
    Dir.Write("over.ini", Over);
    // [Short] would need only 6 bytes and would fit after the first 15 names. It is missing
    // because the list ends at the first name that does not fit, rather than skipping it.
    QCOMPARE(TIniFile(Dir.File("over.ini")).ReadSections(), Names.first(15));
    // The section itself is still there for reading.
    QCOMPARE(TIniFile(Dir.File("over.ini")).ReadString("Short", "Tekst", "none"), AnsiString("none"));
    // The limit holds for the list alone; a lookup by name still finds the section that was left
    // out.
    QCOMPARE(TIniFile(Dir.File("over.ini")).ReadString("x" + Names.last(), "Tekst", ""), AnsiString("x"));
}

void TIniFileTest::EraseSection()
{
    TTestDir Dir;
    const QByteArray Original("; c\r\n[A]\r\nK=1\r\n\r\n[B]\r\nK=2\r\n; inside B\r\n[C]\r\nK=3\r\n");
    Dir.Write("a.ini", Original);
    TIniFile Ini(Dir.File("a.ini"));
    Ini.EraseSection("missing");
    QCOMPARE(Dir.Read("a.ini"), Original);
    // A section runs from its header to the next one, so the comment inside B goes with it. The
    // blank line above [B] belongs to A and stays.
    Ini.EraseSection(" b ");
    QCOMPARE(Dir.Read("a.ini"), QByteArray("; c\r\n[A]\r\nK=1\r\n\r\n[C]\r\nK=3\r\n"));
    Ini.EraseSection("C");
    Ini.EraseSection("a");
    // The comment above the first header belongs to no section, so it survives when all of them
    // are erased.
    QCOMPARE(Dir.Read("a.ini"), QByteArray("; c\r\n"));
    QVERIFY(Ini.ReadSections().isEmpty());
}

// Each name would read back as something else. Key "a=b" with value "v" would give the line
// "a=b=v", which is key a with value "b=v"; "[T]" would open a section, ";x" would be a comment,
// and a line break would start a new line.
void TIniFileTest::NamesThatCannotBeStoredAreRefused_data()
{
    QTest::addColumn<QByteArray>("Section");
    QTest::addColumn<QByteArray>("Key");
    QTest::newRow("key with equals") << QByteArray("S") << QByteArray("a=b");
    QTest::newRow("key with LF") << QByteArray("S") << QByteArray("a\nb");
    QTest::newRow("key with CR") << QByteArray("S") << QByteArray("a\rb");
    QTest::newRow("key with NUL") << QByteArray("S") << QByteArray("a\0b", 3);
    QTest::newRow("key like a header") << QByteArray("S") << QByteArray("[T]");
    QTest::newRow("key like a comment") << QByteArray("S") << QByteArray(";x");
    QTest::newRow("section with LF") << QByteArray("S\n[T]") << QByteArray("K");
    QTest::newRow("section with CR") << QByteArray("S\rT") << QByteArray("K");
}

void TIniFileTest::NamesThatCannotBeStoredAreRefused()
{
    QFETCH(QByteArray, Section);
    QFETCH(QByteArray, Key);
    TTestDir Dir;
    const QByteArray Original("[S]\r\nK=1\r\n");
    Dir.Write("a.ini", Original);
    TIniFile Ini(Dir.File("a.ini"));
    try {
        // Names are refused with an error, whereas ValueIsCutAtLineBreak shows that a bad value is
        // shortened and stored.
        Ini.WriteString(Section, Key, "v");
        QFAIL("no error");
    } catch (const EIniFileError& E) {
        QCOMPARE(E.Message(), UnableToWrite(Dir.File("a.ini")));
    }
    QCOMPARE(Dir.Read("a.ini"), Original);
}

void TIniFileTest::SectionNameWithBracketReadsBack()
{
    TTestDir Dir;
    TIniFile Ini(Dir.File("a.ini"));
    // These work because a header ends at the last ']' of its line: "[a]b]" gives "a]b", "[]]"
    // gives "]" and "[]" gives the empty name. Taking the first ']' would turn "a]b" into "a".
    const QList<AnsiString> Names = { "a]b", "[x]", "k=v", "]", "" };
    for (const AnsiString& Name : Names)
        Ini.WriteString(Name, "Tekst", Name + "!");
    QCOMPARE(Ini.ReadSections(), Names);
    for (const AnsiString& Name : Names)
        QCOMPARE(Ini.ReadString(Name, "Tekst", ""), Name + "!");
    // A key may hold ']' and start with anything but '[' or ';'.
    Ini.WriteString("S", "a]b", "1");
    QCOMPARE(Ini.ReadString("S", "a]b", ""), AnsiString("1"));
}

void TIniFileTest::ValueIsCutAtLineBreak()
{
    TTestDir Dir;
    TIniFile Ini(Dir.File("a.ini"));
    Ini.WriteString("S", "K", "first\r\n[Evil]\r\nK=2");
    Ini.WriteString("S", "L", "a\nb");
    Ini.WriteString("S", "M", QByteArray("c\0d", 3));
    // Each value ends at its first CR, LF or NUL. Without the cut, the text after "first" would
    // become a section [Evil] with a key of its own.
    QCOMPARE(Dir.Read("a.ini"), QByteArray("[S]\r\nK=first\r\nL=a\r\nM=c\r\n"));
    QCOMPARE(Ini.ReadSections(), QList<AnsiString> { "S" });
}

void TIniFileTest::FailedWriteLeavesOldFile_data()
{
    // A small file fails only when it is flushed at the end, a large one
    // already while it is written.
    QTest::addColumn<int>("ValueSize");
    // Both sizes must stay above the 4096 bytes that FailedWriteLeavesOldFile allows, or the write
    // would succeed.
    QTest::newRow("fails on flush") << 5000;
    QTest::newRow("fails on write") << 100000;
}

void TIniFileTest::FailedWriteLeavesOldFile()
{
    QFETCH(int, ValueSize);
    TTestDir Dir;
    const QByteArray Original("[System]\r\nMobilnummer=12345678\r\n");
    Dir.Write("PelkoVivozav.ini", Original);
    TIniFile Ini(Dir.File("PelkoVivozav.ini"));

    // Running as root, permissions do not stop a write; a file size limit
    // does, and it strikes in the middle of writing the new file.
    QString Error;
    {
        // The inner block ends the life of Limit before the checks below. Error is declared
        // outside it so that the message outlives the block.
        TFileSizeLimit Limit(4096);
        QVERIFY(Limit.Active());
        try {
            Ini.WriteString("System", "Mobilnummer", QByteArray(ValueSize, '9'));
        } catch (const EIniFileError& E) {
            Error = E.Message();
        }
    }

    // If no exception came, Error is still empty and this comparison fails, so no QFAIL is needed
    // above.
    QCOMPARE(Error, UnableToWrite(Dir.File("PelkoVivozav.ini")));
    QCOMPARE(Dir.Read("PelkoVivozav.ini"), Original);
    // Hidden files are listed too, so a half-written temporary file left in the folder would show
    // up here.
    QCOMPARE(QDir(Dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList { "PelkoVivozav.ini" });
    QCOMPARE(Ini.ReadString("System", "Mobilnummer", ""), AnsiString("12345678"));
}

void TIniFileTest::WriteToMissingFolderOrDirectoryFails()
{
    TTestDir Dir;
    TIniFile Missing(Dir.File("no such folder/a.ini"));
    try {
        Missing.WriteString("S", "K", "v");
        QFAIL("no error");
    } catch (const EIniFileError& E) {
        QCOMPARE(E.Message(), UnableToWrite(Dir.File("no such folder/a.ini")));
    }
    QVERIFY(!Dir.Exists("no such folder"));

    QVERIFY(QDir(Dir.Path()).mkdir("folder.ini"));
    TIniFile Folder(Dir.File("folder.ini"));
    // A directory under the INI file's name reads like a missing file, but writes to it fail.
    QCOMPARE(Folder.ReadString("S", "K", "dflt"), AnsiString("dflt"));
    QVERIFY_THROWS_EXCEPTION(EIniFileError, Folder.WriteString("S", "K", "v"));
    // Erasing throws here although no section can be read, unlike a missing file, where it does
    // nothing.
    QVERIFY_THROWS_EXCEPTION(EIniFileError, Folder.EraseSection("S"));
    QVERIFY(QFileInfo(Dir.File("folder.ini")).isDir());

    // A relative name is reported with its full path.
    TIniFile Relative("no such folder here/b.ini");
    try {
        Relative.WriteBool("S", "K", true);
        QFAIL("no error");
    } catch (const EIniFileError& E) {
        // The expected path is built from the current folder, the base against which a relative
        // name is resolved.
        QCOMPARE(E.Message(), UnableToWrite(QDir::current().absoluteFilePath("no such folder here/b.ini")));
    }
}

void TIniFileTest::LineEnds_data()
{
    // Some editors save with CR alone; the profile functions read CR, LF and
    // CR LF alike.
    QTest::addColumn<QByteArray>("Content");
    QTest::newRow("CR LF") << QByteArray("[section1]\r\nname1=val1\r\nname2=val2\r\n[section2]\r\nname3=val3\r\n");
    QTest::newRow("LF") << QByteArray("[section1]\nname1=val1\nname2=val2\n[section2]\nname3=val3\n");
    QTest::newRow("CR") << QByteArray("[section1]\rname1=val1\rname2=val2\r[section2]\rname3=val3\r");
    QTest::newRow("CR, no final line end") << QByteArray("[section1]\rname1=val1\rname2=val2\r[section2]\rname3=val3");
    QTest::newRow("mixed") << QByteArray("[section1]\rname1=val1\nname2=val2\r\n[section2]\rname3=val3\n");
}

void TIniFileTest::LineEnds()
{
    QFETCH(QByteArray, Content);
    TTestDir Dir;
    Dir.Write("a.ini", Content);
    TIniFile Ini(Dir.File("a.ini"));
    QCOMPARE(Ini.ReadSections(), (QList<AnsiString> { "section1", "section2" }));
    QCOMPARE(Ini.ReadString("section1", "name1", ""), AnsiString("val1"));
    QCOMPARE(Ini.ReadString("section1", "name2", ""), AnsiString("val2"));
    QCOMPARE(Ini.ReadString("section2", "name3", ""), AnsiString("val3"));
    // Name3 stands under [section2]. Finding it in section1 would mean that the second header was
    // not seen as a line of its own.
    QCOMPARE(Ini.ReadString("section1", "name3", "none"), AnsiString("none"));
    // A write lands in the section it names, and the file is written with CR LF.
    Ini.WriteString("section1", "name4", "val4");
    // All rows expect the same bytes, since a write gives every line CR LF whatever the file used
    // before, and also ends a last line that had no line end.
    QCOMPARE(Dir.Read("a.ini"),
        QByteArray("[section1]\r\nname1=val1\r\nname2=val2\r\nname4=val4\r\n[section2]\r\nname3=val3\r\n"));
}

void TIniFileTest::FolderWithoutWriteRights()
{
    // A folder the user may not write holding a settings file he may: the
    // write goes into the file in place; a file he may not write is refused
    // and left alone.
    TTestDir Dir;
    TOldContentPlace Kept;
    Dir.Write("PelkoVivozav.ini", "[System]\r\nMobilnummer=1\r\n");
    Dir.Write("StdTekster.ini", "[S]\r\nK=1\r\n");
    QVERIFY(SetMode(Dir.File("PelkoVivozav.ini"), 0666));
    QVERIFY(SetMode(Dir.File("StdTekster.ini"), 0444));
    // Mode 0555 lets the user list and enter the folder but not create, rename or delete entries,
    // so replacing the file through a temporary one beside it is impossible.
    QVERIFY(SetMode(Dir.Path(), 0555));
    // QSKIP and QFAIL return from the function early, so the mode is restored by a guard. Being
    // declared after Dir, it runs before Dir is destroyed; files cannot be deleted from a folder
    // without write permission.
    const auto Restore = qScopeGuard([&] { SetMode(Dir.Path(), 0700); });
    {
        // The block bounds the time spent as the ordinary user. User is destroyed before the
        // checks below and before Restore runs, also on an early return.
        TOrdinaryUser User;
        if (!User.Active())
            QSKIP("no ordinary user to run as");
        TIniFile Settings(Dir.File("PelkoVivozav.ini"));
        try {
            Settings.WriteString("System", "Mobilnummer", "12345678");
            // A second write shows that the file is still usable after being rewritten in place,
            // and that a new key can make it longer.
            Settings.WriteBool("System", "Send til tray", true);
        } catch (const EIniFileError& E) {
            QFAIL(qPrintable(E.Message()));
        }
        TIniFile Locked(Dir.File("StdTekster.ini"));
        try {
            Locked.WriteString("S", "K", "2");
            QFAIL("no error");
        } catch (const EIniFileError& E) {
            QCOMPARE(E.Message(), UnableToWrite(Dir.File("StdTekster.ini")));
        }
    }
    QCOMPARE(Dir.Read("PelkoVivozav.ini"), QByteArray("[System]\r\nMobilnummer=12345678\r\nSend til tray=1\r\n"));
    QCOMPARE(Dir.Read("StdTekster.ini"), QByteArray("[S]\r\nK=1\r\n"));
    QCOMPARE(QDir(Dir.Path()).entryList(QDir::Files | QDir::Hidden), (QStringList { "PelkoVivozav.ini", "StdTekster.ini" }));
}

void TIniFileTest::FileModes()
{
    // The settings hold the password digest: a new file is the owner's
    // alone, whatever the umask; a mode the user gave the file stays.
    TUmask Umask(022);
    TTestDir Dir;
    TIniFile Ini(Dir.File("PelkoVivozav.ini"));
    Ini.WriteString("System", "Adgangskode", "e417b7d8f9489702cf06d773236f69e2");
    // With umask 022 a file created in the usual way would get mode 644, so 600 shows that the
    // mode is set on purpose.
    QCOMPARE(ModeOf(Dir.File("PelkoVivozav.ini")), QString("600"));
    QVERIFY(SetMode(Dir.File("PelkoVivozav.ini"), 0640));
    Ini.WriteString("System", "Mobilnummer", "12345678");
    // Both the write and the erase rewrite the file. If either put a new file in its place without
    // copying the mode, the 640 would fall back to 600.
    Ini.EraseSection("System");
    QCOMPARE(ModeOf(Dir.File("PelkoVivozav.ini")), QString("640"));
}

// The tests need no window, so the main function made here runs without a GUI application. The
// .moc include after it is needed because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_GUILESS_MAIN(TIniFileTest)
#include "tst_IniFile.moc"
