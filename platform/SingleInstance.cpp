#include "platform/SingleInstance.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSemaphore>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray Knock = "vis\n";
const QByteArray Answer = "ok\n";
// The answer of a holder that takes nothing now: the command-line sender.
const QByteArray WaitAnswer = "vent\n";
constexpr std::chrono::minutes StaleAfter { 10 };
constexpr std::chrono::minutes RenewEvery { 1 };
// How long a claim waits for the holder's answer.
constexpr std::chrono::seconds AnswerLimit { 10 };

// The folder as one name, whichever way it was written.
QString FolderKey(const QString& DataFolder)
{
    const QFileInfo Info(DataFolder);
    QString Folder = Info.canonicalFilePath();
    if (Folder.isEmpty())
        Folder = QDir::cleanPath(Info.absoluteFilePath());
    return QString::fromLatin1(QCryptographicHash::hash(Folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

bool FolderTakesNewFiles(const QString& Folder)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(Folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// A write lock on the whole file, owned by the open file itself: it conflicts
// with every other open of the file, in this process too, is not dropped when
// some other descriptor of the file is closed, and goes when the process
// ends. Being a write lock, it can be taken only through a file opened for
// writing, so a user who may merely read the file cannot hold it.
bool TryWriteLock(int Fd, bool& Held)
{
    struct flock Lock { };
    Lock.l_type = F_WRLCK;
    Lock.l_whence = SEEK_SET;
    Lock.l_start = 0;
    Lock.l_len = 0;
    if (::fcntl(Fd, F_OFD_SETLK, &Lock) == 0)
        return true;
    Held = errno == EAGAIN || errno == EACCES;
    return false;
}

// A folder only its user can reach: his own, no link, closed to everyone else.
bool IsPrivateFolder(const QByteArray& Path)
{
    struct stat St { };
    return ::lstat(Path.constData(), &St) == 0 && S_ISDIR(St.st_mode) && St.st_uid == ::geteuid()
        && (St.st_mode & 077) == 0;
}

} // namespace

TPrivateRoots TPrivateRoots::System()
{
    return { qgetenv("XDG_RUNTIME_DIR"), QStringLiteral("/run/user"),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) };
}

QString PrivateFolder() { return PrivateFolder(TPrivateRoots::System()); }

QString PrivateFolder(const TPrivateRoots& Roots)
{
    if (Roots.UserRuntimeParent.startsWith(u'/')) {
        const QString Own = QDir::cleanPath(Roots.UserRuntimeParent + u'/' + QString::number(::geteuid()));
        if (IsPrivateFolder(QFile::encodeName(Own)))
            return Own;
    }
    const QByteArray Runtime = Roots.RuntimeVariable;
    if (Runtime.startsWith('/') && IsPrivateFolder(Runtime))
        return QDir::cleanPath(QFile::decodeName(Runtime));
    if (Roots.DataLocation.isEmpty())
        return QString();
    const QString Parent = Roots.DataLocation + QStringLiteral("/PelkoVivozav");
    if (!QDir().mkpath(Parent))
        return QString();
    const QByteArray Folder = QFile::encodeName(QDir::cleanPath(Parent + QStringLiteral("/Privat")));
    // Made closed; one that is there already counts only when it is the
    // user's own folder and no link. A mode the user opened up himself is
    // closed again: the folder is nobody else's business.
    if (::mkdir(Folder.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat St { };
    if (::lstat(Folder.constData(), &St) != 0 || !S_ISDIR(St.st_mode) || St.st_uid != ::geteuid())
        return QString();
    if ((St.st_mode & 077) != 0 && ::chmod(Folder.constData(), 0700) != 0)
        return QString();
    return IsPrivateFolder(Folder) ? QFile::decodeName(Folder) : QString();
}

QString HandOverServerName(const QString& DataFolder)
{
    const QString Private = PrivateFolder();
    return Private.isEmpty() ? QString() : Private + QStringLiteral("/PelkoVivozav-") + FolderKey(DataFolder);
}

namespace {

// ---- The listener's side ------------------------------------------------

// Writes a frame to the command while it is connected; after the final
// answer the connection closes once the bytes are out.
class TSocketReply : public THandOverReply {
public:
    TSocketReply(QLocalSocket* Socket, bool Send)
        : FSocket(Socket)
        , FSend(Send)
    {
    }
    ~TSocketReply() override
    {
        if (FFinished)
            return;
        if (FStarted)
            Close();
        else
            Final(TBusy { THolder::Window, QString() });
    }
    bool Started() override
    {
        if (!FSend || FStarted || FFinished)
            return false;
        if (!ClientPresent()) {
            FFinished = true;
            return false;
        }
        FStarted = true;
        FSocket->write(EncodeHandOver(TStarted {}));
        FSocket->flush();
        return true;
    }
    void Outcome(const TOutcome& Outcome) override
    {
        if (FSend)
            Final(Outcome);
    }
    void Status(const TStatusAnswer& Status) override
    {
        if (!FSend)
            Final(Status);
    }
    void Busy(const TBusy& Busy) override
    {
        if (!FStarted)
            Final(Busy);
    }
    bool ClientPresent() const override { return FSocket && FSocket->state() == QLocalSocket::ConnectedState; }

private:
    void Final(const THandOverMessage& Message)
    {
        if (FFinished)
            return;
        FFinished = true;
        if (!ClientPresent())
            return;
        FSocket->write(EncodeHandOver(Message));
        Close();
    }
    void Close()
    {
        if (FSocket)
            FSocket->disconnectFromServer();
    }

    QPointer<QLocalSocket> FSocket;
    bool FSend;
    bool FStarted = false;
    bool FFinished = false;
};

// One connection to the listener: a knock line or one request frame, then
// the answer. It keeps no more than one frame's bytes, and a connection
// that brings anything else, or does not bring it in time, is dropped.
// Owner: the window's instance, whose signals carry requests; none for the
// command, which answers Busy itself.
class TConnection : public QObject {
public:
    TConnection(QLocalSocket* Socket, TSingleInstance* Owner, std::chrono::milliseconds StallLimit, QObject* Parent)
        : QObject(Parent)
        , FSocket(Socket)
        , FOwner(Owner)
    {
        Socket->setParent(this);
        connect(Socket, &QLocalSocket::disconnected, this, &QObject::deleteLater);
        connect(Socket, &QLocalSocket::readyRead, this, &TConnection::Read);
        FStall.setSingleShot(true);
        connect(&FStall, &QTimer::timeout, this, &TConnection::Drop);
        FStall.start(StallLimit);
        Read();
    }

private:
    enum class TMode { Unknown, Knock, Frame, Done };

    void Read()
    {
        while (FSocket->bytesAvailable() > 0) {
            if (FMode == TMode::Done)
                return Drop(); // nothing more belongs on the connection
            if (FMode == TMode::Unknown) {
                char First = 0;
                FSocket->peek(&First, 1);
                FMode = First == Knock[0] ? TMode::Knock : TMode::Frame;
            }
            if (FMode == TMode::Knock) {
                FLine += FSocket->read(Knock.size() - FLine.size());
                if (!Knock.startsWith(FLine))
                    return Drop();
                if (FLine.size() == Knock.size())
                    Knocked();
                continue;
            }
            const QByteArray Chunk = FSocket->read(HandOverHeaderSize + MaxHandOverPayload);
            switch (FReader.Feed(Chunk)) {
            case TFrameReader::TResult::NeedMore:
                break;
            case TFrameReader::TResult::Malformed:
                if (FReader.Fault() == TFrameReader::TFault::UnknownVersion)
                    return Answer(EncodeHandOver(TUnsupported {}));
                return Drop();
            case TFrameReader::TResult::Frame:
                if (FReader.Pending() > 0)
                    return Drop();
                Requested(FReader.Message());
                break;
            }
        }
    }

    void Knocked()
    {
        FMode = TMode::Done;
        FStall.stop();
        if (!FOwner)
            return Answer(WaitAnswer);
        emit FOwner->ActivationRequested();
        Answer(::Answer);
    }

    void Requested(const THandOverMessage& Message)
    {
        FMode = TMode::Done;
        FStall.stop();
        const auto* Send = std::get_if<TSendRequest>(&Message);
        if (!Send && !std::holds_alternative<TStatusRequest>(Message))
            return Drop(); // an answer sent as a request
        if (!FOwner)
            return Answer(EncodeHandOver(TBusy { THolder::Command, QString() }));
        const auto Reply = std::make_shared<TSocketReply>(FSocket, Send != nullptr);
        if (Send)
            emit FOwner->SendRequested(*Send, Reply);
        else
            emit FOwner->StatusRequested(Reply);
    }

    void Answer(const QByteArray& Bytes)
    {
        FMode = TMode::Done;
        FStall.stop();
        FSocket->write(Bytes);
        FSocket->disconnectFromServer();
    }

    void Drop()
    {
        FMode = TMode::Done;
        FStall.stop();
        FSocket->abort();
        deleteLater();
    }

    QLocalSocket* FSocket;
    TSingleInstance* FOwner;
    QTimer FStall;
    TMode FMode = TMode::Unknown;
    QByteArray FLine;
    TFrameReader FReader;
};

// Takes every pending connection of Server.
void Accept(QLocalServer* Server, TSingleInstance* Owner, std::chrono::milliseconds StallLimit)
{
    while (QLocalSocket* Socket = Server->nextPendingConnection())
        new TConnection(Socket, Owner, StallLimit, Server);
}

// The command's listener: on a thread of its own, so that it answers while
// the command sends (which blocks the command's own thread).
class TBusyListener : public QThread {
public:
    TBusyListener(const QString& ServerName, std::chrono::milliseconds StallLimit)
        : FServerName(ServerName)
        , FStallLimit(StallLimit)
    {
    }
    ~TBusyListener() override
    {
        quit();
        wait();
    }
    // Starts the thread and returns once it listens (or could not).
    void Begin()
    {
        start();
        FListening.acquire();
    }

protected:
    void run() override
    {
        {
            QLocalServer Server;
            Server.setSocketOptions(QLocalServer::UserAccessOption);
            connect(&Server, &QLocalServer::newConnection, &Server,
                [this, &Server] { Accept(&Server, nullptr, FStallLimit); });
            QLocalServer::removeServer(FServerName);
            Server.listen(FServerName);
            FListening.release();
            exec();
        }
    }

private:
    const QString FServerName;
    const std::chrono::milliseconds FStallLimit;
    QSemaphore FListening;
};

// ---- The asking side ----------------------------------------------------

std::chrono::milliseconds Left(const QDeadlineTimer& Deadline)
{
    return std::chrono::milliseconds(qMax<qint64>(Deadline.remainingTime(), 0));
}

bool Connect(QLocalSocket& Socket, const QString& ServerName)
{
    if (ServerName.isEmpty())
        return false;
    Socket.connectToServer(ServerName);
    return Socket.waitForConnected(10000);
}

bool WriteAll(QLocalSocket& Socket, const QByteArray& Bytes, const QDeadlineTimer& Deadline)
{
    Socket.write(Bytes);
    while (Socket.bytesToWrite() > 0)
        if (Deadline.hasExpired() || !Socket.waitForBytesWritten(int(Left(Deadline).count())))
            return false;
    return true;
}

enum class TRead { Frame, Closed, TimedOut, Malformed };

// The next frame from Socket, waiting until Deadline.
TRead ReadFrame(QLocalSocket& Socket, TFrameReader& Reader, const QDeadlineTimer& Deadline)
{
    QByteArray Chunk;
    for (;;) {
        switch (Reader.Feed(Chunk)) {
        case TFrameReader::TResult::Frame:
            return TRead::Frame;
        case TFrameReader::TResult::Malformed:
            return TRead::Malformed;
        case TFrameReader::TResult::NeedMore:
            break;
        }
        if (Socket.bytesAvailable() > 0) {
            Chunk = Socket.read(HandOverHeaderSize + MaxHandOverPayload);
            continue;
        }
        Chunk.clear();
        if (Socket.state() != QLocalSocket::ConnectedState)
            return TRead::Closed;
        if (Deadline.hasExpired())
            return TRead::TimedOut;
        Socket.waitForReadyRead(int(qMax<qint64>(Left(Deadline).count(), 1)));
    }
}

// The answer line to a knock, waiting until Deadline; empty for none.
QByteArray ReadLine(QLocalSocket& Socket, const QDeadlineTimer& Deadline)
{
    while (!Socket.canReadLine()) {
        if (Socket.bytesAvailable() > 16 || Deadline.hasExpired())
            return QByteArray();
        if (!Socket.waitForReadyRead(int(qMax<qint64>(Left(Deadline).count(), 1)))
            && Socket.state() != QLocalSocket::ConnectedState && !Socket.canReadLine())
            return QByteArray();
    }
    return Socket.readLine();
}

// What an answer that ends the exchange before a send started means.
THandOverResult Ended(TRead Read, const TFrameReader& Reader)
{
    THandOverResult Result;
    switch (Read) {
    case TRead::Closed:
    case TRead::TimedOut:
        Result.End = THandOverEnd::NotTaken;
        return Result;
    case TRead::Malformed:
        Result.End = THandOverEnd::BadAnswer;
        return Result;
    case TRead::Frame:
        break;
    }
    const THandOverMessage& Message = Reader.Message();
    if (const auto* Busy = std::get_if<TBusy>(&Message)) {
        Result.End = THandOverEnd::Busy;
        Result.Busy = *Busy;
    } else if (const auto* Unsupported = std::get_if<TUnsupported>(&Message)) {
        Result.End = THandOverEnd::Unsupported;
        Result.Unsupported = *Unsupported;
    } else if (const auto* Status = std::get_if<TStatusAnswer>(&Message)) {
        Result.End = THandOverEnd::Answered;
        Result.Status = *Status;
    } else if (const auto* Outcome = std::get_if<TOutcome>(&Message)) {
        Result.End = THandOverEnd::Answered;
        Result.Outcome = *Outcome;
    } else {
        Result.End = THandOverEnd::BadAnswer;
    }
    return Result;
}

} // namespace

THandOverResult AskStatus(const QString& ServerName, std::chrono::milliseconds Limit)
{
    QLocalSocket Socket;
    if (!Connect(Socket, ServerName))
        return {};
    const QDeadlineTimer Deadline(Limit);
    if (!WriteAll(Socket, EncodeHandOver(TStatusRequest {}), Deadline))
        return { THandOverEnd::NotTaken, {}, {}, {}, {} };
    TFrameReader Reader;
    THandOverResult Result = Ended(ReadFrame(Socket, Reader, Deadline), Reader);
    // An outcome is no answer to a status request.
    if (Result.End == THandOverEnd::Answered && !std::holds_alternative<TStatusAnswer>(Reader.Message()))
        Result.End = THandOverEnd::BadAnswer;
    return Result;
}

THandOverResult HandOverSend(const QString& ServerName, const TSendRequest& Request,
    const std::function<void()>& OnStarted, std::chrono::milliseconds StartLimit,
    std::chrono::milliseconds OutcomeLimit)
{
    QLocalSocket Socket;
    if (!Connect(Socket, ServerName))
        return {};
    const QDeadlineTimer StartDeadline(StartLimit);
    if (!WriteAll(Socket, EncodeHandOver(Request), StartDeadline))
        return { THandOverEnd::NotTaken, {}, {}, {}, {} };
    TFrameReader Reader;
    const TRead First = ReadFrame(Socket, Reader, StartDeadline);
    THandOverResult Result;
    if (First == TRead::TimedOut) {
        // The window may take it yet: the send is not known not to go.
        Result.End = THandOverEnd::OutcomeUnknown;
        return Result;
    }
    if (First != TRead::Frame || !std::holds_alternative<TStarted>(Reader.Message())) {
        Result = Ended(First, Reader);
        if (Result.End == THandOverEnd::Answered && !std::holds_alternative<TOutcome>(Reader.Message()))
            Result.End = THandOverEnd::BadAnswer;
        return Result;
    }
    if (OnStarted)
        OnStarted();
    const TRead Second = ReadFrame(Socket, Reader, QDeadlineTimer(OutcomeLimit));
    if (Second == TRead::Frame) {
        if (const auto* Outcome = std::get_if<TOutcome>(&Reader.Message())) {
            Result.End = THandOverEnd::Answered;
            Result.Outcome = *Outcome;
            return Result;
        }
    }
    Result.End = THandOverEnd::OutcomeUnknown;
    return Result;
}

TSingleInstance::TSingleInstance(const QString& DataFolder, const QStringList& DataFiles, QObject* Parent)
    : QObject(Parent)
    , FDataFolder(QDir::cleanPath(QFileInfo(DataFolder).absoluteFilePath()))
    , FDataFiles(DataFiles)
    , FKey(FolderKey(DataFolder))
{
    FLockFileName = FDataFolder + QStringLiteral("/PelkoVivozav.lock");
}

TSingleInstance::~TSingleInstance()
{
    // No answer of "wait" after the folder is free again.
    FBusyListener.reset();
    // A copy that ended in order leaves the lock file empty, so that no
    // other machine takes its name in it for a running copy.
    if (FLockFile >= 0) {
        [[maybe_unused]] const int R = ::ftruncate(FLockFile, 0);
    }
    Release();
}

void TSingleInstance::Release()
{
    for (const int Fd : FLocked)
        ::close(Fd);
    FLocked.clear();
    FLockFile = -1;
}

// Opens FileName for writing (creating it owner-only when Create) and locks
// it. True when locked; Held when another open of the file holds the lock.
// A file that cannot be opened for writing, or is no regular file, is
// passed over: the user cannot write it, so it needs no keeping out.
bool TSingleInstance::LockFile(const QString& FileName, bool Create, bool& Held, int* Kept)
{
    const QByteArray Name = QFile::encodeName(FileName);
    // The lock file is never followed through a link: a link of that name
    // is no lock file of the program's.
    const int Flags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (Kept ? O_NOFOLLOW : 0);
    int Fd = ::open(Name.constData(), Flags);
    if (Fd < 0 && errno == ENOENT && Create) {
        Fd = ::open(Name.constData(), Flags | O_CREAT | O_EXCL, 0600);
        if (Fd < 0 && errno == EEXIST)
            Fd = ::open(Name.constData(), Flags);
    }
    if (Fd < 0)
        return false;
    struct stat St { };
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        ::close(Fd);
        return false;
    }
    // A file reached under two names (a link between data files) is locked
    // once; a second lock of it would only meet the first.
    for (const int Other : FLocked) {
        struct stat Locked { };
        if (::fstat(Other, &Locked) == 0 && Locked.st_dev == St.st_dev && Locked.st_ino == St.st_ino) {
            ::close(Fd);
            return false;
        }
    }
    if (!TryWriteLock(Fd, Held)) {
        ::close(Fd);
        return false;
    }
    // Earlier builds took the other kind of lock of the system on the lock
    // file; a copy of one may still run.
    if (Kept && ::flock(Fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        Held = true;
        ::close(Fd);
        return false;
    }
    FLocked.push_back(Fd);
    if (Kept)
        *Kept = Fd;
    return true;
}

TSingleInstance::TLock TSingleInstance::LockFolder()
{
    bool Held = false;
    LockFile(FLockFileName, FolderTakesNewFiles(FDataFolder), Held, &FLockFile);
    // The data files too: a user who cannot open the lock file holds the
    // folder through them, and a copy that holds the lock file must meet him.
    for (const QString& File : FDataFiles) {
        if (Held)
            break;
        LockFile(File, false, Held);
    }
    // A copy on another machine sharing the folder: this machine's lock does
    // not reach it, but its name in the lock file, renewed every minute, does.
    if (!Held && FLockFile >= 0) {
        QByteArray Info(4096, '\0');
        const ssize_t Read = ::pread(FLockFile, Info.data(), Info.size(), 0);
        Info.truncate(qMax<ssize_t>(Read, 0));
        const QList<QByteArray> Lines = Info.split('\n');
        const QString Host = Lines.size() > 2 ? QString::fromUtf8(Lines[2]) : QString();
        struct stat St { };
        if (!Host.isEmpty() && Host != QSysInfo::machineHostName() && ::fstat(FLockFile, &St) == 0) {
            const QDateTime Renewed = QDateTime::fromSecsSinceEpoch(St.st_mtim.tv_sec);
            Held = Renewed.msecsTo(QDateTime::currentDateTime()) <= std::chrono::milliseconds(StaleAfter).count();
        }
    }
    if (Held) {
        Release();
        return TLock::Held;
    }
    if (FLocked.empty()) {
        // Nothing in the data folder can be locked (the folder refuses new
        // files and no file there is the user's to write): he cannot change
        // anything there, and his own lock keeps out his second copy.
        const QString Private = PrivateFolder();
        if (Private.isEmpty())
            return TLock::Nothing;
        FLockFileName = Private + QStringLiteral("/PelkoVivozav-") + FKey + QStringLiteral(".lock");
        int Own = -1;
        LockFile(FLockFileName, true, Held, &Own);
        if (Held) {
            Release();
            return TLock::Held;
        }
        return FLocked.empty() ? TLock::Nothing : TLock::Taken;
    }
    if (FLockFile >= 0) {
        // Whoever may write a data file may take the lock, and nobody else:
        // the lock file is opened to the group, or to all, where a data file
        // is writable for them.
        mode_t Wanted = 0600;
        for (const QString& File : FDataFiles) {
            struct stat St { };
            if (::stat(QFile::encodeName(File).constData(), &St) != 0 || !S_ISREG(St.st_mode))
                continue;
            if (St.st_mode & S_IWGRP)
                Wanted |= S_IRGRP | S_IWGRP;
            if (St.st_mode & S_IWOTH)
                Wanted |= S_IROTH | S_IWOTH;
        }
        struct stat St { };
        if (::fstat(FLockFile, &St) == 0 && St.st_uid == ::geteuid() && (St.st_mode & 07777) != Wanted) {
            [[maybe_unused]] const int R = ::fchmod(FLockFile, Wanted);
        }
        // The name of this machine for copies on others.
        const QByteArray Info = QByteArray::number(qint64(::getpid())) + "\nPelkoVivozav\n"
            + QSysInfo::machineHostName().toUtf8() + "\n";
        if (::ftruncate(FLockFile, 0) == 0) {
            [[maybe_unused]] const ssize_t N = ::pwrite(FLockFile, Info.constData(), Info.size(), 0);
        }
    }
    return TLock::Taken;
}

TSingleInstance::TClaim TSingleInstance::Claim()
{
    delete FKnock;
    FKnock = nullptr;
    FAnswered = false;
    FLockFileName = FDataFolder + QStringLiteral("/PelkoVivozav.lock");
    FServerName = HandOverServerName(FDataFolder);
    switch (LockFolder()) {
    case TLock::Taken:
        if (FLockFile >= 0) {
            auto* Renew = new QTimer(this);
            connect(Renew, &QTimer::timeout, this, [this] {
                if (FLockFile >= 0) {
                    [[maybe_unused]] const int R = ::futimens(FLockFile, nullptr);
                }
            });
            Renew->start(RenewEvery);
        }
        Listen();
        return TClaim::First;
    case TLock::Nothing:
        // No lock can be made at all: that is no sign of another copy, and
        // it must not keep the program from starting.
        Listen();
        return TClaim::First;
    case TLock::Held:
        break;
    }
    return Ask();
}

// Asks the copy that holds the folder: a window's start knocks, the
// command asks for the status; a window answers either, the command says
// that it holds the folder for a moment.
TSingleInstance::TClaim TSingleInstance::Ask()
{
    if (FServerName.isEmpty())
        return TClaim::OtherUnheard;
    FKnock = new QLocalSocket(this);
    // The other copy listens a moment after it takes the lock.
    for (int Attempt = 0; Attempt < 20; ++Attempt) {
        FKnock->connectToServer(FServerName);
        if (FKnock->waitForConnected(1000))
            break;
        FKnock->abort();
        QThread::msleep(50);
    }
    if (FKnock->state() != QLocalSocket::ConnectedState)
        return TClaim::OtherUnheard;
    const QDeadlineTimer Deadline(AnswerLimit);
    if (FHolder == THolder::Command) {
        if (!WriteAll(*FKnock, EncodeHandOver(TStatusRequest {}), Deadline))
            return TClaim::OtherUnheard;
        TFrameReader Reader;
        if (ReadFrame(*FKnock, Reader, Deadline) != TRead::Frame)
            return TClaim::OtherUnheard;
        const auto* Busy = std::get_if<TBusy>(&Reader.Message());
        if (Busy && Busy->Holder == THolder::Command)
            return TClaim::HeldByCommand;
        FAnswered = true;
        return TClaim::OtherAsked;
    }
    if (!WriteAll(*FKnock, Knock, Deadline))
        return TClaim::OtherUnheard;
    const QByteArray Line = ReadLine(*FKnock, Deadline);
    if (Line == WaitAnswer)
        return TClaim::HeldByCommand;
    FAnswered = Line == Answer;
    return FAnswered ? TClaim::OtherAsked : TClaim::OtherUnheard;
}

bool TSingleInstance::Answered(int) const { return FAnswered; }

void TSingleInstance::Listen()
{
    // Without a private folder there is no place to listen that is the
    // user's alone: a later start then says the program runs already.
    if (FServerName.isEmpty())
        return;
    if (FHolder == THolder::Command) {
        FBusyListener = std::make_unique<TBusyListener>(FServerName, FStallLimit);
        static_cast<TBusyListener*>(FBusyListener.get())->Begin();
        return;
    }
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::OnConnection);
    // A socket left by a crashed copy; the lock is ours, so it is no one's.
    QLocalServer::removeServer(FServerName);
    FServer->listen(FServerName);
}

void TSingleInstance::OnConnection() { Accept(FServer, this, FStallLimit); }
