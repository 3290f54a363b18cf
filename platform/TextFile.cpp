#include "platform/TextFile.h"
#include "platform/Errors.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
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

// A kept copy: this first line; the full path of its file; the identity of
// the file and its modification time before the write ("device inode
// seconds nanoseconds"); the digests of the new and of the old content; the
// new content, compressed, in base64; then the old bytes as they were.
const QByteArray OldContentMark = "PelkoVivozav gammelt indhold 2\n";
// An earlier build's copy: the path, the digests of the new and of the old
// content, then the old bytes. It tells neither the file's identity nor the
// new content, so it cannot show whether the file was written since.
const QByteArray EarlierOldContentMark = "PelkoVivozav gammelt indhold 1\n";

struct TOldContent {
    bool Earlier = false; // an earlier build's copy
    QString Target;
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Seconds = 0;
    qint64 Nanoseconds = 0;
    QByteArray NewDigest;
    QByteArray New;
    QByteArray Bytes;
};

// A copy's head, split into its lines; false when it has no whole head.
bool SplitHead(const QByteArray& Data, qsizetype From, int Count, QList<QByteArray>& Lines, qsizetype& Rest)
{
    for (int Line = 0; Line < Count; ++Line) {
        const qsizetype End = Data.indexOf('\n', From);
        if (End < 0)
            return false;
        Lines << Data.mid(From, End - From);
        From = End + 1;
    }
    Rest = From;
    return true;
}

enum class TCopyState { Whole, Damaged, NotACopy };

// Reads a kept copy. A copy is written whole or not at all (it is made
// under another name and renamed when it is complete), so one that does not
// add up was damaged afterwards: on the disk, or by hand.
TCopyState ParseOldContent(const QByteArray& Data, TOldContent& Out)
{
    QList<QByteArray> Lines;
    qsizetype Rest = 0;
    if (Data.startsWith(EarlierOldContentMark)) {
        Out.Earlier = true;
        if (!SplitHead(Data, EarlierOldContentMark.size(), 3, Lines, Rest))
            return TCopyState::Damaged;
        Out.Target = QString::fromUtf8(Lines[0]);
        Out.NewDigest = Lines[1];
        Out.Bytes = Data.mid(Rest);
        return !Out.Target.isEmpty() && Digest(Out.Bytes) == Lines[2] ? TCopyState::Whole : TCopyState::Damaged;
    }
    if (!Data.startsWith(OldContentMark))
        return TCopyState::NotACopy;
    if (!SplitHead(Data, OldContentMark.size(), 5, Lines, Rest))
        return TCopyState::Damaged;
    Out.Target = QString::fromUtf8(Lines[0]);
    const QList<QByteArray> Identity = Lines[1].split(' ');
    bool Ok[4] = { false, false, false, false };
    if (Identity.size() == 4) {
        Out.Device = Identity[0].toULongLong(&Ok[0]);
        Out.Inode = Identity[1].toULongLong(&Ok[1]);
        Out.Seconds = Identity[2].toLongLong(&Ok[2]);
        Out.Nanoseconds = Identity[3].toLongLong(&Ok[3]);
    }
    Out.NewDigest = Lines[2];
    const auto Decoded = QByteArray::fromBase64Encoding(Lines[4], QByteArray::AbortOnBase64DecodingErrors);
    if (Decoded)
        Out.New = qUncompress(*Decoded);
    Out.Bytes = Data.mid(Rest);
    const bool Whole = !Out.Target.isEmpty() && Ok[0] && Ok[1] && Ok[2] && Ok[3] && Decoded
        && Digest(Out.New) == Out.NewDigest && Digest(Out.Bytes) == Lines[3];
    return Whole ? TCopyState::Whole : TCopyState::Damaged;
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

// A copy's name: the digest of its file's path, a hyphen and the file's
// name. The copies set aside for the user have other names.
bool IsCopyName(const QString& Name)
{
    static const QRegularExpression Shape(QStringLiteral("^[0-9a-f]{16}-"));
    return Shape.match(Name).hasMatch();
}

// The toolkit's temporary file of a copy being kept, which a kill leaves
// behind: the copy's name, a full stop and six random letters or digits.
// Never a copy: it is renamed to the copy's name once it is whole.
bool IsTemporaryCopyName(const QString& Name)
{
    static const QRegularExpression Shape(QStringLiteral("^[0-9a-f]{16}-.+\\.[A-Za-z0-9]{6}$"));
    return Shape.match(Name).hasMatch();
}

// The folder where the backups lie, as the user would name it.
QString OldContentFolderName() { return QDir::cleanPath(OldContentFolder()); }

// Keeps Old as the way back for an in-place write of FileName, whose state
// before the write is Before; false with the cause in Description when it
// cannot be kept.
bool KeepOldContent(const QString& FileName, const struct stat& Before, const QByteArray& NewBytes,
    const QByteArray& Old, QString& Description)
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
    const QByteArray Identity = QByteArray::number(quint64(Before.st_dev)) + ' '
        + QByteArray::number(quint64(Before.st_ino)) + ' ' + QByteArray::number(qint64(Before.st_mtim.tv_sec)) + ' '
        + QByteArray::number(qint64(Before.st_mtim.tv_nsec));
    const QByteArray Head = OldContentMark + AbsolutePath(FileName).toUtf8() + '\n' + Identity + '\n'
        + Digest(NewBytes) + '\n' + Digest(Old) + '\n' + qCompress(NewBytes).toBase64() + '\n';
    if (!Keep.setPermissions(OwnerOnly) || !WriteAll(Keep, Head) || !WriteAll(Keep, Old)) {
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
// file is no kept copy or its head is cut.
QString KeptCopyTarget(const QString& KeptFile)
{
    QFile File(KeptFile);
    if (!File.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray Mark = File.readLine(OldContentMark.size() + 1);
    if (Mark != OldContentMark && Mark != EarlierOldContentMark)
        return QString();
    QByteArray Path = File.readLine(64 * 1024);
    if (!Path.endsWith('\n'))
        return QString();
    Path.chop(1);
    return QString::fromUtf8(Path);
}

// Whether Current is what an in-place write of New over Old can leave when
// it is cut short: it writes from the start on and cuts the file to length
// last, so the file holds the new content's first bytes and the old
// content's rest, or the new content whole. Anything else was written by
// someone else since.
bool LeftByTheWrite(const QByteArray& Current, const QByteArray& Old, const QByteArray& New)
{
    if (Current == Old || Current == New)
        return true;
    qsizetype SameAsNew = 0;
    while (SameAsNew < Current.size() && SameAsNew < New.size() && Current[SameAsNew] == New[SameAsNew])
        ++SameAsNew;
    // Written past the old content's end: the new content's start alone.
    if (Current.size() > Old.size())
        return SameAsNew == Current.size();
    if (Current.size() < Old.size())
        return false;
    // From some point on, the old content is still there; before it, the new.
    qsizetype OldFrom = Current.size();
    while (OldFrom > 0 && Current[OldFrom - 1] == Old[OldFrom - 1])
        --OldFrom;
    return OldFrom <= SameAsNew;
}

// Moves a kept copy that is not put back out of the way of the next write,
// where the user can find it: its old content as a plain file of its own
// beside the copies ("Personer.txt.gemt-2026-01-15-103000"), or, when the
// copy cannot be read as one, the copy itself. Returns where it lies now.
QString SetAside(const QString& KeptFile, const QString& FileName, const QByteArray* Old)
{
    const QString Stem = OldContentFolder() + QFileInfo(FileName).fileName()
        + (Old ? QStringLiteral(".gemt-") : QStringLiteral(".beskadiget-"))
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString Aside = Stem;
    for (int N = 2; QFileInfo::exists(Aside) || QFileInfo(Aside).isSymLink(); ++N)
        Aside = Stem + QLatin1Char('-') + QString::number(N);
    if (Old) {
        QSaveFile Plain(Aside);
        if (Plain.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && Plain.setPermissions(OwnerOnly)
            && WriteAll(Plain, *Old) && Plain.commit()) {
            QFile::remove(KeptFile);
            return Aside;
        }
    }
    if (QFile::rename(KeptFile, Aside)) {
        QFile::setPermissions(Aside, OwnerOnly);
        return Aside;
    }
    return KeptFile;
}

QString ChangedSinceReport(const QString& FileName, const QString& Aside)
{
    return QString::fromUtf8("%1 er ændret, siden en gemning af den blev afbrudt, og er ikke sat tilbage. "
                             "Den gamle udgave er gemt i %2.")
        .arg(FileName, Aside);
}

QString EarlierCopyReport(const QString& FileName, const QString& Aside)
{
    return QString::fromUtf8("%1 er ikke sat tilbage efter en gemning, som en tidligere udgave af programmet "
                             "afbrød, da den kan være ændret siden. Den gamle udgave er gemt i %2.")
        .arg(FileName, Aside);
}

QString DamagedCopyReport(const QString& FileName, const QString& Aside)
{
    return QString::fromUtf8("Sikkerhedskopien af %1 fra en afbrudt gemning er beskadiget og er ikke brugt; "
                             "den er gemt i %2. Se efter, om %1 er hel.")
        .arg(FileName, Aside);
}

QString FolderGoneReport(const QString& FileName, const QString& Aside)
{
    return QString::fromUtf8("En gemning af %1 blev afbrudt, men mappen findes ikke længere (er den flyttet?). "
                             "Den gamle udgave er gemt i %2; se efter, om filen er hel, der hvor den er nu.")
        .arg(FileName, Aside);
}

// Settles a kept copy of FileName left by an in-place write that did not
// finish: the file keeps its content when that is the old or the whole new
// content; it gets the old content back when it holds what the cut write
// left; else it was written since, and the copy is set aside and reported.
// Returns the report, empty when the copy was settled. Raises EInOutError
// naming the file, and leaves the copy for the next start, when the file
// cannot be read or written.
QString SettleOldContent(const QString& FileName, const QString& KeptFile)
{
    QByteArray Data;
    TOldContent Old;
    if (!ReadWholeFile(KeptFile, Data))
        return QString();
    switch (ParseOldContent(Data, Old)) {
    case TCopyState::NotACopy:
        return QString();
    case TCopyState::Damaged:
        return DamagedCopyReport(FileName, SetAside(KeptFile, FileName, nullptr));
    case TCopyState::Whole:
        break;
    }
    QFile Target(FileName);
    if (!Target.exists()) {
        // Gone since: it comes back with its old content.
        WriteFileAtomic(FileName, Old.Bytes);
        QFile::remove(KeptFile);
        return QString();
    }
    if (!Target.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        RaiseFileError(FileName, Target.errorString());
    struct stat Now { };
    if (::fstat(Target.handle(), &Now) != 0)
        RaiseFileError(FileName, Cause(errno));
    const QByteArray Current = Target.readAll();
    if (Target.error() != QFileDevice::NoError)
        RaiseFileError(FileName, Target.errorString());
    if (Current == Old.Bytes || (Old.Earlier ? Digest(Current) == Old.NewDigest : Current == Old.New)) {
        Target.close();
        QFile::remove(KeptFile);
        return QString();
    }
    if (Old.Earlier) {
        Target.close();
        return EarlierCopyReport(FileName, SetAside(KeptFile, FileName, &Old.Bytes));
    }
    // The write that was cut short wrote this very file, after the copy was
    // kept, and left one of the states it passes through. A file replaced
    // since (another identity), set to an earlier time, or holding anything
    // else was written by someone else and is not overwritten.
    const bool SameFile = quint64(Now.st_dev) == Old.Device && quint64(Now.st_ino) == Old.Inode;
    const bool NotBefore = Now.st_mtim.tv_sec > Old.Seconds
        || (Now.st_mtim.tv_sec == Old.Seconds && Now.st_mtim.tv_nsec >= Old.Nanoseconds);
    if (!SameFile || !NotBefore || !LeftByTheWrite(Current, Old.Bytes, Old.New)) {
        Target.close();
        return ChangedSinceReport(FileName, SetAside(KeptFile, FileName, &Old.Bytes));
    }
    if (!Overwrite(Target, Old.Bytes))
        RaiseFileError(FileName, Target.errorString());
    Target.close();
    QFile::remove(KeptFile);
    return QString();
}

// Settles every kept copy of FileName (there is one at most, unless copies
// were put there by hand); returns what is to be told.
QStringList SettleLeftOldContent(const QString& FileName)
{
    QStringList Reports;
    const QDir Kept(OldContentFolder());
    if (!Kept.exists())
        return Reports;
    const QString Path = AbsolutePath(FileName);
    const QString Own = OldContentFileFor(FileName);
    for (const QString& Name : Kept.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!IsCopyName(Name) || IsTemporaryCopyName(Name))
            continue;
        const QString KeptFile = Kept.filePath(Name);
        const QString Target = KeptCopyTarget(KeptFile);
        QString Report;
        if (Target == Path)
            Report = SettleOldContent(FileName, KeptFile);
        else if (Target.isEmpty() && KeptFile == Own)
            // The copy of this file, so damaged that its head says nothing.
            Report = DamagedCopyReport(FileName, SetAside(KeptFile, FileName, nullptr));
        if (!Report.isEmpty())
            Reports << Report;
    }
    return Reports;
}

// The file written where it lies. The old content is kept first, so that no
// failure and no kill can leave the file empty or cut without a way back.
void WriteInPlace(const QString& FileName, const QByteArray& Bytes)
{
    // A kept copy from an earlier write of this file that did not finish
    // is settled first; otherwise it would now be replaced by what that
    // write left behind. One that cannot be put back is set aside, and the
    // user told so before anything more is written.
    const QStringList Reports = SettleLeftOldContent(FileName);
    if (!Reports.isEmpty())
        throw EInOutError(Reports.join(QLatin1Char('\n')));
    QFile File(FileName);
    if (!File.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        RaiseFileError(FileName, File.errorString());
    struct stat Before { };
    if (::fstat(File.handle(), &Before) != 0)
        RaiseFileError(FileName, Cause(errno));
    const QByteArray Old = File.readAll();
    if (File.error() != QFileDevice::NoError)
        RaiseFileError(FileName, File.errorString());
    if (Old == Bytes)
        return;
    QString Description;
    // A copy that cannot be kept is the backup folder's fault, and the
    // error names that folder: the data file itself is fine.
    if (!KeepOldContent(FileName, Before, Bytes, Old, Description))
        RaiseFileError(OldContentFolderName(), Description);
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
    const QDir Kept(OldContentFolder());
    // A kill while a copy was being kept leaves the toolkit's temporary
    // file of it; the write it was for had not begun.
    for (const QString& Name : Kept.entryList(QDir::Files | QDir::Hidden)) {
        const QString Path = Kept.filePath(Name);
        if (IsTemporaryCopyName(Name) && IsOwnRegularFile(Path))
            QFile::remove(Path);
    }
    QString Failed;
    QStringList Reports;
    for (const QString& FileName : FileNames) {
        try {
            Reports << SettleLeftOldContent(FileName);
        } catch (const EInOutError& E) {
            // The others are settled all the same; the first failure is told.
            if (Failed.isEmpty())
                Failed = E.Message();
        }
        RemoveOwnTemporaryFiles(FileName);
        if (LinkTarget(FileName) != FileName)
            RemoveOwnTemporaryFiles(LinkTarget(FileName));
    }
    // A copy for a file whose folder is gone (moved, or removed) is never
    // settled by a start there: it is set aside and told of here. Copies
    // for files of other folders that are there are those folders' business.
    for (const QString& Name : Kept.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!IsCopyName(Name) || IsTemporaryCopyName(Name))
            continue;
        const QString KeptFile = Kept.filePath(Name);
        const QString Target = KeptCopyTarget(KeptFile);
        if (Target.isEmpty() || QFileInfo(QFileInfo(Target).absolutePath()).isDir())
            continue;
        QByteArray Data;
        TOldContent Old;
        if (!ReadWholeFile(KeptFile, Data))
            continue;
        if (ParseOldContent(Data, Old) == TCopyState::Whole)
            Reports << FolderGoneReport(Target, SetAside(KeptFile, Target, &Old.Bytes));
        else
            Reports << DamagedCopyReport(Target, SetAside(KeptFile, Target, nullptr));
    }
    if (!Failed.isEmpty())
        Reports.prepend(Failed);
    if (!Reports.isEmpty())
        throw EInOutError(Reports.join(QLatin1Char('\n')));
}

TFileStamp FileStampOf(const QString& FileName)
{
    TFileStamp S;
#ifdef Q_OS_UNIX
    struct stat St;
    const QByteArray Path = QFile::encodeName(FileName);
    if (::stat(Path.constData(), &St) != 0 || !S_ISREG(St.st_mode)) return S;
    S.Exists = true;
    S.Device = quint64(St.st_dev);
    S.Inode = quint64(St.st_ino);
    S.Size = qint64(St.st_size);
    S.Modified = qint64(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
#else
    const QFileInfo Info(FileName);
    if (!Info.isFile()) return S;
    S.Exists = true;
    S.Inode = quint64(Info.birthTime().toMSecsSinceEpoch());
    S.Size = Info.size();
    S.Modified = Info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    return S;
}
