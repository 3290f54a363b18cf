#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class QLocalServer;
class QLocalSocket;

// One running program per data folder. Two copies on one folder would each
// rewrite the files from their own memory, and the last to save would wipe
// out what the other saved; that holds for two users sharing a folder as
// much as for one user starting twice.
//
// The first copy holds the folder's lock and listens for later starts of
// its user; a later start of the same user asks it to come to the front and
// ends, one of another user is told that the program runs already.
//
// The lock is the system's lock on files in the data folder itself, which
// every user of the machine meets and which goes with the process however
// it ends: "PelkoVivozav.lock", and each data file the user may write. The
// lock file is made where the folder takes new files; its rights follow the
// data files, so that whoever may write a data file may take the lock and
// nobody else can hold it. Where the folder refuses new files, the data
// files the user may write hold it (they are written in place there and
// keep their identity). A copy on another machine sharing the folder is
// seen by the name of its machine in the lock file, which it renews every
// minute; one not renewed for ten minutes is gone.
//
// The listening socket, and the lock where nothing in the data folder can
// be locked, lie in a folder only the user can reach (PrivateFolder()),
// never under a name another user can take first.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class TClaim {
        First, // this copy runs the folder
        OtherAsked, // another copy runs it and has been asked to come to the front
        OtherUnheard, // another copy runs it and cannot be reached (another user's, or one that does not listen)
    };

    // DataFiles: the data files of the folder that a copy writes.
    explicit TSingleInstance(const QString& DataFolder, const QStringList& DataFiles = {}, QObject* Parent = nullptr);
    ~TSingleInstance() override;

    TClaim Claim();
    // After OtherAsked: whether the other copy answered within Milliseconds
    // (it has then come to the front). The answer may have arrived already.
    bool Answered(int Milliseconds);

    // The folder's lock file; after a claim where nothing in the data
    // folder could be locked, the user's own lock in his private folder.
    QString LockFileName() const { return FLockFileName; }
    // The full name of the socket the first copy listens on; empty when the
    // user has no private folder.
    QString ServerName() const { return FServerName; }

signals:
    // A later start on the same folder asked this copy to come to the front.
    void ActivationRequested();

private:
    enum class TLock { Taken, Held, Nothing };
    TLock LockFolder();
    bool LockFile(const QString& FileName, bool Create, bool& Held, int* Kept = nullptr);
    void Release();
    void Listen();
    void OnConnection();

    QString FDataFolder;
    QStringList FDataFiles;
    QString FKey;
    QString FLockFileName;
    QString FServerName;
    // Open files whose locks this copy holds; FLockFile is the lock file's
    // (-1 when the lock is held through the data files only).
    std::vector<int> FLocked;
    int FLockFile = -1;
    QLocalServer* FServer = nullptr;
    QLocalSocket* FKnock = nullptr;
};

// A folder only the user can reach, for his socket and lock: the session's
// runtime folder ($XDG_RUNTIME_DIR) where it is his own, not a link and
// closed to others; else "PelkoVivozav/Privat" in his data folder, made
// with mode 0700 and checked the same way. Empty when neither is usable.
QString PrivateFolder();
