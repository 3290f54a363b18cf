/*
 * Wraps a temporary folder in small file helpers, and reads the test's surroundings from
 * environment variables and the process.
 */
#include "support/TestDir.h"
#include <QFile>
#include <QtTest>
#include <unistd.h>

TTestDir::TTestDir() { FDir.setAutoRemove(true); }

QString TTestDir::Path() const { return FDir.path() + '/'; }
QString TTestDir::File(const QString& Name) const { return Path() + Name; }

void TTestDir::Write(const QString& Name, const QByteArray& Bytes) const
{
    QFile F(File(Name));
    // Ends the test program, as a test without its fixture would prove nothing. Opening empties an
    // existing file first.
    if (!F.open(QIODevice::WriteOnly)) qFatal("cannot write fixture %s", qPrintable(Name));
    F.write(Bytes);
}

QByteArray TTestDir::Read(const QString& Name) const
{
    QFile F(File(Name));
    // A file that cannot be opened reads like an empty one; Exists tells a missing one apart.
    if (!F.open(QIODevice::ReadOnly)) return {};
    return F.readAll();
}

bool TTestDir::Exists(const QString& Name) const { return QFile::exists(File(Name)); }

QString SourceDir() { return qEnvironmentVariable("PV_SOURCE_DIR"); }
QString BinaryDir() { return qEnvironmentVariable("PV_BINARY_DIR"); }
bool RunningAsRoot() { return geteuid() == 0; }
