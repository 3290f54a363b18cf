#include "platform/TextFile.h"
#include "platform/Errors.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void RaiseFileError(const QString& FileName, const QString& Description)
{
    throw EInOutError(FileName + QStringLiteral(": ") + Description);
}

// The data files hold the password digest, people's numbers and the message
// history: a file the program creates is for its owner's eyes only.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString Cause(int Error) { return QString::fromLocal8Bit(std::strerror(Error)); }

// The file a name leads to, links followed.
QString LinkTarget(const QString& FileName)
{
    QFileInfo Info(FileName);
    for (int Depth = 0; Depth < 40 && Info.isSymLink(); ++Depth)
        Info.setFile(Info.symLinkTarget());
    return Info.filePath();
}

// The name under which the new content of a file is made before it replaces
// the file. Its own name, so that what a kill leaves is known for ours.
QString StagedName(const QString& Target) { return Target + QStringLiteral(".PelkoVivozav-ny"); }

// Writes all of Bytes at the device's position. The device is unbuffered, so
// a write that stops short (a disk with a little space left, a size limit)
// is followed by one that fails and sets the system's description of why;
// a buffered flush would report such a short write as an unknown error.
bool WriteAll(QFileDevice& File, const QByteArray& Bytes)
{
    qsizetype Done = 0;
    while (Done < Bytes.size()) {
        const qint64 Written = File.write(Bytes.constData() + Done, Bytes.size() - Done);
        if (Written <= 0)
            return false;
        Done += Written;
    }
    return true;
}

// Writes Bytes over the start of an open file and cuts it to their length.
// Bytes no longer than what the file held need no new room on the disk, so
// putting old content back this way works on a full disk too.
bool Overwrite(QFile& File, const QByteArray& Bytes)
{
    return File.seek(0) && WriteAll(File, Bytes) && File.resize(Bytes.size());
}

// A folder where the user may not create files: a temporary file beside the
// data file cannot be made there. Asked with the effective user's rights,
// which are the ones the file system applies.
bool FolderRefusesNewFiles(const QString& FileName)
{
    const QByteArray Folder = QFile::encodeName(QFileInfo(FileName).absolutePath());
    return ::faccessat(AT_FDCWD, Folder.constData(), W_OK | X_OK, AT_EACCESS) != 0;
}

QByteArray Digest(const QByteArray& Bytes)
{
    return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
}

QString& OldContentFolderSetting()
{
    static QString Folder;
    return Folder;
}

// A kept copy: this first line, the full path of its file, the digest of the
// content being written, the digest of the old content, then the old bytes
// as they were.
const QByteArray OldContentMark = "PelkoVivozav gammelt indhold 1\n";

struct TOldContent {
    QString Target;
    QByteArray NewDigest;
    QByteArray Bytes;
};

// False when Data is no whole kept copy: not one at all, or one that a kill
// cut short while it was being kept (the write it was for had not begun).
bool ParseOldContent(const QByteArray& Data, TOldContent& Out)
{
    if (!Data.startsWith(OldContentMark))
        return false;
    QList<qsizetype> Ends;
    qsizetype From = OldContentMark.size();
    for (int Line = 0; Line < 3; ++Line) {
        const qsizetype End = Data.indexOf('\n', From);
        if (End < 0)
            return false;
        Ends << End;
        From = End + 1;
    }
    Out.Target = QString::fromUtf8(Data.mid(OldContentMark.size(), Ends[0] - OldContentMark.size()));
    Out.NewDigest = Data.mid(Ends[0] + 1, Ends[1] - Ends[0] - 1);
    const QByteArray OldDigest = Data.mid(Ends[1] + 1, Ends[2] - Ends[1] - 1);
    Out.Bytes = Data.mid(Ends[2] + 1);
    return !Out.Target.isEmpty() && Digest(Out.Bytes) == OldDigest;
}

QString AbsolutePath(const QString& FileName) { return QFileInfo(FileName).absoluteFilePath(); }

// One kept copy per data file, named after it so that a user who looks
// knows what it is.
QString OldContentFileFor(const QString& FileName)
{
    const QString Path = AbsolutePath(FileName);
    return OldContentFolder() + QString::fromLatin1(Digest(Path.toUtf8()).left(16)) + QLatin1Char('-')
        + QFileInfo(Path).fileName();
}

// Keeps Old as the way back for an in-place write of FileName; false with
// the cause in Description when it cannot be kept.
bool KeepOldContent(const QString& FileName, const QByteArray& NewBytes, const QByteArray& Old, QString& Description)
{
    const QString Folder = OldContentFolder();
    if (!QDir(Folder).exists()) {
        QDir().mkpath(QFileInfo(QDir::cleanPath(Folder)).absolutePath());
        // Owner-only: the copies hold what the data files hold.
        QDir().mkdir(Folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QSaveFile Keep(OldContentFileFor(FileName));
    if (!Keep.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Description = Keep.errorString();
        return false;
    }
    if (!Keep.setPermissions(OwnerOnly)
        || !WriteAll(Keep,
            OldContentMark + AbsolutePath(FileName).toUtf8() + '\n' + Digest(NewBytes) + '\n' + Digest(Old) + '\n')
        || !WriteAll(Keep, Old)) {
        Description = Keep.errorString();
        Keep.cancelWriting();
        return false;
    }
    if (!Keep.commit()) {
        Description = Keep.errorString();
        return false;
    }
    return true;
}

// The file a kept copy is for: the second line of its head; empty when the
// file is no kept copy.
QString KeptCopyTarget(const QString& KeptFile)
{
    QFile File(KeptFile);
    if (!File.open(QIODevice::ReadOnly) || File.readLine(OldContentMark.size() + 1) != OldContentMark)
        return QString();
    QByteArray Path = File.readLine(64 * 1024);
    if (!Path.endsWith('\n'))
        return QString();
    Path.chop(1);
    return QString::fromUtf8(Path);
}

// Settles a kept copy of FileName left by an in-place write that did not
// finish: the file keeps its content when that is the old or the whole new
// content, else it gets the old content back; then the copy goes. Raises
// EInOutError naming the file, and leaves the copy for the next start, when
// the file cannot be written.
void SettleOldContent(const QString& FileName, const QString& KeptFile)
{
    QByteArray Data;
    TOldContent Old;
    if (!ReadWholeFile(KeptFile, Data))
        return;
    if (!ParseOldContent(Data, Old)) {
        // Cut short while it was being kept: the file was not touched yet.
        QFile::remove(KeptFile);
        return;
    }
    QFile Target(FileName);
    if (!Target.exists()) {
        // Gone since: it comes back with its old content.
        WriteFileAtomic(FileName, Old.Bytes);
    } else {
        if (!Target.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
            RaiseFileError(FileName, Target.errorString());
        const QByteArray Current = Target.readAll();
        if (Target.error() != QFileDevice::NoError)
            RaiseFileError(FileName, Target.errorString());
        if (Current != Old.Bytes && Digest(Current) != Old.NewDigest && !Overwrite(Target, Old.Bytes))
            RaiseFileError(FileName, Target.errorString());
        Target.close();
    }
    QFile::remove(KeptFile);
}

// Settles every kept copy of FileName (there is one at most, unless copies
// were put there by hand).
void SettleLeftOldContent(const QString& FileName)
{
    const QDir Kept(OldContentFolder());
    if (!Kept.exists())
        return;
    const QString Path = AbsolutePath(FileName);
    for (const QString& Name : Kept.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString KeptFile = Kept.filePath(Name);
        if (KeptCopyTarget(KeptFile) == Path)
            SettleOldContent(FileName, KeptFile);
    }
}

// The file written where it lies. The old content is kept first, so that no
// failure and no kill can leave the file empty or cut without a way back.
void WriteInPlace(const QString& FileName, const QByteArray& Bytes)
{
    // A kept copy from an earlier write of this file that did not finish
    // is settled first; otherwise it would now be replaced by what that
    // write left behind.
    SettleLeftOldContent(FileName);
    QFile File(FileName);
    if (!File.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        RaiseFileError(FileName, File.errorString());
    const QByteArray Old = File.readAll();
    if (File.error() != QFileDevice::NoError)
        RaiseFileError(FileName, File.errorString());
    if (Old == Bytes)
        return;
    QString Description;
    if (!KeepOldContent(FileName, Bytes, Old, Description))
        RaiseFileError(FileName, Description);
    if (!Overwrite(File, Bytes)) {
        Description = File.errorString();
        // When even the old bytes cannot go back, the kept copy stays for
        // the next start.
        if (Overwrite(File, Old))
            QFile::remove(OldContentFileFor(FileName));
        RaiseFileError(FileName, Description);
    }
    File.close();
    QFile::remove(OldContentFileFor(FileName));
}

// A temporary file that an atomic replacement by an earlier build left when
// it was killed between writing it and renaming it: the data file's name, a
// full stop and six random letters or digits. A name a person gives a copy
// ("Personer.txt.backup", "Personer.txt.240517") is of one kind of character
// or a capitalised word; the random names that are too are left alone.
bool IsEarlierTemporaryName(const QString& DataFile, const QString& Name)
{
    if (Name.size() != DataFile.size() + 7 || !Name.startsWith(DataFile) || Name[DataFile.size()] != QLatin1Char('.'))
        return false;
    const QStringView Suffix = QStringView(Name).sliced(DataFile.size() + 1);
    int Upper = 0, Lower = 0, Digits = 0;
    for (const QChar C : Suffix) {
        if (C >= u'A' && C <= u'Z')
            ++Upper;
        else if (C >= u'a' && C <= u'z')
            ++Lower;
        else if (C >= u'0' && C <= u'9')
            ++Digits;
        else
            return false;
    }
    const int Kinds = (Upper > 0) + (Lower > 0) + (Digits > 0);
    const bool Capitalised = Upper == 1 && Lower == 5 && Suffix[0].isUpper();
    return Kinds >= 2 && !Capitalised;
}

// A regular file of the user's own: the only kind the program removes.
bool IsOwnRegularFile(const QString& Path)
{
    struct stat St { };
    return ::lstat(QFile::encodeName(Path).constData(), &St) == 0 && S_ISREG(St.st_mode) && St.st_uid == ::geteuid();
}

// Removes what a kill during a replacement of FileName left beside it: the
// new content under its staged name, the toolkit's temporary file of that
// (where the file system makes it under a name), and those of earlier builds.
void RemoveOwnTemporaryFiles(const QString& FileName)
{
    const QFileInfo Data(FileName);
    const QDir Folder = Data.absoluteDir();
    const QString Name = Data.fileName();
    const QString Staged = QFileInfo(StagedName(FileName)).fileName();
    const QStringList Candidates
        = Folder.entryList({ Staged, Staged + QStringLiteral(".??????"), Name + QStringLiteral(".??????") },
            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& Candidate : Candidates) {
        const bool Own = Candidate == Staged || (Candidate.startsWith(Staged + QLatin1Char('.')))
            || IsEarlierTemporaryName(Name, Candidate);
        if (Own && IsOwnRegularFile(Folder.filePath(Candidate)))
            QFile::remove(Folder.filePath(Candidate));
    }
}

} // namespace

void AppendToFile(const QString& FileName, const QByteArray& Bytes)
{
    const bool Existed = QFile::exists(FileName);
    QFile File(FileName);
    // Unbuffered, so that a failing write is reported by the write itself.
    // An existing file keeps its mode; only a new one is created owner-only.
    if (!File.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, OwnerOnly))
        RaiseFileError(FileName, File.errorString());
    const qint64 OldSize = File.size();
    // A write that fails part-way (a full disk, a size limit) would leave a
    // fragment without its line end, and the next record would run on from
    // it: cut the file back to what it was before raising the error.
    if (!WriteAll(File, Bytes) || !File.flush()) {
        const QString Description = File.errorString();
        if (Existed) {
            File.resize(OldSize);
            File.close();
        } else {
            File.close();
            QFile::remove(FileName);
        }
        RaiseFileError(FileName, Description);
    }
    File.close();
    if (File.error() != QFileDevice::NoError)
        RaiseFileError(FileName, File.errorString());
}

void WriteFileAtomic(const QString& FileName, const QByteArray& Bytes)
{
    // A link is followed: the file it leads to is replaced, the link stays.
    const QString Target = LinkTarget(FileName);
    const QFileInfo Existing(Target);
    const bool Existed = Existing.exists();
    if (Existing.isDir())
        RaiseFileError(FileName, Cause(EISDIR));
    // A file the user may not write is not replaced behind his back, though
    // the folder would let him.
    if (Existed && ::faccessat(AT_FDCWD, QFile::encodeName(Target).constData(), W_OK, AT_EACCESS) != 0)
        RaiseFileError(FileName, Cause(errno));
    // The new content is made under a name of the program's own beside the
    // file and renamed over it once it is whole, so that whatever a kill
    // leaves behind is known for the program's own at the next start. (The
    // toolkit's own temporary names are random.)
    const QString Staged = StagedName(Target);
    QFile::remove(Staged);
    QSaveFile File(Staged);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // Where the folder refuses the temporary file but the file itself
        // may be written (a shared folder with a file opened up for the
        // user), the file is written in place: what the user may write gets
        // written. Everywhere else the replacement stays atomic.
        if (Existed && FolderRefusesNewFiles(Target)) {
            WriteInPlace(FileName, Bytes);
            return;
        }
        RaiseFileError(FileName, File.errorString());
    }
    // The new file takes over an existing file's mode; a new file is created
    // owner-only whatever the umask allows.
    if (!File.setPermissions(Existed ? Existing.permissions() : OwnerOnly) || !WriteAll(File, Bytes)) {
        const QString Description = File.errorString();
        File.cancelWriting();
        RaiseFileError(FileName, Description);
    }
    if (!File.commit())
        RaiseFileError(FileName, File.errorString());
    if (::rename(QFile::encodeName(Staged).constData(), QFile::encodeName(Target).constData()) != 0) {
        const int Error = errno;
        QFile::remove(Staged);
        RaiseFileError(FileName, Cause(Error));
    }
}

bool ReadWholeFile(const QString& FileName, QByteArray& Bytes)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        return false;
    QByteArray Read = File.readAll();
    if (File.error() != QFileDevice::NoError)
        return false;
    Bytes = std::move(Read);
    return true;
}

QString OldContentFolder()
{
    const QString& Set = OldContentFolderSetting();
    if (!Set.isEmpty())
        return Set.endsWith(QLatin1Char('/')) ? Set : Set + QLatin1Char('/');
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/PelkoVivozav/Sikkerhedskopi/");
}

void SetOldContentFolder(const QString& Folder) { OldContentFolderSetting() = Folder; }

void RecoverInterruptedWrites(const QStringList& FileNames)
{
    QString Failed;
    for (const QString& FileName : FileNames) {
        try {
            SettleLeftOldContent(FileName);
        } catch (const EInOutError& E) {
            // The others are settled all the same; the first failure is told.
            if (Failed.isEmpty())
                Failed = E.Message();
        }
        RemoveOwnTemporaryFiles(FileName);
        if (LinkTarget(FileName) != FileName)
            RemoveOwnTemporaryFiles(LinkTarget(FileName));
    }
    // A kill while a copy was being kept can leave the remains of that copy
    // (a file without a copy's head); the write it was for had not begun.
    const QDir Kept(OldContentFolder());
    for (const QString& Name : Kept.entryList(QDir::Files | QDir::Hidden)) {
        const QString Path = Kept.filePath(Name);
        if (KeptCopyTarget(Path).isEmpty() && IsOwnRegularFile(Path))
            QFile::remove(Path);
    }
    if (!Failed.isEmpty())
        throw EInOutError(Failed);
}
