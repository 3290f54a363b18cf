#include "platform/SingleInstance.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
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
constexpr std::chrono::minutes StaleAfter { 10 };
constexpr std::chrono::minutes RenewEvery { 1 };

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

QString PrivateFolder()
{
    const QByteArray Runtime = qgetenv("XDG_RUNTIME_DIR");
    if (Runtime.startsWith('/') && IsPrivateFolder(Runtime))
        return QDir::cleanPath(QFile::decodeName(Runtime));
    const QString Parent
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/PelkoVivozav");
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
    const QString Private = PrivateFolder();
    FServerName = Private.isEmpty() ? QString() : Private + QStringLiteral("/PelkoVivozav-") + FKey;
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
    FKnock->write(Knock);
    while (FKnock->bytesToWrite() > 0)
        if (!FKnock->waitForBytesWritten(1000))
            return TClaim::OtherUnheard;
    return TClaim::OtherAsked;
}

bool TSingleInstance::Answered(int Milliseconds)
{
    if (!FKnock)
        return false;
    while (!FKnock->canReadLine())
        if (!FKnock->waitForReadyRead(Milliseconds))
            return false;
    return FKnock->readLine() == Answer;
}

void TSingleInstance::Listen()
{
    // Without a private folder there is no place to listen that is the
    // user's alone: a later start then says the program runs already.
    if (FServerName.isEmpty())
        return;
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::OnConnection);
    // A socket left by a crashed copy; the lock is ours, so it is no one's.
    QLocalServer::removeServer(FServerName);
    FServer->listen(FServerName);
}

void TSingleInstance::OnConnection()
{
    while (QLocalSocket* Socket = FServer->nextPendingConnection()) {
        connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
        const auto Read = [this, Socket] {
            if (!Socket->canReadLine())
                return;
            if (Socket->readLine() == Knock) {
                emit ActivationRequested();
                Socket->write(Answer);
                Socket->flush();
            }
            Socket->disconnectFromServer();
        };
        connect(Socket, &QLocalSocket::readyRead, this, Read);
        Read();
    }
}
