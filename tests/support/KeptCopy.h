#pragma once
// The copies of old content that an in-place write keeps before it writes,
// made by hand as a kill leaves them behind.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <sys/stat.h>

inline QByteArray KeptCopyDigest(const QByteArray& Bytes)
{
    return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
}

// The copy of Old that an in-place write of New over Target keeps; Target
// must hold Old now, as it did before the write began.
inline QByteArray KeptCopy(const QString& Target, const QByteArray& New, const QByteArray& Old)
{
    struct stat St { };
    ::stat(QFile::encodeName(Target).constData(), &St);
    const QByteArray Identity = QByteArray::number(quint64(St.st_dev)) + ' ' + QByteArray::number(quint64(St.st_ino))
        + ' ' + QByteArray::number(qint64(St.st_mtim.tv_sec)) + ' ' + QByteArray::number(qint64(St.st_mtim.tv_nsec));
    return "PelkoVivozav gammelt indhold 2\n" + Target.toUtf8() + "\n" + Identity + "\n" + KeptCopyDigest(New) + "\n"
        + KeptCopyDigest(Old) + "\n" + qCompress(New).toBase64() + "\n" + Old;
}

// The copy an earlier build kept: no identity of the file, no new content.
inline QByteArray EarlierKeptCopy(const QString& Target, const QByteArray& New, const QByteArray& Old)
{
    return "PelkoVivozav gammelt indhold 1\n" + Target.toUtf8() + "\n" + KeptCopyDigest(New) + "\n"
        + KeptCopyDigest(Old) + "\n" + Old;
}
