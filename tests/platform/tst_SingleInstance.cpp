// One running program per data folder: two guards on one folder stand for
// two starts of the program (a double click twice).
#include "FileRights.h"
#include "platform/SingleInstance.h"
#include "support/TestDir.h"
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using TClaim = TSingleInstance::TClaim;

class TSingleInstanceTest : public QObject {
    Q_OBJECT

    // The user's private folder of each test run: the session's runtime
    // folder of the user the tests run as, and a data folder where an
    // ordinary user makes his own.
    QTemporaryDir FRuntime;
    QTemporaryDir FDataHome;

private slots:
    void initTestCase();
    void SecondStartAsksTheFirstToComeForward();
    void EndedCopyFreesTheFolder();
    void LockOfACrashedCopyDoesNotBlock();
    void UnreachableCopyIsStillRunning();
    void LockOfAnotherMachine_data();
    void LockOfAnotherMachine();
    void FolderWithoutWriteRights();
    void OneLockForEveryUser_data();
    void OneLockForEveryUser();
    void NamesOtherUsersCanTakeDoNotCount_data();
    void NamesOtherUsersCanTakeDoNotCount();
    void PrivateFolder_data();
    void PrivateFolder();
};

namespace {

// Waits for the first copy to hear the knock. The knock is written before
// Claim returns, so it is there to be read; this only lets the event loop
// deliver it.
bool Heard(QSignalSpy& Spy) { return Spy.size() > 0 || Spy.wait(30000); }

struct stat StatOf(const QString& Path)
{
    struct stat St { };
    ::lstat(QFile::encodeName(Path).constData(), &St);
    return St;
}

} // namespace

void TSingleInstanceTest::initTestCase()
{
    QVERIFY(FRuntime.isValid() && FDataHome.isValid());
    QVERIFY(SetMode(FRuntime.path(), 0700));
    // Open to everyone, as a home's parent folder is, with the sticky bit
    // of a shared folder.
    QVERIFY(SetMode(FDataHome.path(), 01777));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(FDataHome.path()));
}

void TSingleInstanceTest::SecondStartAsksTheFirstToComeForward()
{
    TTestDir Dir, OtherDir;
    TSingleInstance First(Dir.Path());
    QCOMPARE(First.Claim(), TClaim::First);
    QSignalSpy Spy(&First, &TSingleInstance::ActivationRequested);

    // The same folder written another way is the same folder.
    TSingleInstance Second(Dir.Path() + "./");
    QCOMPARE(Second.Claim(), TClaim::OtherAsked);
    QVERIFY(Heard(Spy));
    QVERIFY(Second.Answered(30000));
    QCOMPARE(Spy.size(), 1);

    // Another folder is another program's business.
    TSingleInstance Other(OtherDir.Path());
    QCOMPARE(Other.Claim(), TClaim::First);
    QCOMPARE(Spy.size(), 1);
}

void TSingleInstanceTest::EndedCopyFreesTheFolder()
{
    TTestDir Dir;
    {
        TSingleInstance First(Dir.Path());
        QCOMPARE(First.Claim(), TClaim::First);
    }
    TSingleInstance Next(Dir.Path());
    QCOMPARE(Next.Claim(), TClaim::First);
    // Nothing stays behind a copy that ended but the lock file, which the
    // system's lock is taken on.
    QCOMPARE(QDir(Dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList { "PelkoVivozav.lock" });
}

void TSingleInstanceTest::LockOfACrashedCopyDoesNotBlock()
{
    // A copy that dies holding the folder leaves its lock file and its
    // listening socket; the next start takes over both.
    TTestDir Dir;
    const pid_t Child = ::fork();
    QVERIFY(Child >= 0);
    if (Child == 0) {
        TSingleInstance Crashing(Dir.Path());
        ::_exit(Crashing.Claim() == TClaim::First ? 0 : 1);
    }
    int Status = 0;
    QCOMPARE(::waitpid(Child, &Status, 0), Child);
    QVERIFY(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    QVERIFY(Dir.Exists("PelkoVivozav.lock"));

    TSingleInstance Next(Dir.Path());
    QCOMPARE(Next.Claim(), TClaim::First);
    // And it is the one a later start reaches.
    QSignalSpy Spy(&Next, &TSingleInstance::ActivationRequested);
    TSingleInstance Later(Dir.Path());
    QCOMPARE(Later.Claim(), TClaim::OtherAsked);
    QVERIFY(Heard(Spy));
    QVERIFY(Later.Answered(30000));
}

void TSingleInstanceTest::UnreachableCopyIsStillRunning()
{
    // A running copy that does not listen (it could not, or it is an older
    // build, which held its lock file this way): the folder is taken all the
    // same, and the start says so.
    TTestDir Dir;
    TSingleInstance Probe(Dir.Path());
    QLockFile Held(Probe.LockFileName());
    QVERIFY(Held.tryLock(0));
    TSingleInstance Second(Dir.Path());
    QCOMPARE(Second.Claim(), TClaim::OtherUnheard);
    QVERIFY(!Second.Answered(0));
}

void TSingleInstanceTest::LockOfAnotherMachine_data()
{
    // A folder shared between machines: whether the copy that holds it runs
    // cannot be asked of this machine, so its copy renews the lock every
    // minute, and a lock left alone for ten minutes is stale.
    QTest::addColumn<int>("MinutesOld");
    QTest::addColumn<TClaim>("Claim");
    QTest::newRow("renewed a minute ago") << 1 << TClaim::OtherUnheard;
    QTest::newRow("left an hour ago") << 60 << TClaim::First;
}

void TSingleInstanceTest::LockOfAnotherMachine()
{
    QFETCH(int, MinutesOld);
    QFETCH(TClaim, Claim);
    TTestDir Dir;
    Dir.Write("PelkoVivozav.lock", "4242\nPelkoVivozav\nanother-machine.example\n");
    {
        QFile Lock(Dir.File("PelkoVivozav.lock"));
        QVERIFY(Lock.open(QIODevice::ReadWrite));
        QVERIFY(Lock.setFileTime(
            QDateTime::currentDateTime().addSecs(-60 * MinutesOld), QFileDevice::FileModificationTime));
    }
    TSingleInstance Start(Dir.Path());
    QCOMPARE(Start.Claim(), Claim);
}

void TSingleInstanceTest::FolderWithoutWriteRights()
{
    // Where the user may not create files beside the data files, the lock
    // lies elsewhere and still keeps his second copy out.
    TTestDir Dir;
    QVERIFY(SetMode(Dir.Path(), 0555));
    const auto Restore = qScopeGuard([&] { SetMode(Dir.Path(), 0700); });
    TOrdinaryUser User;
    if (!User.Active())
        QSKIP("no ordinary user to run as");
    TSingleInstance First(Dir.Path());
    QCOMPARE(First.Claim(), TClaim::First);
    QVERIFY(!First.LockFileName().startsWith(Dir.Path()));
    QSignalSpy Spy(&First, &TSingleInstance::ActivationRequested);
    TSingleInstance Second(Dir.Path());
    QCOMPARE(Second.Claim(), TClaim::OtherAsked);
    QVERIFY(Heard(Spy));
    QVERIFY(Second.Answered(30000));
}

void TSingleInstanceTest::OneLockForEveryUser_data()
{
    // Two users of one machine on one data folder: the folder's owner (the
    // user the tests run as) and an ordinary user.
    QTest::addColumn<int>("FolderMode");
    QTest::addColumn<int>("FileMode");
    QTest::addColumn<bool>("OrdinaryFirst");
    QTest::addColumn<TClaim>("Second");
    QTest::addColumn<QString>("LockMode"); // empty: not looked at
    // A shared folder that takes no new files from the ordinary user, with
    // the data files opened up to him: one copy runs, whoever starts first.
    QTest::newRow("shared folder, ordinary user first") << 0555 << 0666 << true << TClaim::OtherUnheard << "";
    QTest::newRow("shared folder, owner first") << 0555 << 0666 << false << TClaim::OtherUnheard << "666";
    // The owner's folder, its files only readable by others: a user who
    // cannot write anything there neither holds the folder nor is kept out.
    QTest::newRow("owner's folder, reader first") << 0755 << 0644 << true << TClaim::First << "600";
    QTest::newRow("owner's folder, owner first") << 0755 << 0644 << false << TClaim::First << "600";
}

void TSingleInstanceTest::OneLockForEveryUser()
{
    QFETCH(int, FolderMode);
    QFETCH(int, FileMode);
    QFETCH(bool, OrdinaryFirst);
    QFETCH(TClaim, Second);
    QFETCH(QString, LockMode);
    TTestDir Dir;
    Dir.Write("Personer.txt", "Nummer;Fornavn;Efternavn;Gruppe\r\n");
    Dir.Write("PelkoVivozav.ini", "[System]\r\n");
    QVERIFY(SetMode(Dir.File("Personer.txt"), FileMode));
    QVERIFY(SetMode(Dir.File("PelkoVivozav.ini"), FileMode));
    QVERIFY(SetMode(Dir.Path(), FolderMode));
    const auto Restore = qScopeGuard([&] { SetMode(Dir.Path(), 0700); });
    const QStringList Files { Dir.File("PelkoVivozav.ini"), Dir.File("Log.txt"), Dir.File("Personer.txt") };
    std::unique_ptr<TSingleInstance> Owner, Ordinary;
    const auto ClaimAsOwner = [&] {
        Owner = std::make_unique<TSingleInstance>(Dir.Path(), Files);
        return Owner->Claim();
    };
    const auto ClaimAsOrdinary = [&]() -> std::optional<TClaim> {
        TOrdinaryUser User;
        if (!User.Active())
            return std::nullopt;
        Ordinary = std::make_unique<TSingleInstance>(Dir.Path(), Files);
        return Ordinary->Claim();
    };
    if (OrdinaryFirst) {
        const std::optional<TClaim> First = ClaimAsOrdinary();
        if (!First)
            QSKIP("no ordinary user to run as");
        QCOMPARE(*First, TClaim::First);
        QCOMPARE(ClaimAsOwner(), Second);
    } else {
        QCOMPARE(ClaimAsOwner(), TClaim::First);
        const std::optional<TClaim> Later = ClaimAsOrdinary();
        if (!Later)
            QSKIP("no ordinary user to run as");
        QCOMPARE(*Later, Second);
    }
    if (!LockMode.isEmpty())
        QCOMPARE(ModeOf(Dir.File("PelkoVivozav.lock")), LockMode);
}

void TSingleInstanceTest::NamesOtherUsersCanTakeDoNotCount_data()
{
    // Where the folder takes no new files from the user, an earlier build
    // kept his lock and his socket in the shared temporary folder under
    // names anyone could work out, and so take first.
    QTest::addColumn<QString>("Planted");
    QTest::newRow("lock of another user") << "lock";
    QTest::newRow("link in the lock's place") << "link";
    QTest::newRow("socket of another user") << "socket";
}

void TSingleInstanceTest::NamesOtherUsersCanTakeDoNotCount()
{
    QFETCH(QString, Planted);
    const passwd* Nobody = getpwnam("nobody");
    if (!RunningAsRoot() || !Nobody)
        QSKIP("needs another user to plant names as");
    TTestDir Dir;
    QVERIFY(SetMode(Dir.Path(), 0555));
    const auto Restore = qScopeGuard([&] { SetMode(Dir.Path(), 0700); });
    const QByteArray Key = QCryptographicHash::hash(QFileInfo(Dir.Path()).canonicalFilePath().toUtf8() + '\0'
                                                        + QByteArray::number(Nobody->pw_uid),
        QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    const QString Name = QDir::tempPath() + "/PelkoVivozav-" + QString::fromLatin1(Key);
    QLockFile OthersLock(Name + ".lock");
    QLocalServer OthersServer;
    OthersServer.setSocketOptions(QLocalServer::WorldAccessOption);
    TTestDir OthersFiles;
    const auto Remove = qScopeGuard([&] {
        OthersLock.unlock();
        OthersServer.close();
        QFile::remove(Name + ".lock");
        QFile::remove(Name);
    });
    if (Planted == "lock") {
        QVERIFY(OthersLock.tryLock(0));
    } else if (Planted == "link") {
        OthersFiles.Write("held", QByteArray::number(qint64(getpid())) + "\ntst_SingleInstance\n"
                + QSysInfo::machineHostName().toUtf8() + "\n");
        QVERIFY(QFile::link(OthersFiles.File("held"), Name + ".lock"));
    } else {
        QVERIFY(OthersServer.listen(Name));
    }
    QSignalSpy OthersHeard(&OthersServer, &QLocalServer::newConnection);

    TOrdinaryUser User;
    if (!User.Active())
        QSKIP("no ordinary user to run as");
    TSingleInstance First(Dir.Path());
    QCOMPARE(First.Claim(), TClaim::First);
    QSignalSpy Spy(&First, &TSingleInstance::ActivationRequested);
    TSingleInstance Second(Dir.Path());
    QCOMPARE(Second.Claim(), TClaim::OtherAsked);
    QVERIFY(Heard(Spy));
    QVERIFY(Second.Answered(30000));
    QCOMPARE(OthersHeard.size(), 0);
    // Lock and socket lie in a folder of the user's alone.
    const QString Private = QFileInfo(First.ServerName()).absolutePath();
    QCOMPARE(QFileInfo(First.LockFileName()).absolutePath(), Private);
    const struct stat St = StatOf(Private);
    QVERIFY(S_ISDIR(St.st_mode));
    QCOMPARE(St.st_uid, Nobody->pw_uid);
    QCOMPARE(ModeOf(Private), QString("700"));
}

void TSingleInstanceTest::PrivateFolder_data()
{
    // The session's runtime folder serves where it is the user's own, closed
    // to others and no link; else a folder in his data folder is made so.
    QTest::addColumn<QString>("Runtime");
    QTest::addColumn<QString>("Made"); // what stands at the other folder's place before
    QTest::addColumn<QString>("Used"); // "runtime", "made", or "" for none
    QTest::newRow("runtime folder") << "own" << "" << "runtime";
    QTest::newRow("runtime folder open to others") << "open" << "" << "made";
    QTest::newRow("runtime folder a link") << "link" << "" << "made";
    QTest::newRow("runtime folder of another user") << "other's" << "" << "made";
    QTest::newRow("no runtime folder") << "none" << "" << "made";
    QTest::newRow("made folder opened up by its user") << "none" << "open" << "made";
    QTest::newRow("made folder a link") << "none" << "link" << "";
    QTest::newRow("made folder of another user") << "none" << "other's" << "";
}

void TSingleInstanceTest::PrivateFolder()
{
    QFETCH(QString, Runtime);
    QFETCH(QString, Made);
    QFETCH(QString, Used);
    const passwd* Nobody = getpwnam("nobody");
    if ((Runtime == "other's" || Made == "other's") && (!RunningAsRoot() || !Nobody))
        QSKIP("needs another user to give a folder to");
    QTemporaryDir Root, Home;
    const QString RuntimeDir = Root.path() + "/run";
    const QString Target = Root.path() + "/target";
    QVERIFY(QDir().mkdir(Target) && SetMode(Target, 0700));
    if (Runtime == "link") {
        QVERIFY(QFile::link(Target, RuntimeDir));
    } else if (Runtime != "none") {
        QVERIFY(QDir().mkdir(RuntimeDir));
        QVERIFY(SetMode(RuntimeDir, Runtime == "open" ? 0755 : 0700));
        if (Runtime == "other's")
            QVERIFY(::chown(QFile::encodeName(RuntimeDir).constData(), Nobody->pw_uid, Nobody->pw_gid) == 0);
    }
    const QString MadeDir = Home.path() + "/PelkoVivozav/Privat";
    if (!Made.isEmpty()) {
        QVERIFY(QDir().mkpath(Home.path() + "/PelkoVivozav"));
        if (Made == "link") {
            QVERIFY(QFile::link(Target, MadeDir));
        } else {
            QVERIFY(QDir().mkdir(MadeDir));
            QVERIFY(SetMode(MadeDir, Made == "open" ? 0755 : 0700));
            if (Made == "other's")
                QVERIFY(::chown(QFile::encodeName(MadeDir).constData(), Nobody->pw_uid, Nobody->pw_gid) == 0);
        }
    }
    const QByteArray OldRuntime = qgetenv("XDG_RUNTIME_DIR"), OldHome = qgetenv("XDG_DATA_HOME");
    const auto Reset = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", OldRuntime);
        qputenv("XDG_DATA_HOME", OldHome);
    });
    if (Runtime == "none")
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(RuntimeDir));
    qputenv("XDG_DATA_HOME", QFile::encodeName(Home.path()));

    const QString Folder = ::PrivateFolder();
    QCOMPARE(Folder, Used == "runtime" ? RuntimeDir : Used == "made" ? MadeDir : QString());
    if (Used == "made") {
        const struct stat St = StatOf(MadeDir);
        QVERIFY(S_ISDIR(St.st_mode));
        QCOMPARE(St.st_uid, ::geteuid());
        QCOMPARE(ModeOf(MadeDir), QString("700"));
    }
}

QTEST_GUILESS_MAIN(TSingleInstanceTest)
#include "tst_SingleInstance.moc"
