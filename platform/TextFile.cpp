#include "platform/TextFile.h"
#include "platform/Errors.h"
#include <QFile>
#include <QSaveFile>

namespace {

[[noreturn]] void RaiseFileError(const QString& FileName, const QString& Description)
{
    throw EInOutError(FileName + QStringLiteral(": ") + Description);
}

// The data files hold the password digest, people's numbers and the message
// history: a file the program creates is for its owner's eyes only.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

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
    const auto Fail = [&] {
        const QString Description = File.errorString();
        if (Existed) {
            File.resize(OldSize);
            File.close();
        } else {
            File.close();
            QFile::remove(FileName);
        }
        RaiseFileError(FileName, Description);
    };
    qsizetype Done = 0;
    while (Done < Bytes.size()) {
        const qint64 Written = File.write(Bytes.constData() + Done, Bytes.size() - Done);
        if (Written <= 0)
            Fail();
        Done += Written;
    }
    if (!File.flush())
        Fail();
    File.close();
    if (File.error() != QFileDevice::NoError)
        RaiseFileError(FileName, File.errorString());
}

void WriteFileAtomic(const QString& FileName, const QByteArray& Bytes)
{
    const bool Existed = QFile::exists(FileName);
    QSaveFile File(FileName);
    // Where the folder refuses the temporary file but the file itself may be
    // written (a shared folder with a file opened up for the user), the file
    // is written in place: what the user may write gets written. Everywhere
    // else the replacement stays atomic.
    File.setDirectWriteFallback(true);
    if (!File.open(QIODevice::WriteOnly))
        RaiseFileError(FileName, File.errorString());
    // The temporary file takes over an existing file's mode; a new file is
    // created owner-only whatever the umask allows.
    if (!Existed && !File.setPermissions(OwnerOnly)) {
        const QString Description = File.errorString();
        File.cancelWriting();
        RaiseFileError(FileName, Description);
    }
    // The explicit flush matters: commit() does not notice a buffered write
    // that fails when it is flushed on close (a full disk, a size limit), and
    // would then put a cut-off file in place of the old one.
    if (File.write(Bytes) != Bytes.size() || !File.flush()) {
        const QString Description = File.errorString();
        File.cancelWriting();
        RaiseFileError(FileName, Description);
    }
    if (!File.commit())
        RaiseFileError(FileName, File.errorString());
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
