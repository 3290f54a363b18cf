// One running program per data folder: two guards on one folder stand for
// two starts of the program (a double click twice).
#include "FileRights.h"
#include "platform/SingleInstance.h"
#include "support/TestDir.h"
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <functional>
#include <mutex>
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
    void ListenerAnswers_data();
    void ListenerAnswers();
    void WindowAnswersThroughTheReply();
    void CommandGoneBeforeTheAnswer();
    void CommandHoldsTheFolder();
    void CommandAsksTheWindow();
    void AskingSide_data();
    void AskingSide();
    void HandOverToTheWindow();
};

namespace {

constexpr int Patience = 30000;

// Another copy of the program, on a thread of its own with an event loop,
// as another process would be: a claim waits for the holder's answer, which
// must come while the claiming thread blocks. Make builds the copy's
// objects on that thread; they live until it ends.
class TOtherCopy : public QThread {
public:
    using TMake = std::function<std::shared_ptr<void>()>;
    explicit TOtherCopy(TMake Make)
        : FMake(std::move(Make))
    {
        start();
        FReady.acquire();
    }
    ~TOtherCopy() override
    {
        quit();
        wait();
    }

protected:
    void run() override
    {
        const std::shared_ptr<void> Kept = FMake();
        FReady.release();
        exec();
    }

private:
    TMake FMake;
    QSemaphore FReady;
};

// A window holding a folder, on its own thread. The handlers run there.
class TWindowCopy {
public:
    using TOnStatus = std::function<void(const THandOverReplyPtr&)>;
    using TOnSend = std::function<void(const TSendRequest&, const THandOverReplyPtr&)>;
    explicit TWindowCopy(const QString& Folder, TOnStatus OnStatus = {}, TOnSend OnSend = {})
        : FOnStatus(std::move(OnStatus))
        , FOnSend(std::move(OnSend))
    {
        FThread = std::make_unique<TOtherCopy>([this, Folder] {
            auto Instance = std::make_shared<TSingleInstance>(Folder);
            FInstance = Instance.get();
            FClaim = Instance->Claim();
            QObject::connect(Instance.get(), &TSingleInstance::ActivationRequested, Instance.get(), [this] { ++FRaised; });
            QObject::connect(Instance.get(), &TSingleInstance::StatusRequested, Instance.get(),
                [this](const THandOverReplyPtr& Reply) {
                    ++FAsked;
                    if (FOnStatus)
                        FOnStatus(Reply);
                });
            QObject::connect(Instance.get(), &TSingleInstance::SendRequested, Instance.get(),
                [this](const TSendRequest& Request, const THandOverReplyPtr& Reply) {
                    ++FAsked;
                    if (FOnSend)
                        FOnSend(Request, Reply);
                });
            return Instance;
        });
    }
    TClaim Claim() const { return FClaim; }
    // Knocks that raised the window, requests of the command it heard.
    int Raised() const { return FRaised; }
    int Asked() const { return FAsked; }
    QString ServerName() const { return FInstance->ServerName(); }
    QString LockFileName() const { return FInstance->LockFileName(); }

private:
    TOnStatus FOnStatus;
    TOnSend FOnSend;
    TClaim FClaim = TClaim::OtherUnheard;
    std::atomic<int> FRaised { 0 };
    std::atomic<int> FAsked { 0 };
    TSingleInstance* FInstance = nullptr;
    std::unique_ptr<TOtherCopy> FThread; // last: it ends first
};

// The command's end of one connection, read without blocking, for a
// listener on the test's own thread.
class TRawClient {
public:
    explicit TRawClient(const QString& ServerName)
    {
        FSocket.connectToServer(ServerName);
        FSocket.waitForConnected(Patience);
    }
    bool Connected() const { return FSocket.state() == QLocalSocket::ConnectedState; }
    void Write(const QByteArray& Bytes)
    {
        FSocket.write(Bytes);
        FSocket.flush();
    }
    void Leave() { FSocket.abort(); }
    // Everything the listener writes until it closes the connection.
    QByteArray UntilClosed()
    {
        QByteArray Bytes;
        [[maybe_unused]] const bool Closed = QTest::qWaitFor(
            [&] {
                Bytes += FSocket.readAll();
                return FSocket.state() == QLocalSocket::UnconnectedState;
            },
            Patience);
        return Bytes + FSocket.readAll();
    }
    // The next frame; none when the connection closed first.
    std::optional<THandOverMessage> Next()
    {
        for (;;) {
            switch (FReader.Feed(FSocket.readAll())) {
            case TFrameReader::TResult::Frame:
                return FReader.Message();
            case TFrameReader::TResult::Malformed:
                return std::nullopt;
            case TFrameReader::TResult::NeedMore:
                break;
            }
            const bool More = QTest::qWaitFor(
                [&] { return FSocket.bytesAvailable() > 0 || FSocket.state() == QLocalSocket::UnconnectedState; },
                Patience);
            if (!More || FSocket.bytesAvailable() == 0)
                return std::nullopt;
        }
    }

private:
    QLocalSocket FSocket;
    TFrameReader FReader;
};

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
    TWindowCopy First(Dir.Path());
    QCOMPARE(First.Claim(), TClaim::First);

    // The same folder written another way is the same folder. The first
    // copy has come forward by the time the claim returns.
    TSingleInstance Second(Dir.Path() + "./");
    QCOMPARE(Second.Claim(), TClaim::OtherAsked);
    QVERIFY(Second.Answered());
    QCOMPARE(First.Raised(), 1);

    // Another folder is another program's business.
    TSingleInstance Other(OtherDir.Path());
    QCOMPARE(Other.Claim(), TClaim::First);
    QCOMPARE(First.Raised(), 1);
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

    TWindowCopy Next(Dir.Path());
    QCOMPARE(Next.Claim(), TClaim::First);
    // And it is the one a later start reaches.
    TSingleInstance Later(Dir.Path());
    QCOMPARE(Later.Claim(), TClaim::OtherAsked);
    QCOMPARE(Next.Raised(), 1);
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
    TWindowCopy First(Dir.Path());
    QCOMPARE(First.Claim(), TClaim::First);
    QVERIFY(!First.LockFileName().startsWith(Dir.Path()));
    TSingleInstance Second(Dir.Path());
    QCOMPARE(Second.Claim(), TClaim::OtherAsked);
    QCOMPARE(First.Raised(), 1);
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
    TWindowCopy First(Dir.Path());
    QCOMPARE(First.Claim(), TClaim::First);
    TSingleInstance Second(Dir.Path());
    QCOMPARE(Second.Claim(), TClaim::OtherAsked);
    QCOMPARE(First.Raised(), 1);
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
    // The system's runtime folder of the user's id serves where it is his
    // own, closed to others and no link, whether the session's variable
    // names it or not (cron leaves it unset): a window and a command meet
    // there. Else the session's runtime folder, checked the same way; else
    // a folder in his data folder is made so.
    QTest::addColumn<QString>("ById"); // what stands at <root>/<uid>
    QTest::addColumn<QString>("Runtime"); // what $XDG_RUNTIME_DIR names
    QTest::addColumn<QString>("Made"); // what stands at the made folder's place before
    QTest::addColumn<QString>("Used"); // "by id", "runtime", "made", or "" for none
    QTest::newRow("folder by id, the session's too") << "own" << "by id" << "" << "by id";
    QTest::newRow("folder by id, no session variable") << "own" << "none" << "" << "by id";
    QTest::newRow("folder by id, the session's elsewhere") << "own" << "own" << "" << "by id";
    QTest::newRow("folder by id open to others") << "open" << "own" << "" << "runtime";
    QTest::newRow("folder by id a link") << "link" << "own" << "" << "runtime";
    QTest::newRow("folder by id of another user") << "other's" << "own" << "" << "runtime";
    QTest::newRow("folder by id open, no session variable") << "open" << "none" << "" << "made";
    QTest::newRow("runtime folder") << "none" << "own" << "" << "runtime";
    QTest::newRow("runtime folder open to others") << "none" << "open" << "" << "made";
    QTest::newRow("runtime folder a link") << "none" << "link" << "" << "made";
    QTest::newRow("runtime folder of another user") << "none" << "other's" << "" << "made";
    QTest::newRow("no runtime folder") << "none" << "none" << "" << "made";
    QTest::newRow("made folder opened up by its user") << "none" << "none" << "open" << "made";
    QTest::newRow("made folder a link") << "none" << "none" << "link" << "";
    QTest::newRow("made folder of another user") << "none" << "none" << "other's" << "";
}

void TSingleInstanceTest::PrivateFolder()
{
    QFETCH(QString, ById);
    QFETCH(QString, Runtime);
    QFETCH(QString, Made);
    QFETCH(QString, Used);
    const passwd* Nobody = getpwnam("nobody");
    if ((ById == "other's" || Runtime == "other's" || Made == "other's") && (!RunningAsRoot() || !Nobody))
        QSKIP("needs another user to give a folder to");
    QTemporaryDir Root, Home;
    const QString Target = Root.path() + "/target";
    QVERIFY(QDir().mkdir(Target) && SetMode(Target, 0700));
    // A folder as the row says: its own, open to others, a link to a closed
    // folder, another user's.
    const auto Lay = [&](const QString& Path, const QString& What) {
        if (What == "none" || What.isEmpty())
            return true;
        if (What == "link")
            return QFile::link(Target, Path);
        if (!QDir().mkdir(Path) || !SetMode(Path, What == "open" ? 0755 : 0700))
            return false;
        return What != "other's" || ::chown(QFile::encodeName(Path).constData(), Nobody->pw_uid, Nobody->pw_gid) == 0;
    };
    const QString ByIdRoot = Root.path() + "/user";
    const QString ByIdDir = ByIdRoot + "/" + QString::number(::geteuid());
    QVERIFY(QDir().mkdir(ByIdRoot));
    QVERIFY(Lay(ByIdDir, ById));
    const QString RuntimeDir = Runtime == "by id" ? ByIdDir : Root.path() + "/run";
    if (Runtime != "by id")
        QVERIFY(Lay(RuntimeDir, Runtime));
    const QString MadeDir = Home.path() + "/PelkoVivozav/Privat";
    if (!Made.isEmpty()) {
        QVERIFY(QDir().mkpath(Home.path() + "/PelkoVivozav"));
        QVERIFY(Lay(MadeDir, Made));
    }
    const TPrivateRoots Roots { Runtime == "none" ? QByteArray() : QFile::encodeName(RuntimeDir), ByIdRoot, Home.path() };

    const QString Folder = ::PrivateFolder(Roots);
    QCOMPARE(Folder, Used == "by id" ? ByIdDir : Used == "runtime" ? RuntimeDir : Used == "made" ? MadeDir : QString());
    if (Used == "made") {
        const struct stat St = StatOf(MadeDir);
        QVERIFY(S_ISDIR(St.st_mode));
        QCOMPARE(St.st_uid, ::geteuid());
        QCOMPARE(ModeOf(MadeDir), QString("700"));
    }
}

void TSingleInstanceTest::ListenerAnswers_data()
{
    // Whatever connects to the holder's socket gets its answer, or is
    // dropped without one: a window raises itself on the knock and leaves
    // requests to its receivers (none here: they count as busy); the
    // command answers that the folder is taken for a moment.
    QTest::addColumn<THolder>("Holder");
    QTest::addColumn<QByteArray>("Sent");
    QTest::addColumn<QByteArray>("Answer"); // all the holder writes before it closes
    QTest::addColumn<int>("Raised");
    QTest::addColumn<int>("StallMs"); // 0: the usual limit
    const QByteArray Newer = QByteArray("PVS\x02\0\0\0\x01\x01", 9);
    const QByteArray Unsupported = EncodeHandOver(TUnsupported { 1, 1 });
    const QByteArray Status = EncodeHandOver(TStatusRequest {});
    const QByteArray Send = EncodeHandOver(TSendRequest { "Pelko", "Hej", { "12345678" }, false, "" });
    const QByteArray Oversized = QByteArray("PVS\x01\x7F\xFF\xFF\xFF");
    const QByteArray WindowBusy = EncodeHandOver(TBusy { THolder::Window, QString() });
    const QByteArray CommandBusy = EncodeHandOver(TBusy { THolder::Command, QString() });
    const auto W = THolder::Window, C = THolder::Command;
    QTest::newRow("window: knock") << W << QByteArray("vis\n") << QByteArray("ok\n") << 1 << 0;
    QTest::newRow("window: knock misspelt") << W << QByteArray("vix\n") << QByteArray() << 0 << 0;
    QTest::newRow("window: half a knock, then nothing") << W << QByteArray("vi") << QByteArray() << 0 << 50;
    QTest::newRow("window: status nobody takes") << W << Status << WindowBusy << 0 << 0;
    QTest::newRow("window: send nobody takes") << W << Send << WindowBusy << 0 << 0;
    QTest::newRow("window: newer version") << W << Newer << Unsupported << 0 << 0;
    QTest::newRow("window: foreign bytes") << W << QByteArray("GET / HTTP/1.0\r\n\r\n") << QByteArray() << 0 << 0;
    QTest::newRow("window: frame over the limit") << W << Oversized << QByteArray() << 0 << 0;
    QTest::newRow("window: an answer for a request") << W << EncodeHandOver(TStarted {}) << QByteArray() << 0 << 0;
    QTest::newRow("window: malformed request")
        << W << QByteArray("PVS\x01\0\0\0\x02\x01\x00", 10) << QByteArray() << 0 << 0;
    QTest::newRow("window: half a frame, then nothing") << W << Send.left(12) << QByteArray() << 0 << 50;
    QTest::newRow("command: knock") << C << QByteArray("vis\n") << QByteArray("vent\n") << 0 << 0;
    QTest::newRow("command: status") << C << Status << CommandBusy << 0 << 0;
    QTest::newRow("command: send") << C << Send << CommandBusy << 0 << 0;
    QTest::newRow("command: newer version") << C << Newer << Unsupported << 0 << 0;
    QTest::newRow("command: foreign bytes") << C << QByteArray("\0\0\0\0", 4) << QByteArray() << 0 << 0;
    QTest::newRow("command: half a frame, then nothing") << C << Status.left(5) << QByteArray() << 0 << 50;
}

void TSingleInstanceTest::ListenerAnswers()
{
    QFETCH(THolder, Holder);
    QFETCH(QByteArray, Sent);
    QFETCH(QByteArray, Answer);
    QFETCH(int, Raised);
    QFETCH(int, StallMs);
    TTestDir Dir;
    TSingleInstance Holding(Dir.Path());
    Holding.SetHolder(Holder);
    if (StallMs > 0)
        Holding.SetStallLimit(std::chrono::milliseconds(StallMs));
    QCOMPARE(Holding.Claim(), TClaim::First);
    QSignalSpy Raises(&Holding, &TSingleInstance::ActivationRequested);
    TRawClient Client(Holding.ServerName());
    QVERIFY(Client.Connected());
    Client.Write(Sent);
    QCOMPARE(Client.UntilClosed(), Answer);
    QCOMPARE(Raises.size(), Raised);
}

void TSingleInstanceTest::WindowAnswersThroughTheReply()
{
    // The window answers later, from its own handler, not while the
    // request is delivered.
    TTestDir Dir;
    TSingleInstance Window(Dir.Path());
    QCOMPARE(Window.Claim(), TClaim::First);
    THandOverReplyPtr Kept;
    TSendRequest Got;
    connect(&Window, &TSingleInstance::StatusRequested, this, [&](const THandOverReplyPtr& Reply) { Kept = Reply; });
    connect(&Window, &TSingleInstance::SendRequested, this,
        [&](const TSendRequest& Request, const THandOverReplyPtr& Reply) {
            Got = Request;
            Kept = Reply;
        });

    TRawClient Asking(Window.ServerName());
    Asking.Write(EncodeHandOver(TStatusRequest {}));
    QVERIFY(QTest::qWaitFor([&] { return Kept != nullptr; }, Patience));
    const TStatusAnswer Status { 2, true, "", "123,45", true, 2500, 9900, true, { "Pelko", "4512345678" } };
    // A send's answers do not answer a status request.
    QVERIFY(!Kept->Started());
    Kept->Outcome(TOutcome {});
    Kept->Status(Status);
    QVERIFY(Asking.Next() == THandOverMessage(Status));
    QCOMPARE(Asking.UntilClosed(), QByteArray());
    Kept.reset();

    const TSendRequest Send { "Pelko", "M\xF8" "de\r\nkl. 10", { "12345678", "Gruppe: Venner" }, true,
        "2026-12-15T10:00:00" };
    TRawClient Sending(Window.ServerName());
    Sending.Write(EncodeHandOver(Send));
    QVERIFY(QTest::qWaitFor([&] { return Kept != nullptr; }, Patience));
    QVERIFY(Got == Send);
    QVERIFY(Kept->ClientPresent());
    QVERIFY(Kept->Started());
    QVERIFY(Sending.Next() == THandOverMessage(TStarted {}));
    const TOutcome Outcome { TOutcomeKind::Refused, 17, "Ukendt modtager", "99,50" };
    Kept->Busy(TBusy {}); // too late once started
    Kept->Outcome(Outcome);
    QVERIFY(Sending.Next() == THandOverMessage(Outcome));
    QCOMPARE(Sending.UntilClosed(), QByteArray());
}

void TSingleInstanceTest::CommandGoneBeforeTheAnswer()
{
    // The command may give up, and the window may end, while a reply is
    // held: the handle then writes nothing and the window must not start.
    TTestDir Dir;
    auto Window = std::make_unique<TSingleInstance>(Dir.Path());
    QCOMPARE(Window->Claim(), TClaim::First);
    QList<THandOverReplyPtr> Kept;
    connect(Window.get(), &TSingleInstance::SendRequested, this,
        [&](const TSendRequest&, const THandOverReplyPtr& Reply) { Kept.append(Reply); });
    const QByteArray Send = EncodeHandOver(TSendRequest { "Pelko", "Hej", { "12345678" }, false, "" });

    TRawClient Leaving(Window->ServerName());
    Leaving.Write(Send);
    QVERIFY(QTest::qWaitFor([&] { return Kept.size() == 1; }, Patience));
    Leaving.Leave();
    QVERIFY(QTest::qWaitFor([&] { return !Kept[0]->ClientPresent(); }, Patience));
    QVERIFY(!Kept[0]->Started());
    Kept[0]->Outcome(TOutcome {});

    TRawClient Staying(Window->ServerName());
    Staying.Write(Send);
    QVERIFY(QTest::qWaitFor([&] { return Kept.size() == 2; }, Patience));
    QVERIFY(Kept[1]->Started());
    QVERIFY(Staying.Next() == THandOverMessage(TStarted {}));
    Window.reset();
    QVERIFY(!Kept[1]->ClientPresent());
    Kept[1]->Outcome(TOutcome {});
    Kept.clear();
    // The command sees the connection end with no outcome.
    QVERIFY(!Staying.Next());
}

void TSingleInstanceTest::CommandHoldsTheFolder()
{
    // While the command sends by itself, a window's start and a second
    // command are told to wait, and the folder is free again after it.
    TTestDir Dir;
    auto Command = std::make_unique<TSingleInstance>(Dir.Path());
    Command->SetHolder(THolder::Command);
    QCOMPARE(Command->Claim(), TClaim::First);
    TSingleInstance Window(Dir.Path());
    QCOMPARE(Window.Claim(), TClaim::HeldByCommand);
    QVERIFY(!Window.Answered());
    auto Second = std::make_unique<TSingleInstance>(Dir.Path());
    Second->SetHolder(THolder::Command);
    QCOMPARE(Second->Claim(), TClaim::HeldByCommand);
    // The command's own thread is busy sending; its listener answers all
    // the same (this thread does not run an event loop meanwhile).
    const THandOverResult Asked = AskStatus(Command->ServerName());
    QCOMPARE(Asked.End, THandOverEnd::Busy);
    QCOMPARE(Asked.Busy.Holder, THolder::Command);

    // Each claims again, as the window's start and the command do while
    // they wait.
    Command.reset();
    QCOMPARE(Second->Claim(), TClaim::First);
    QCOMPARE(Window.Claim(), TClaim::HeldByCommand);
    Second.reset();
    QCOMPARE(Window.Claim(), TClaim::First);
}

void TSingleInstanceTest::CommandAsksTheWindow()
{
    // The command's claim asks for the status and does not raise the window.
    TTestDir Dir;
    TWindowCopy Window(Dir.Path());
    QCOMPARE(Window.Claim(), TClaim::First);
    TSingleInstance Command(Dir.Path());
    Command.SetHolder(THolder::Command);
    QCOMPARE(Command.Claim(), TClaim::OtherAsked);
    QCOMPARE(Window.Raised(), 0);
    QCOMPARE(Window.Asked(), 1);
    QCOMPARE(Command.ServerName(), HandOverServerName(Dir.Path()));
}

namespace {

// A listener on its own thread that reads one request and answers with
// Script, then closes (or keeps the connection open and silent).
struct TScriptedListener {
    TScriptedListener(const QString& Name, const QByteArray& Script, bool Close)
        : Thread([=, this] {
            auto Server = std::make_shared<QLocalServer>();
            QObject::connect(Server.get(), &QLocalServer::newConnection, Server.get(), [=, this, S = Server.get()] {
                QLocalSocket* Socket = S->nextPendingConnection();
                auto Reader = std::make_shared<TFrameReader>();
                QObject::connect(Socket, &QLocalSocket::readyRead, Socket, [=, this] {
                    if (Reader->Feed(Socket->readAll()) != TFrameReader::TResult::Frame)
                        return;
                    {
                        const std::lock_guard<std::mutex> Lock(Guard);
                        FRequest = Reader->Message();
                    }
                    Socket->write(Script);
                    if (Close)
                        Socket->disconnectFromServer();
                    else
                        Socket->flush();
                });
            });
            QLocalServer::removeServer(Name);
            Server->listen(Name);
            return Server;
        })
    {
    }
    THandOverMessage Request() const
    {
        const std::lock_guard<std::mutex> Lock(Guard);
        return FRequest;
    }
    mutable std::mutex Guard;
    THandOverMessage FRequest;
    TOtherCopy Thread; // last: it ends first
};

} // namespace

void TSingleInstanceTest::AskingSide_data()
{
    // What the command makes of each answer: only a connection closed
    // before Started leaves the send certainly unsent.
    QTest::addColumn<bool>("Send");
    QTest::addColumn<QByteArray>("Script");
    QTest::addColumn<bool>("Close");
    QTest::addColumn<THandOverEnd>("End");
    QTest::addColumn<bool>("Started");
    const QByteArray Status = EncodeHandOver(TStatusAnswer { 1, false, "", "", false, 0, 0, false, { "Pelko" } });
    const QByteArray Busy = EncodeHandOver(TBusy { THolder::Window, QString::fromUtf8("Vinduet sender allerede") });
    const QByteArray Unsupported = EncodeHandOver(TUnsupported { 2, 3 });
    const QByteArray Started = EncodeHandOver(TStarted {});
    const QByteArray Outcome = EncodeHandOver(TOutcome { TOutcomeKind::NoAnswer, 0, "", "" });
    using E = THandOverEnd;
    QTest::newRow("status: answered") << false << Status << true << E::Answered << false;
    QTest::newRow("status: busy") << false << Busy << true << E::Busy << false;
    QTest::newRow("status: other versions") << false << Unsupported << true << E::Unsupported << false;
    QTest::newRow("status: closed without a word") << false << QByteArray() << true << E::NotTaken << false;
    QTest::newRow("status: an outcome") << false << Outcome << true << E::BadAnswer << false;
    QTest::newRow("status: junk") << false << QByteArray("ok\n") << true << E::BadAnswer << false;
    QTest::newRow("send: started, outcome") << true << Started + Outcome << true << E::Answered << true;
    QTest::newRow("send: outcome without start") << true << Outcome << true << E::Answered << false;
    QTest::newRow("send: busy") << true << Busy << true << E::Busy << false;
    QTest::newRow("send: other versions") << true << Unsupported << true << E::Unsupported << false;
    QTest::newRow("send: closed without a word") << true << QByteArray() << true << E::NotTaken << false;
    QTest::newRow("send: a status answer") << true << Status << true << E::BadAnswer << false;
    QTest::newRow("send: started, then closed") << true << Started << true << E::OutcomeUnknown << true;
    QTest::newRow("send: started, then junk") << true << Started + "junk" << true << E::OutcomeUnknown << true;
    QTest::newRow("send: started, then silence") << true << Started << false << E::OutcomeUnknown << true;
    QTest::newRow("send: silence") << true << QByteArray() << false << E::OutcomeUnknown << false;
}

void TSingleInstanceTest::AskingSide()
{
    QFETCH(bool, Send);
    QFETCH(QByteArray, Script);
    QFETCH(bool, Close);
    QFETCH(THandOverEnd, End);
    QFETCH(bool, Started);
    TTestDir Dir;
    const QString Name = Dir.File("listener");
    TScriptedListener Listener(Name, Script, Close);
    const TSendRequest Request { "Pelko", "Hej", { "12345678" }, false, "" };
    bool SawStart = false;
    // The limits matter only to the silent rows, which wait them out.
    const THandOverResult Result = Send
        ? HandOverSend(Name, Request, [&] { SawStart = true; }, std::chrono::milliseconds(200),
            std::chrono::milliseconds(200))
        : AskStatus(Name);
    QCOMPARE(Result.End, End);
    QCOMPARE(SawStart, Started);
    if (End == THandOverEnd::Busy)
        QCOMPARE(Result.Busy.Reason, QString::fromUtf8("Vinduet sender allerede"));
    if (End == THandOverEnd::Unsupported)
        QCOMPARE(Result.Unsupported.Highest, 3);
    if (End == THandOverEnd::Answered && !Send)
        QCOMPARE(Result.Status.SenderNumbers, QList<QByteArray> { "Pelko" });
    if (End == THandOverEnd::Answered && Send)
        QCOMPARE(Result.Outcome.Kind, TOutcomeKind::NoAnswer);
    if (!Script.isEmpty() || Close)
        QVERIFY(Listener.Request() == (Send ? THandOverMessage(Request) : THandOverMessage(TStatusRequest {})));

    // Nobody there.
    QCOMPARE(AskStatus(Dir.File("nobody")).End, THandOverEnd::NotReached);
    QCOMPARE(HandOverSend(QString(), Request).End, THandOverEnd::NotReached);
}

void TSingleInstanceTest::HandOverToTheWindow()
{
    // The whole way: the command's calls against a window whose handlers
    // answer through the reply.
    TTestDir Dir;
    const TStatusAnswer Status { 2, true, "", "123,45", true, 2500, 9900, true, { "Pelko" } };
    const TOutcome Outcome { TOutcomeKind::Accepted, 0, "", "98,75" };
    std::atomic<bool> SendSeen { false };
    TSendRequest Got;
    TWindowCopy Window(
        Dir.Path(), [&](const THandOverReplyPtr& Reply) { Reply->Status(Status); },
        [&](const TSendRequest& Request, const THandOverReplyPtr& Reply) {
            Got = Request;
            SendSeen = true;
            if (Reply->Started())
                Reply->Outcome(Outcome);
        });
    QCOMPARE(Window.Claim(), TClaim::First);
    const QString Name = HandOverServerName(Dir.Path());
    QCOMPARE(Name, Window.ServerName());

    const THandOverResult Asked = AskStatus(Name);
    QCOMPARE(Asked.End, THandOverEnd::Answered);
    QVERIFY(Asked.Status == Status);

    const TSendRequest Request { "Pelko", "Hej\r\nigen", { "12345678", "Gruppe: Alle" }, false, "" };
    int Starts = 0;
    const THandOverResult Sent = HandOverSend(Name, Request, [&] { ++Starts; });
    QCOMPARE(Sent.End, THandOverEnd::Answered);
    QVERIFY(Sent.Outcome == Outcome);
    QCOMPARE(Starts, 1);
    QVERIFY(SendSeen);
    QVERIFY(Got == Request);
    QCOMPARE(Window.Raised(), 0);
}

QTEST_GUILESS_MAIN(TSingleInstanceTest)
#include "tst_SingleInstance.moc"
