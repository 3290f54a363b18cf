#pragma once
// Fixtures for tests of file rights: an ordinary user's rights, a umask, a mode,
// and the folder where an in-place write keeps old content.
#include "platform/TextFile.h"
#include "support/TestDir.h"
#include <QDir>
#include <QFile>
#include <QString>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Gives the rest of a scope the file rights of an ordinary user. Tests run as
// root, where permissions stop no write: there the effective user and group
// become "nobody" until the scope ends (the saved user id keeps the way back).
// A test that already runs as an ordinary user keeps its own rights.
class TOrdinaryUser {
public:
    TOrdinaryUser()
    {
        if (geteuid() != 0) {
            FActive = true;
            return;
        }
        const passwd* Nobody = getpwnam("nobody");
        if (!Nobody || Nobody->pw_uid == 0)
            return;
        if (setegid(Nobody->pw_gid) != 0)
            return;
        FSwitched = true;
        FActive = seteuid(Nobody->pw_uid) == 0;
    }
    ~TOrdinaryUser()
    {
        if (!FSwitched)
            return;
        [[maybe_unused]] const int U = seteuid(0);
        [[maybe_unused]] const int G = setegid(0);
    }
    TOrdinaryUser(const TOrdinaryUser&) = delete;
    TOrdinaryUser& operator=(const TOrdinaryUser&) = delete;
    bool Active() const { return FActive; }

private:
    bool FActive = false;
    bool FSwitched = false;
};

// Sets the process umask for one scope.
class TUmask {
public:
    explicit TUmask(mode_t Mask)
        : FOld(::umask(Mask))
    {
    }
    ~TUmask() { ::umask(FOld); }
    TUmask(const TUmask&) = delete;
    TUmask& operator=(const TUmask&) = delete;

private:
    mode_t FOld;
};

// The permission bits of a file in octal ("600"), empty when it is missing.
inline QString ModeOf(const QString& Path)
{
    struct stat St {};
    if (::stat(QFile::encodeName(Path).constData(), &St) != 0)
        return QString();
    return QString::number(St.st_mode & 07777, 8);
}

inline bool SetMode(const QString& Path, int Mode)
{
    return ::chmod(QFile::encodeName(Path).constData(), mode_t(Mode)) == 0;
}

// The folder where an in-place write keeps the old content of its file, for
// one scope: a fresh one that an ordinary user may write too.
class TOldContentPlace {
public:
    TOldContentPlace()
    {
        SetMode(FDir.Path(), 0777);
        SetOldContentFolder(FDir.Path());
    }
    ~TOldContentPlace() { SetOldContentFolder(QString()); }
    TOldContentPlace(const TOldContentPlace&) = delete;
    TOldContentPlace& operator=(const TOldContentPlace&) = delete;
    const TTestDir& Dir() const { return FDir; }
    QStringList Files() const { return QDir(FDir.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

private:
    TTestDir FDir;
};
