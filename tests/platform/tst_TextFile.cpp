#include "platform/Errors.h"
#include "platform/QuitOnSignal.h"
#include "platform/TextFile.h"
#include "support/KeptCopy.h"
#include "support/TestDir.h"
#include <QDir>
#include "support/FileSizeLimit.h"
#include "FileRights.h"
#include <QtTest>
#include <optional>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString Cause(int Error) { return QString::fromLocal8Bit(std::strerror(Error)); }

// What the start told, empty when it told nothing.
QString Recover(const QStringList& FileNames)
{
    try {
        RecoverInterruptedWrites(FileNames);
    } catch (const EInOutError& E) {
        return E.Message().isEmpty() ? QStringLiteral("(an empty message)") : E.Message();
    }
    return QString();
}

// Sets a file's modification time, the file otherwise untouched.
bool SetModified(const QString& File, const QDateTime& When)
{
    QFile F(File);
    return F.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) && F.setFileTime(When, QFileDevice::FileModificationTime);
}

} // namespace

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
    void FailedInPlaceWriteKeepsTheOldContent_data();
    void FailedInPlaceWriteKeepsTheOldContent();
    void StartSettlesAnInterruptedInPlaceWrite_data();
    void StartSettlesAnInterruptedInPlaceWrite();
    void StartTellsOfACopyWhoseFolderIsGone();
    void StartRemovesOwnTemporaryFiles();
    void ReplacementKeepsLinksAndRights();
    void WriteBeyondTheSizeLimitFailsWithoutTheSignal();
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
    // The write stops short first (some room left), then fails: the error
    // names the cause all the same.
    QCOMPARE(Error, Dir.File("Personer.txt") + ": " + Cause(EFBIG));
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
    TOldContentPlace Kept;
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
    // A finished write keeps no copy of the old content.
    QCOMPARE(Kept.Files(), QStringList());
}

void TTextFileTest::FailedInPlaceWriteKeepsTheOldContent_data()
{
    QTest::addColumn<bool>("RoomForTheCopy");
    QTest::addColumn<int>("SizeLimit"); // 0: none
    QTest::addColumn<int>("Error");
    QTest::addColumn<bool>("NamesTheBackupFolder"); // else the data file
    // The new content does not fit (a full disk, a size limit): the old
    // bytes go back at once, and the copy is no longer needed.
    QTest::newRow("write fails half-way") << true << 1000 << EFBIG << false;
    // Without a place for the copy, a kill could leave the file cut with no
    // way back: nothing is written. What is wrong is the backup folder, and
    // the error says so.
    QTest::newRow("no place for the copy") << false << 0 << EACCES << true;
    QTest::newRow("no room for the copy") << true << 200 << EFBIG << true;
}

void TTextFileTest::FailedInPlaceWriteKeepsTheOldContent()
{
    QFETCH(bool, RoomForTheCopy);
    QFETCH(int, SizeLimit);
    QFETCH(int, Error);
    QFETCH(bool, NamesTheBackupFolder);
    TTestDir Dir;
    TOldContentPlace Kept;
    const QByteArray Old = "Nummer;Fornavn;Efternavn;Gruppe\r\n12345678;Hans;Petersen;Familie\r\n";
    Dir.Write("Personer.txt", Old);
    QVERIFY(SetMode(Dir.File("Personer.txt"), 0666));
    QVERIFY(SetMode(Dir.Path(), 0555));
    if (!RoomForTheCopy)
        QVERIFY(SetMode(Kept.Dir().Path(), 0555));
    const auto Restore = qScopeGuard([&] {
        SetMode(Dir.Path(), 0700);
        SetMode(Kept.Dir().Path(), 0700);
    });
    QString Message;
    {
        TOrdinaryUser User;
        if (!User.Active())
            QSKIP("no ordinary user to run as");
        std::optional<TFileSizeLimit> Limit;
        if (SizeLimit > 0) {
            Limit.emplace(rlim_t(SizeLimit));
            QVERIFY(Limit->Active());
        }
        try {
            WriteFileAtomic(Dir.File("Personer.txt"), Old + QByteArray(5000, 'x'));
        } catch (const EInOutError& E) {
            Message = E.Message();
        }
    }
    const QString Named = NamesTheBackupFolder ? QDir::cleanPath(Kept.Dir().Path()) : Dir.File("Personer.txt");
    QCOMPARE(Message, Named + ": " + Cause(Error));
    QCOMPARE(Dir.Read("Personer.txt"), Old);
    QCOMPARE(Kept.Files(), QStringList());
    QCOMPARE(QDir(Dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Personer.txt" });
}

namespace {
// What became of the file after the kill, before the next start.
enum TSince { Nothing, Replaced, SetEarlier };
// The copy the start finds.
enum TCopy { Whole, Damaged, HeadDamaged, Earlier };
} // namespace

void TTextFileTest::StartSettlesAnInterruptedInPlaceWrite_data()
{
    // What a kill during an in-place write of New over Old leaves in the
    // file (and what happened to the file since), beside the copy of the old
    // content kept before the write began.
    QTest::addColumn<QByteArray>("New");
    QTest::addColumn<QByteArray>("Left"); // null: the file is gone
    QTest::addColumn<int>("Since");
    QTest::addColumn<int>("Copy");
    QTest::addColumn<QByteArray>("After");
    QTest::addColumn<QString>("Told"); // what the start says, in a word; empty: nothing
    const QByteArray Old = "[System]\r\nMobilnummer=12345678\r\nAdgangskode=fb1d58de99be0ab633626f4e68f7129d\r\n";
    const QByteArray New = "[System]\r\nMobilnummer=87654321\r\n";
    const QByteArray Longer = New + "Adgangskode=" + QByteArray(100, 'f') + "\r\n";
    // Cut past the first byte the two differ in.
    const QByteArray Cut = New.left(25) + Old.mid(25);
    QTest::newRow("cut while writing") << New << Cut << +Nothing << +Whole << Old << "";
    QTest::newRow("written, not yet cut to length") << New << New + Old.mid(New.size()) << +Nothing << +Whole << Old << "";
    QTest::newRow("longer, cut past the old end") << Longer << Longer.left(Old.size() + 5) << +Nothing << +Whole << Old << "";
    QTest::newRow("gone") << New << QByteArray() << +Nothing << +Whole << Old << "";
    QTest::newRow("not yet touched") << New << Old << +Nothing << +Whole << Old << "";
    QTest::newRow("the whole new content") << New << New << +Nothing << +Whole << New << "";
    // Written since the kill (another user's copy of the program on a shared
    // folder, an editor): that is never overwritten with the old content.
    const QByteArray Other = "[System]\r\nMobilnummer=11111111\r\n";
    QByteArray OtherSameLength = Old;
    OtherSameLength[60] = 'X';
    QTest::newRow("emptied since") << New << QByteArray("") << +Nothing << +Whole << QByteArray("") << "ændret";
    QTest::newRow("written since") << New << Other << +Nothing << +Whole << Other << "ændret";
    QTest::newRow("written since, old length") << New << OtherSameLength << +Nothing << +Whole << OtherSameLength
                                               << "ændret";
    QTest::newRow("replaced since") << New << Cut << +Replaced << +Whole << Cut << "ændret";
    QTest::newRow("set to an earlier time since") << New << Cut << +SetEarlier << +Whole << Cut << "ændret";
    // A copy is made under another name and renamed when whole, so one that
    // does not add up was damaged later: it is no way back, the file may be
    // cut, and the user must look.
    QTest::newRow("copy damaged") << New << Cut << +Nothing << +Damaged << Cut << "beskadiget";
    QTest::newRow("copy's head damaged") << New << Cut << +Nothing << +HeadDamaged << Cut << "beskadiget";
    // An earlier build's copy cannot tell whether the file was written since.
    QTest::newRow("earlier build's copy, file cut") << New << Cut << +Nothing << +Earlier << Cut << "tidligere udgave";
    QTest::newRow("earlier build's copy, new content") << New << New << +Nothing << +Earlier << New << "";
}

void TTextFileTest::StartSettlesAnInterruptedInPlaceWrite()
{
    QFETCH(QByteArray, New);
    QFETCH(QByteArray, Left);
    QFETCH(int, Since);
    QFETCH(int, Copy);
    QFETCH(QByteArray, After);
    QFETCH(QString, Told);
    const QByteArray Old = "[System]\r\nMobilnummer=12345678\r\nAdgangskode=fb1d58de99be0ab633626f4e68f7129d\r\n";
    TTestDir Dir, OtherDir;
    TOldContentPlace Kept;
    const QString File = Dir.File("PelkoVivozav.ini");
    // The file as the write found it, last written an hour before.
    const QDateTime Written = QDateTime::currentDateTime().addSecs(-3600);
    Dir.Write("PelkoVivozav.ini", Old);
    QVERIFY(SetModified(File, Written));
    QByteArray Kept1 = Copy == Earlier ? EarlierKeptCopy(File, New, Old) : KeptCopy(File, New, Old);
    if (Copy == Damaged)
        Kept1.chop(20);
    if (Copy == HeadDamaged)
        Kept1.truncate(25);
    // Under the name the program gives the copy of this file.
    const QString CopyName = QString::fromLatin1(KeptCopyDigest(File.toUtf8()).left(16)) + "-PelkoVivozav.ini";
    Kept.Dir().Write(CopyName, Kept1);
    if (Left.isNull()) {
        QVERIFY(QFile::remove(File));
    } else if (Since == Replaced) {
        // Another file in its place (a save that replaces the file whole).
        Dir.Write("PelkoVivozav.ini.ny", Left);
        QVERIFY(::rename(QFile::encodeName(Dir.File("PelkoVivozav.ini.ny")).constData(), QFile::encodeName(File).constData()) == 0);
    } else {
        Dir.Write("PelkoVivozav.ini", Left);
        if (Since == SetEarlier)
            QVERIFY(SetModified(File, Written.addSecs(-3600)));
    }
    // A copy kept for another folder's file is that folder's business.
    OtherDir.Write("PelkoVivozav.ini", "cut");
    const QByteArray Other = KeptCopy(OtherDir.File("PelkoVivozav.ini"), "new", "other");
    Kept.Dir().Write("fedcba9876543210-PelkoVivozav.ini", Other);

    const QString Message = Recover({ File, Dir.File("Personer.txt") });
    QCOMPARE(Dir.Read("PelkoVivozav.ini"), After);
    QCOMPARE(Kept.Dir().Read("fedcba9876543210-PelkoVivozav.ini"), Other);
    QCOMPARE(OtherDir.Read("PelkoVivozav.ini"), QByteArray("cut"));
    QVERIFY(!Dir.Exists("Personer.txt"));
    QStringList Files = Kept.Files();
    QVERIFY(Files.removeOne("fedcba9876543210-PelkoVivozav.ini"));
    if (Told.isEmpty()) {
        QCOMPARE(Message, QString());
        QCOMPARE(Files, QStringList());
        return;
    }
    // The copy is kept where the user is told it is, out of the way of the
    // next save: the old content as a file of its own, or, where the copy
    // cannot be read, the copy as it is.
    QVERIFY2(Message.contains(Told), qPrintable(Message.isEmpty() ? QString("nothing told") : Message));
    QVERIFY2(Message.contains(File), qPrintable(Message));
    QCOMPARE(Files.size(), 1);
    const QString Aside = Kept.Dir().File(Files.first());
    QVERIFY2(Message.contains(Aside), qPrintable(Message));
    const bool Readable = Copy != Damaged && Copy != HeadDamaged;
    QVERIFY2(Files.first().startsWith(Readable ? "PelkoVivozav.ini.gemt-" : "PelkoVivozav.ini.beskadiget-"),
        qPrintable(Files.first()));
    QCOMPARE(Kept.Dir().Read(Files.first()), Readable ? Old : Kept1);
    QCOMPARE(ModeOf(Aside), QString("600"));
    // Told once: the next start finds nothing to settle.
    QCOMPARE(Recover({ File }), QString());
    QCOMPARE(Dir.Read("PelkoVivozav.ini"), After);
}

void TTextFileTest::StartTellsOfACopyWhoseFolderIsGone()
{
    // The data folder was moved while a copy of one of its files was kept
    // (a kill during a save, then the move): no start at the old place will
    // ever settle it, and the file at the new place may be cut.
    TTestDir Moved, Elsewhere;
    TOldContentPlace Kept;
    const QByteArray Old = "Nummer;Fornavn;Efternavn;Gruppe\r\n12345678;Hans;Petersen;Familie\r\n";
    const QString Gone = QDir::cleanPath(Moved.Path()) + "-gammel/Personer.txt";
    Moved.Write("Personer.txt", Old);
    const QByteArray Copy = KeptCopy(Moved.File("Personer.txt"), "Nummer;Fornavn\r\n", Old)
                                .replace(Moved.File("Personer.txt").toUtf8(), Gone.toUtf8());
    Kept.Dir().Write("0123456789abcdef-Personer.txt", Copy);
    // A damaged copy for a folder that is gone is set aside as it is.
    const QString GoneToo = QDir::cleanPath(Moved.Path()) + "-gammel/StdTekster.ini";
    QByteArray Damaged = KeptCopy(Moved.File("Personer.txt"), "x", Old).replace(Moved.File("Personer.txt").toUtf8(), GoneToo.toUtf8());
    Damaged.chop(1);
    Kept.Dir().Write("fedcba9876543210-StdTekster.ini", Damaged);
    // One for a folder that is there is that folder's business.
    Elsewhere.Write("Log.txt", "x");
    const QByteArray Theirs = KeptCopy(Elsewhere.File("Log.txt"), "y", "x");
    Kept.Dir().Write("00112233445566aa-Log.txt", Theirs);

    const QString Message = Recover({ Moved.File("Personer.txt"), Moved.File("StdTekster.ini") });
    QCOMPARE(Moved.Read("Personer.txt"), Old);
    const QStringList Lines = Message.split('\n');
    QCOMPARE(Lines.size(), 2);
    QStringList Files = Kept.Files();
    QVERIFY(Files.removeOne("00112233445566aa-Log.txt"));
    QCOMPARE(Kept.Dir().Read("00112233445566aa-Log.txt"), Theirs);
    QCOMPARE(Files.size(), 2);
    const QString Plain = Files.filter("Personer.txt.gemt-").value(0);
    const QString AsItWas = Files.filter("StdTekster.ini.beskadiget-").value(0);
    QVERIFY2(!Plain.isEmpty() && !AsItWas.isEmpty(), qPrintable(Files.join(' ')));
    QCOMPARE(Kept.Dir().Read(Plain), Old);
    QCOMPARE(Kept.Dir().Read(AsItWas), Damaged);
    QVERIFY2(Lines.filter(Gone).value(0).contains(Kept.Dir().File(Plain)), qPrintable(Message));
    QVERIFY2(Lines.filter(GoneToo).value(0).contains(Kept.Dir().File(AsItWas)), qPrintable(Message));
    // Told once.
    QCOMPARE(Recover({ Moved.File("Personer.txt") }), QString());
}

void TTextFileTest::StartRemovesOwnTemporaryFiles()
{
    // A kill between writing a replacement and renaming it leaves the new
    // content beside the file under the program's own name, or, where the
    // file system gives temporary files a name, the toolkit's temporary
    // file of that. Earlier builds left the file's name, a full stop and six
    // random letters (or digits).
    TTestDir Dir;
    TOldContentPlace Kept;
    const QStringList Own { "Personer.txt.PelkoVivozav-ny", "StdTekster.ini.PelkoVivozav-ny.xkqwpz",
        "Personer.txt.HzCUeM", "Personer.txt.vLWnhX", "PelkoVivozav.ini.AbC123", "StdTekster.ini.homVSd",
        "Log.txt.QzzzzA", "SendteSMS.txt.x1y2z3" };
    // A person's own copies, other files' names, and names of another shape.
    const QStringList Others { "Personer.txt", "Personer.txt.backup", "Personer.txt.gammel", "Personer.txt.240517",
        "Personer.txt.BACKUP", "Personer.txt.Backup", "Personer.txt.bak", "Personer.txt.HzCUeMx", "Personer.txt.HzCU-M",
        "Andet.txt.HzCUeM", "Andet.txt.PelkoVivozav-ny", "Personer.txtHzCUeM" };
    for (const QString& Name : Own + Others)
        Dir.Write(Name, "12345678;Hans;Petersen;Familie\r\n");
    // Not a regular file: left alone as well.
    QVERIFY(QDir(Dir.Path()).mkdir("Personer.txt.FoLdEr"));
    QVERIFY(QFile::link(Dir.File("Andet.txt.HzCUeM"), Dir.File("Personer.txt.LiNkEd")));
    // What a kill leaves of a copy of old content that was being kept.
    Kept.Dir().Write("0123456789abcdef-Personer.txt.KePtXy", "PelkoVivozav gammelt");

    RecoverInterruptedWrites({ Dir.File("PelkoVivozav.ini"), Dir.File("Log.txt"), Dir.File("Personer.txt"),
        Dir.File("SendteSMS.txt"), Dir.File("StdTekster.ini") });
    QStringList Expected = Others;
    Expected << "Personer.txt.FoLdEr"
             << "Personer.txt.LiNkEd";
    Expected.sort();
    QCOMPARE(QDir(Dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        Expected);
    QCOMPARE(Kept.Files(), QStringList());
}

void TTextFileTest::ReplacementKeepsLinksAndRights()
{
    // A data file that is a link to another place is replaced there, and
    // the link stays; a file the user may not write is not replaced,
    // although the folder would let him.
    TTestDir Dir, Elsewhere;
    Elsewhere.Write("Personer.txt", "old\r\n");
    QVERIFY(QFile::link(Elsewhere.File("Personer.txt"), Dir.File("Personer.txt")));
    WriteFileAtomic(Dir.File("Personer.txt"), "new\r\n");
    QVERIFY(QFileInfo(Dir.File("Personer.txt")).isSymLink());
    QCOMPARE(Elsewhere.Read("Personer.txt"), QByteArray("new\r\n"));
    QCOMPARE(QDir(Elsewhere.Path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Personer.txt" });

    Dir.Write("Locked.txt", "locked\r\n");
    QVERIFY(SetMode(Dir.File("Locked.txt"), 0444));
    QVERIFY(SetMode(Dir.Path(), 0777));
    const auto Restore = qScopeGuard([&] { SetMode(Dir.Path(), 0700); });
    QString Message;
    {
        TOrdinaryUser User;
        if (!User.Active())
            QSKIP("no ordinary user to run as");
        try {
            WriteFileAtomic(Dir.File("Locked.txt"), "x");
        } catch (const EInOutError& E) {
            Message = E.Message();
        }
    }
    QCOMPARE(Message, Dir.File("Locked.txt") + ": " + Cause(EACCES));
    QCOMPARE(Dir.Read("Locked.txt"), QByteArray("locked\r\n"));
}

void TTextFileTest::WriteBeyondTheSizeLimitFailsWithoutTheSignal()
{
    // Past a file-size limit the system sends SIGXFSZ, which ends a process
    // that does not ignore it half-way through a record. The program ignores
    // it at start; then the write fails, the error is raised and the append
    // is cut back. Run in a child, whose death would otherwise end the test.
    TTestDir Dir;
    Dir.Write("Log.txt", "one\r\n");
    const pid_t Child = ::fork();
    QVERIFY(Child >= 0);
    if (Child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        IgnoreFileSizeSignal();
        struct rlimit Limit {};
        getrlimit(RLIMIT_FSIZE, &Limit);
        Limit.rlim_cur = 100;
        if (setrlimit(RLIMIT_FSIZE, &Limit) != 0)
            ::_exit(3);
        try {
            AppendToFile(Dir.File("Log.txt"), QByteArray(188, 'x') + "\r\n");
        } catch (const EInOutError&) {
            ::_exit(0);
        }
        ::_exit(2);
    }
    int Status = 0;
    QCOMPARE(::waitpid(Child, &Status, 0), Child);
    QVERIFY2(!WIFSIGNALED(Status), "the child was killed by a signal");
    QCOMPARE(WEXITSTATUS(Status), 0);
    QCOMPARE(Dir.Read("Log.txt"), QByteArray("one\r\n"));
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
