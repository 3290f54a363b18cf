#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh data folder for one test, removed afterwards.
class TTestDir {
public:
    TTestDir();
    QString Path() const;                       // with a trailing '/'
    QString File(const QString& Name) const;
    void Write(const QString& Name, const QByteArray& Bytes) const;
    QByteArray Read(const QString& Name) const;
    bool Exists(const QString& Name) const;

private:
    QTemporaryDir FDir;
};

// Source and build folders of the project, handed to tests by CTest.
QString SourceDir();
QString BinaryDir();
// True when running as root, where file permissions do not stop writes.
bool RunningAsRoot();
