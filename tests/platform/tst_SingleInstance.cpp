// One running program per data folder: two guards on one folder stand for
// two starts of the program (a double click twice).
#include "FileRights.h"
#include "platform/SingleInstance.h"
#include "support/TestDir.h"
#include <QDir>
#include <QLockFile>
#include <QSignalSpy>
#include <QtTest>
#include <sys/wait.h>
#include <unistd.h>

using TClaim = TSingleInstance::TClaim;

class TSingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void SecondStartAsksTheFirstToComeForward();
    void EndedCopyFreesTheFolder();
    void LockOfACrashedCopyDoesNotBlock();
    void UnreachableCopyIsStillRunning();
    void LockOfAnotherMachine_data();
    void LockOfAnotherMachine();
    void FolderWithoutWriteRights();
};

namespace {

// Waits for the first copy to hear the knock. The knock is written before
// Claim returns, so it is there to be read; this only lets the event loop
// deliver it.
bool Heard(QSignalSpy& Spy) { return Spy.size() > 0 || Spy.wait(30000); }

} // namespace

void TSingleInstanceTest::SecondStartAsksTheFirstToComeForward()
{
    TTestDir Dir, OtherDir;
    TSingleInstance First(Dir.Path());
    QCOMPARE(First.Claim(), TClaim::First);
    QSignalSpy Spy(&First, &TSingleInstance::ActivationRequested);

    // The same folder written another way is the same folder.
    TSingleInstance Second(Dir.Path() + "./");
    QCOMPARE(Second.Claim(), TClaim::OtherAsked);
    QVERIFY(Heard(Spy));
    QVERIFY(Second.Answered(30000));
    QCOMPARE(Spy.size(), 1);

    // Another folder is another program's business.
    TSingleInstance Other(OtherDir.Path());
    QCOMPARE(Other.Claim(), TClaim::First);
    QCOMPARE(Spy.size(), 1);
}

void TSingleInstanceTest::EndedCopyFreesTheFolder()
{
    TTestDir Dir;
    {
        TSingleInstance First(Dir.Path());
        QCOMPARE(First.Claim(), TClaim::First);
    }
    TSingleInstance Next(Dir.Path());
    QCOMPARE(Next.Claim(), TClaim::First);
    // No lock file stays behind a copy that ended: only the running one's.
    QCOMPARE(QDir(Dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList { "PelkoVivozav.lock" });
}

void TSingleInstanceTest::LockOfACrashedCopyDoesNotBlock()
{
    // A copy that dies holding the folder leaves its lock file and its
    // listening socket; the next start takes over both.
    TTestDir Dir;
    const pid_t Child = ::fork();
    QVERIFY(Child >= 0);
    if (Child == 0) {
        TSingleInstance Crashing(Dir.Path());
        ::_exit(Crashing.Claim() == TClaim::First ? 0 : 1);
    }
    int Status = 0;
    QCOMPARE(::waitpid(Child, &Status, 0), Child);
    QVERIFY(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    QVERIFY(Dir.Exists("PelkoVivozav.lock"));

    TSingleInstance Next(Dir.Path());
    QCOMPARE(Next.Claim(), TClaim::First);
    // And it is the one a later start reaches.
    QSignalSpy Spy(&Next, &TSingleInstance::ActivationRequested);
    TSingleInstance Later(Dir.Path());
    QCOMPARE(Later.Claim(), TClaim::OtherAsked);
    QVERIFY(Heard(Spy));
    QVERIFY(Later.Answered(30000));
}

void TSingleInstanceTest::UnreachableCopyIsStillRunning()
{
    // A running copy that does not listen (it could not, or it is an older
    // build): the folder is taken all the same, and the start says so.
    TTestDir Dir;
    TSingleInstance Probe(Dir.Path());
    QLockFile Held(Probe.LockFileName());
    QVERIFY(Held.tryLock(0));
    TSingleInstance Second(Dir.Path());
    QCOMPARE(Second.Claim(), TClaim::OtherUnheard);
    QVERIFY(!Second.Answered(0));
}

void TSingleInstanceTest::LockOfAnotherMachine_data()
{
    // A folder shared between machines: whether the copy that holds it runs
    // cannot be asked of this machine, so its copy renews the lock every
    // minute, and a lock left alone for ten minutes is stale.
    QTest::addColumn<int>("MinutesOld");
    QTest::addColumn<TClaim>("Claim");
    QTest::newRow("renewed a minute ago") << 1 << TClaim::OtherUnheard;
    QTest::newRow("left an hour ago") << 60 << TClaim::First;
}

void TSingleInstanceTest::LockOfAnotherMachine()
{
    QFETCH(int, MinutesOld);
    QFETCH(TClaim, Claim);
    TTestDir Dir;
    Dir.Write("PelkoVivozav.lock", "4242\nPelkoVivozav\nanother-machine.example\n");
    {
        QFile Lock(Dir.File("PelkoVivozav.lock"));
        QVERIFY(Lock.open(QIODevice::ReadWrite));
        QVERIFY(Lock.setFileTime(
            QDateTime::currentDateTime().addSecs(-60 * MinutesOld), QFileDevice::FileModificationTime));
    }
    TSingleInstance Start(Dir.Path());
    QCOMPARE(Start.Claim(), Claim);
}

void TSingleInstanceTest::FolderWithoutWriteRights()
{
    // Where the user may not create files beside the data files, the lock
    // lies elsewhere and still keeps his second copy out.
    TTestDir Dir;
    QVERIFY(SetMode(Dir.Path(), 0555));
    const auto Restore = qScopeGuard([&] { SetMode(Dir.Path(), 0700); });
    TOrdinaryUser User;
    if (!User.Active())
        QSKIP("no ordinary user to run as");
    TSingleInstance First(Dir.Path());
    QCOMPARE(First.Claim(), TClaim::First);
    QVERIFY(!First.LockFileName().startsWith(Dir.Path()));
    QSignalSpy Spy(&First, &TSingleInstance::ActivationRequested);
    TSingleInstance Second(Dir.Path());
    QCOMPARE(Second.Claim(), TClaim::OtherAsked);
    QVERIFY(Heard(Spy));
    QVERIFY(Second.Answered(30000));
}

QTEST_GUILESS_MAIN(TSingleInstanceTest)
#include "tst_SingleInstance.moc"
