#include "platform/SingleInstance.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <fcntl.h>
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
    // Per user as well: the listening socket and a lock in the shared
    // temporary folder are the user's own.
    const QByteArray Key = Folder.toUtf8() + '\0' + QByteArray::number(::geteuid());
    return QString::fromLatin1(QCryptographicHash::hash(Key, QCryptographicHash::Sha256).toHex().left(16));
}

bool TakenElsewhereLongAgo(const QLockFile& Lock, const QString& FileName)
{
    qint64 Pid = 0;
    QString Host, Application;
    if (!Lock.getLockInfo(&Pid, &Host, &Application) || Host.isEmpty() || Host == QSysInfo::machineHostName())
        return false;
    const QDateTime Renewed = QFileInfo(FileName).lastModified();
    return Renewed.isValid()
        && Renewed.msecsTo(QDateTime::currentDateTime()) > std::chrono::milliseconds(StaleAfter).count();
}

bool FolderTakesNewFiles(const QString& Folder)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(Folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

TSingleInstance::TSingleInstance(const QString& DataFolder, QObject* Parent)
    : QObject(Parent)
{
    const QString Key = FolderKey(DataFolder);
    FServerName = QStringLiteral("PelkoVivozav-") + Key;
    // Beside the data files the lock keeps out every user's copy; where the
    // user may not create files there (a shared folder with the files opened
    // up for him), it keeps out his own second copy.
    const QString Folder = QDir::cleanPath(QFileInfo(DataFolder).absoluteFilePath());
    FLockFileName = FolderTakesNewFiles(Folder)
        ? Folder + QStringLiteral("/PelkoVivozav.lock")
        : QDir::tempPath() + QStringLiteral("/PelkoVivozav-") + Key + QStringLiteral(".lock");
}

TSingleInstance::~TSingleInstance() = default;

TSingleInstance::TClaim TSingleInstance::Claim()
{
    FLock = std::make_unique<QLockFile>(FLockFileName);
    // A lock of this machine is stale when its process is gone, however old
    // it is: a running copy holds it for days.
    FLock->setStaleLockTime(0);
    bool Locked = FLock->tryLock(0);
    // One taken on another machine (a shared folder) cannot be checked that
    // way: it is stale when its copy has not renewed it for a while.
    if (!Locked && FLock->error() == QLockFile::LockFailedError && TakenElsewhereLongAgo(*FLock, FLockFileName)
        && FLock->removeStaleLockFile())
        Locked = FLock->tryLock(0);
    if (Locked) {
        auto* Renew = new QTimer(this);
        connect(Renew, &QTimer::timeout, this, [this] {
            QFile Lock(FLockFileName);
            if (Lock.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
                Lock.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
        });
        Renew->start(RenewEvery);
        Listen();
        return TClaim::First;
    }
    if (FLock->error() != QLockFile::LockFailedError) {
        // No lock can be made here at all: that is no sign of another copy,
        // and it must not keep the program from starting.
        Listen();
        return TClaim::First;
    }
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
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::OnConnection);
    // A socket left by a crashed copy; the lock is ours, so it is no one's.
    QLocalServer::removeServer(FServerName);
    // When nobody can listen, a later start cannot reach this copy and says
    // that the program is running already.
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
