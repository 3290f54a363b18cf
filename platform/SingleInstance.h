#pragma once
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One running program per data folder. Two copies on one folder would each
// rewrite the files from their own memory, and the last to save would wipe
// out what the other saved.
//
// The first copy holds a lock on the folder and listens for later starts;
// a later start asks it to come to the front and ends. A lock that a copy
// left behind when it crashed does not count: it names a process that no
// longer runs, or, taken on another machine sharing the folder, it has not
// been renewed for ten minutes (a running copy renews it every minute).
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class TClaim {
        First, // this copy runs the folder
        OtherAsked, // another copy runs it and has been asked to come to the front
        OtherUnheard, // another copy runs it and cannot be reached
    };

    explicit TSingleInstance(const QString& DataFolder, QObject* Parent = nullptr);
    ~TSingleInstance() override;

    TClaim Claim();
    // After OtherAsked: whether the other copy answered within Milliseconds
    // (it has then come to the front). The answer may have arrived already.
    bool Answered(int Milliseconds);

    // Where the lock lies: beside the data files, or, where the user may not
    // create files there, in the system's temporary folder.
    QString LockFileName() const { return FLockFileName; }
    // The name the first copy listens on.
    QString ServerName() const { return FServerName; }

signals:
    // A later start on the same folder asked this copy to come to the front.
    void ActivationRequested();

private:
    void Listen();
    void OnConnection();

    QString FLockFileName;
    QString FServerName;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer* FServer = nullptr;
    QLocalSocket* FKnock = nullptr;
};
