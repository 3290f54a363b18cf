#include "platform/Errors.h"
#include "platform/TextFile.h"
#include "support/TestDir.h"
#include <QDir>
#include "support/FileSizeLimit.h"
#include <QtTest>
#include <cerrno>
#include <cstring>

class TTextFileTest : public QObject {
    Q_OBJECT

private slots:
    void AppendCreatesAndExtends();
    void AppendFailureNamesFileAndCause();
    void AtomicWriteReplaces();
    void AtomicWriteFailureLeavesOldFile();
    void ReadWholeFile();
};

void TTextFileTest::AppendCreatesAndExtends()
{
    TTestDir Dir;
    AppendToFile(Dir.File("Log.txt"), "one\r\n");
    AppendToFile(Dir.File("Log.txt"), QByteArray("\xE6\0\r\n", 4));
    AppendToFile(Dir.File("Log.txt"), QByteArray());
    QCOMPARE(Dir.Read("Log.txt"), QByteArray("one\r\n\xE6\0\r\n", 9));
}

void TTextFileTest::AppendFailureNamesFileAndCause()
{
    TTestDir Dir;
    const QString Missing = Dir.File("no folder/Log.txt");
    try {
        AppendToFile(Missing, "x");
        QFAIL("no error");
    } catch (const EInOutError& E) {
        QCOMPARE(E.Message(), Missing + ": " + QString::fromLocal8Bit(std::strerror(ENOENT)));
    }
    QVERIFY(QDir(Dir.Path()).mkdir("Log.txt"));
    try {
        AppendToFile(Dir.File("Log.txt"), "x");
        QFAIL("no error");
    } catch (const EInOutError& E) {
        QVERIFY2(
            E.Message().startsWith(Dir.File("Log.txt") + ": ") && E.Message().size() > Dir.File("Log.txt").size() + 2,
            qPrintable(E.Message()));
    }

    // A write that fails half-way (file size limit) is reported too.
    QString Error;
    {
        TFileSizeLimit Limit(1000);
        QVERIFY(Limit.Active());
        try {
            AppendToFile(Dir.File("Big.txt"), QByteArray(5000, 'x'));
        } catch (const EInOutError& E) {
            Error = E.Message();
        }
    }
    QCOMPARE(Error, Dir.File("Big.txt") + ": " + QString::fromLocal8Bit(std::strerror(EFBIG)));
}

void TTextFileTest::AtomicWriteReplaces()
{
    TTestDir Dir;
    WriteFileAtomic(Dir.File("Personer.txt"), "new");
    QCOMPARE(Dir.Read("Personer.txt"), QByteArray("new"));
    WriteFileAtomic(Dir.File("Personer.txt"), "newer, longer");
    WriteFileAtomic(Dir.File("Personer.txt"), "x");
    QCOMPARE(Dir.Read("Personer.txt"), QByteArray("x"));
    QCOMPARE(QDir(Dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Personer.txt" });
}

void TTextFileTest::AtomicWriteFailureLeavesOldFile()
{
    TTestDir Dir;
    Dir.Write("Personer.txt", "old contents");
    QString Error;
    {
        TFileSizeLimit Limit(1000);
        QVERIFY(Limit.Active());
        try {
            WriteFileAtomic(Dir.File("Personer.txt"), QByteArray(5000, 'x'));
        } catch (const EInOutError& E) {
            Error = E.Message();
        }
    }
    QCOMPARE(Dir.Read("Personer.txt"), QByteArray("old contents"));
    QVERIFY2(Error.startsWith(Dir.File("Personer.txt") + ": "), qPrintable(Error));
    QCOMPARE(QDir(Dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Personer.txt" });

    const QString Missing = Dir.File("no folder/Personer.txt");
    try {
        WriteFileAtomic(Missing, "x");
        QFAIL("no error");
    } catch (const EInOutError& E) {
        QVERIFY2(E.Message().startsWith(Missing + ": "), qPrintable(E.Message()));
    }
}

void TTextFileTest::ReadWholeFile()
{
    TTestDir Dir;
    QByteArray Bytes = "untouched";
    QVERIFY(!::ReadWholeFile(Dir.File("missing.txt"), Bytes));
    QVERIFY(QDir(Dir.Path()).mkdir("folder"));
    QVERIFY(!::ReadWholeFile(Dir.File("folder"), Bytes));
    QCOMPARE(Bytes, QByteArray("untouched"));
    Dir.Write("a.txt", QByteArray("a\0\xFF\r\n", 5));
    QVERIFY(::ReadWholeFile(Dir.File("a.txt"), Bytes));
    QCOMPARE(Bytes, QByteArray("a\0\xFF\r\n", 5));
    Dir.Write("empty.txt", "");
    QVERIFY(::ReadWholeFile(Dir.File("empty.txt"), Bytes));
    QVERIFY(Bytes.isEmpty());
}

QTEST_GUILESS_MAIN(TTextFileTest)
#include "tst_TextFile.moc"
