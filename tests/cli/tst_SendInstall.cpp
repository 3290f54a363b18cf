/*
 * Installs the build into a temporary folder with cmake and checks what arrives there.
 * initTestCase runs first and fills FPrefix, which the two tests then only read: one starts the
 * installed program, the other unpacks the manual page and compares it with its source. If the
 * install fails, Qt Test skips both.
 */
#include "support/TestDir.h"
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives an empty array for a file that cannot be opened, the same as for an empty file, so callers
// must check the content themselves.
QByteArray ReadAll(const QString& File)
{
    QFile F(File);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Status and standard output of a program, both channels merged.
int Run(const QString& Program, const QStringList& Args, QByteArray* Output = nullptr)
{
    QProcess P;
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(Program, Args);
    // Also false when the program could not be started, so a missing cmake or gzip ends as -1 like
    // a timeout.
    if (!P.waitForFinished(120000)) {
        P.kill();
        P.waitForFinished();
        return -1;
    }
    if (Output)
        *Output = P.readAll();
    return P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
}

} // namespace

class TSendInstallTest : public QObject {
    Q_OBJECT
    QTemporaryDir FPrefix;

private slots:
    void initTestCase()
    {
        QVERIFY(FPrefix.isValid());
        QByteArray Output;
        QVERIFY2(Run(QStringLiteral("cmake"), {QStringLiteral("--install"), BinaryDir(), QStringLiteral("--prefix"),
                                                FPrefix.path()},
                     &Output) == 0,
                 Output.constData());
    }

    void ProgramBesideTheWindow()
    {
        const QString Send = FPrefix.filePath(QStringLiteral("bin/pelkovivozav-send"));
        QVERIFY(QFileInfo(Send).isExecutable());
        QVERIFY(QFileInfo::exists(FPrefix.filePath(QStringLiteral("bin/PelkoVivozav"))));
        QByteArray Output;
        QCOMPARE(Run(Send, {QStringLiteral("--version")}, &Output), 0);
        QVERIFY(Output.startsWith("pelkovivozav-send "));
    }

    // Compressed as Debian keeps manual pages: gzip with no name and no time
    // stamp in its header, holding the page as written.
    void ManualPage()
    {
        const QString Page = FPrefix.filePath(QStringLiteral("share/man/man1/pelkovivozav-send.1.gz"));
        const QByteArray Gz = ReadAll(Page);
        // A gzip file has a header of 10 bytes and a trailer of 8, so a longer one can hold data.
        // The check also keeps Gz[3] below within bounds when the file is missing.
        QVERIFY2(Gz.size() > 18, qPrintable(Page));
        QCOMPARE(Gz.left(2), QByteArray("\x1F\x8B"));
        QCOMPARE(int(uchar(Gz[3])) & 0x08, 0);   // no file name
        QCOMPARE(Gz.mid(4, 4), QByteArray(4, '\0')); // no time stamp
        QByteArray Text;
        QCOMPARE(Run(QStringLiteral("gzip"), {QStringLiteral("-dc"), Page}, &Text), 0);
        QCOMPARE(Text, ReadAll(SourceDir() + QStringLiteral("/docs/pelkovivozav-send.1")));
    }
};

QTEST_GUILESS_MAIN(TSendInstallTest)
#include "tst_SendInstall.moc"
