#include "platform/Errors.h"
#include "platform/TextFile.h"
#include "support/TestDir.h"
#include <QDir>
#include "support/FileSizeLimit.h"
#include "FileRights.h"
#include <QtTest>
#include <cerrno>
#include <cstring>

class TTextFileTest : public QObject {
    Q_OBJECT

private slots:
    void AppendCreatesAndExtends();
    void AppendFailureNamesFileAndCause();
    void FailedAppendLeavesFileAsItWas();
    void AtomicWriteReplaces();
    void AtomicWriteFailureLeavesOldFile();
    void ReadWholeFile();
    void FolderWithoutWriteRightsWritesFileInPlace();
    void FileModes_data();
    void FileModes();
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

void TTextFileTest::FailedAppendLeavesFileAsItWas()
{
    // A size limit lets part of the record in before the write fails; the
    // fragment must not stay, or the next record runs on from it.
    TTestDir Dir;
    Dir.Write("Log.txt", "one\r\n");
    const QByteArray Record = QByteArray(188, 'x') + "\r\n";
    QString Error;
    {
        TFileSizeLimit Limit(100);
        QVERIFY(Limit.Active());
        try {
            AppendToFile(Dir.File("Log.txt"), Record);
        } catch (const EInOutError& E) {
            Error = E.Message();
        }
        // A file that did not exist before the failed append does not exist after it.
        QVERIFY_THROWS_EXCEPTION(EInOutError, AppendToFile(Dir.File("SendteSMS.txt"), Record));
    }
    QCOMPARE(Error, Dir.File("Log.txt") + ": " + QString::fromLocal8Bit(std::strerror(EFBIG)));
    QCOMPARE(Dir.Read("Log.txt"), QByteArray("one\r\n"));
    QVERIFY(!Dir.Exists("SendteSMS.txt"));
    AppendToFile(Dir.File("Log.txt"), "two\r\n");
    QCOMPARE(Dir.Read("Log.txt"), QByteArray("one\r\ntwo\r\n"));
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

void TTextFileTest::FolderWithoutWriteRightsWritesFileInPlace()
{
    // A folder the user may not write, holding files opened up for him
    // (mode 666): the temporary file of an atomic replace cannot be made
    // there, but the file itself can and must be written.
    TTestDir Dir;
    Dir.Write("Log.txt", "old log\r\n");
    Dir.Write("Locked.txt", "locked\r\n");
    QVERIFY(SetMode(Dir.File("Log.txt"), 0666));
    QVERIFY(SetMode(Dir.File("Locked.txt"), 0444));
    QVERIFY(SetMode(Dir.Path(), 0555));
    const auto Restore = qScopeGuard([&] { SetMode(Dir.Path(), 0700); });
    {
        TOrdinaryUser User;
        if (!User.Active())
            QSKIP("no ordinary user to run as");
        try {
            WriteFileAtomic(Dir.File("Log.txt"), QByteArray());
            QCOMPARE(Dir.Read("Log.txt"), QByteArray());
            AppendToFile(Dir.File("Log.txt"), "start\r\n");
            WriteFileAtomic(Dir.File("Log.txt"), "new\r\n");
        } catch (const EInOutError& E) {
            QFAIL(qPrintable(E.Message()));
        }
        // A file the user may not write, and a new file, stay refused.
        QVERIFY_THROWS_EXCEPTION(EInOutError, WriteFileAtomic(Dir.File("Locked.txt"), "x"));
        QVERIFY_THROWS_EXCEPTION(EInOutError, WriteFileAtomic(Dir.File("New.txt"), "x"));
    }
    QCOMPARE(Dir.Read("Log.txt"), QByteArray("new\r\n"));
    QCOMPARE(ModeOf(Dir.File("Log.txt")), QString("666"));
    QCOMPARE(Dir.Read("Locked.txt"), QByteArray("locked\r\n"));
    QCOMPARE(QDir(Dir.Path()).entryList(QDir::Files | QDir::Hidden), (QStringList { "Locked.txt", "Log.txt" }));
}

void TTextFileTest::FileModes_data()
{
    QTest::addColumn<QString>("Operation");
    QTest::addColumn<int>("Before"); // -1: no file yet
    QTest::addColumn<int>("After");
    for (const char* Operation : { "append", "replace" }) {
        QTest::addRow("%s creates owner-only", Operation) << QString(Operation) << -1 << 0600;
        QTest::addRow("%s keeps 666", Operation) << QString(Operation) << 0666 << 0666;
        QTest::addRow("%s keeps 640", Operation) << QString(Operation) << 0640 << 0640;
        QTest::addRow("%s keeps 600", Operation) << QString(Operation) << 0600 << 0600;
    }
}

void TTextFileTest::FileModes()
{
    // Personer.txt, SendteSMS.txt and the settings with the password digest
    // are nobody else's business, whatever the umask lets through; a mode the
    // user chose for an existing file is his choice.
    QFETCH(QString, Operation);
    QFETCH(int, Before);
    QFETCH(int, After);
    TUmask Umask(022);
    TTestDir Dir;
    const QString File = Dir.File("Personer.txt");
    if (Before >= 0) {
        Dir.Write("Personer.txt", "old\r\n");
        QVERIFY(SetMode(File, Before));
    }
    if (Operation == "append")
        AppendToFile(File, "line\r\n");
    else
        WriteFileAtomic(File, "line\r\n");
    QCOMPARE(ModeOf(File), QString::number(After, 8));
    QVERIFY(Dir.Read("Personer.txt").endsWith("line\r\n"));
}

QTEST_GUILESS_MAIN(TTextFileTest)
#include "tst_TextFile.moc"
