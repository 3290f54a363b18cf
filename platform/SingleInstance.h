#pragma once
#include "platform/HandOver.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QThread;

// How the window answers one request of the command-line sender. The
// listener hands one with each request; the receiver keeps it while it
// works and answers through it when it likes. It writes nothing once the
// command has gone, or the listener with it. A request is answered once:
// a status request by Status or Busy, a send by Busy, or by Started and
// then Outcome (an Outcome without Started tells of a send that never got
// under way, such as one while logged off). A handle let go without a final
// answer closes the connection; before Started it answers Busy first.
class THandOverReply {
public:
    virtual ~THandOverReply() = default;
    // Before anything of the send is under way. False when the command has
    // gone: it no longer waits for the send and the window must not make it.
    virtual bool Started() = 0;
    virtual void Outcome(const TOutcome& Outcome) = 0;
    virtual void Status(const TStatusAnswer& Status) = 0;
    virtual void Busy(const TBusy& Busy) = 0;
    // Whether the command is still connected, as far as is known here.
    virtual bool ClientPresent() const = 0;
};
using THandOverReplyPtr = std::shared_ptr<THandOverReply>;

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
//
// The command-line sender holds the folder the same way for the short time
// of its own send, when no window runs. It takes no sends from others: its
// listener, on a thread of its own so that it answers while the command
// works, answers every knock with "vent\n" and every request with Busy. A
// window started meanwhile waits for it; one of another user, which cannot
// be reached, is still told that the program runs. While a window holds the
// folder, the command hands its send over the same socket (HandOverSend).
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class TClaim {
        First, // this copy runs the folder
        OtherAsked, // a window runs it and answered (asked to come to the front, for a window's claim)
        HeldByCommand, // the command-line sender runs it for a moment: try again shortly
        OtherUnheard, // another copy runs it and cannot be reached (another user's, or one that does not listen)
    };

    // DataFiles: the data files of the folder that a copy writes.
    explicit TSingleInstance(const QString& DataFolder, const QStringList& DataFiles = {}, QObject* Parent = nullptr);
    ~TSingleInstance() override;

    // Who claims: a window (the default) knocks, and as holder listens for
    // knocks and requests; the command asks for the status instead of
    // knocking, and as holder answers Busy. Set before Claim.
    void SetHolder(THolder Holder) { FHolder = Holder; }
    // How long a connection may take to bring its whole knock or request
    // before it is dropped. Set before Claim.
    void SetStallLimit(std::chrono::milliseconds Limit) { FStallLimit = Limit; }

    // Takes the folder, or finds who holds it. May be called again after
    // HeldByCommand (the answer of the last call counts).
    TClaim Claim();
    // Whether the other copy answered the last claim: true after OtherAsked.
    bool Answered(int Milliseconds = 0) const;

    // The folder's lock file; after a claim where nothing in the data
    // folder could be locked, the user's own lock in his private folder.
    QString LockFileName() const { return FLockFileName; }
    // The full name of the socket the first copy listens on; empty when the
    // user has no private folder.
    QString ServerName() const { return FServerName; }

signals:
    // A later start on the same folder asked this copy to come to the front.
    void ActivationRequested();
    // The command-line sender asks for the account's state, or hands over a
    // send. Nobody keeping the reply counts as Busy.
    void StatusRequested(const THandOverReplyPtr& Reply);
    void SendRequested(const TSendRequest& Request, const THandOverReplyPtr& Reply);

private:
    enum class TLock { Taken, Held, Nothing };
    TLock LockFolder();
    bool LockFile(const QString& FileName, bool Create, bool& Held, int* Kept = nullptr);
    void Release();
    void Listen();
    void OnConnection();
    TClaim Ask();

    QString FDataFolder;
    QStringList FDataFiles;
    QString FKey;
    QString FLockFileName;
    QString FServerName;
    // Open files whose locks this copy holds; FLockFile is the lock file's
    // (-1 when the lock is held through the data files only).
    std::vector<int> FLocked;
    int FLockFile = -1;
    THolder FHolder = THolder::Window;
    std::chrono::milliseconds FStallLimit { 10000 };
    QLocalServer* FServer = nullptr;
    std::unique_ptr<QThread> FBusyListener;
    QLocalSocket* FKnock = nullptr;
    bool FAnswered = false;
};

// The name of the socket on which the copy holding DataFolder listens (the
// same as its ServerName()); empty when the user has no private folder.
QString HandOverServerName(const QString& DataFolder);

// The command's side of a hand-over. It blocks, with no event loop needed.
enum class THandOverEnd {
    NotReached, // nobody listens under the name
    NotTaken, // the listener closed without a word: nothing was sent
    Busy, // the holder takes nothing now (THandOverResult::Busy says who)
    Unsupported, // the listener speaks other versions only
    Answered, // Status, or Outcome of the send
    OutcomeUnknown, // the send started, or no word came in time: it may have gone; never send it again
    BadAnswer, // the listener broke the protocol before the send started
};

struct THandOverResult {
    THandOverEnd End = THandOverEnd::NotReached;
    TStatusAnswer Status;
    TOutcome Outcome;
    TBusy Busy;
    TUnsupported Unsupported;
};

// Asks the window for its account's state.
THandOverResult AskStatus(const QString& ServerName, std::chrono::milliseconds Limit = std::chrono::seconds(10));
// Hands a send to the window and waits for its outcome. OnStarted is called
// when the window has taken it. StartLimit bounds the wait for Started (or
// a first answer), OutcomeLimit the wait for the outcome after it.
THandOverResult HandOverSend(const QString& ServerName, const TSendRequest& Request,
    const std::function<void()>& OnStarted = {}, std::chrono::milliseconds StartLimit = std::chrono::seconds(30),
    std::chrono::milliseconds OutcomeLimit = std::chrono::seconds(120));

// Where a private folder may be; System() gives this process's own.
struct TPrivateRoots {
    QByteArray RuntimeVariable; // $XDG_RUNTIME_DIR, empty when unset
    QString UserRuntimeParent; // the system's runtime folders named by user id ("/run/user")
    QString DataLocation; // the user's data location
    static TPrivateRoots System();
};

// A folder only the user can reach, for his socket and lock. First the
// system's runtime folder of his user id (/run/user/<uid>), where it is his
// own, not a link and closed to others: every process of his finds it, a
// job started by cron without the session's environment as much as the
// desktop, so both meet at one socket. Else the session's runtime folder
// ($XDG_RUNTIME_DIR), checked the same way; else "PelkoVivozav/Privat" in
// his data location, made with mode 0700 and checked the same way. Empty
// when none is usable.
QString PrivateFolder(const TPrivateRoots& Roots);
QString PrivateFolder();
