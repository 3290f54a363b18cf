// The desktop session ends the program with SIGTERM, whatever it shows at
// that moment. The program itself runs, started by the test in a folder of
// its own; the test knows a box is up when the program says so on standard
// error (its box log, switched on for the run).
#include "support/TestDir.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TSignalShutdownTest : public QObject {
    Q_OBJECT

private slots:
    void SignalEndsTheProgramWhileABoxIsUp_data();
    void SignalEndsTheProgramWhileABoxIsUp();
};

namespace {

// A place for the program: its own copy of the executable, whose folder is
// its data folder, and a home of its own.
class TProgramPlace {
public:
    TProgramPlace()
    {
        QDir().mkpath(FHome.path() + "/run");
        ::chmod(QFile::encodeName(FHome.path() + "/run").constData(), 0700);
    }
    bool Install() const
    {
        return QFile::copy(BinaryDir() + "/PelkoVivozav", Program())
            && QFile::setPermissions(Program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Folder() const { return FFolder.Path(); }
    QString Program() const { return FFolder.File("PelkoVivozav"); }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert("HOME", FHome.path());
        Env.insert("XDG_RUNTIME_DIR", FHome.path() + "/run");
        Env.insert("XDG_DATA_HOME", FHome.path() + "/share");
        Env.insert("XDG_CONFIG_HOME", FHome.path() + "/config");
        Env.insert("XDG_CACHE_HOME", FHome.path() + "/cache");
        Env.insert("QT_QPA_PLATFORM", "offscreen");
        Env.insert("QT_LOGGING_RULES", "pv.boxes.debug=true");
        // What is looked at here is the end of the process, not its leaks.
        Env.insert("ASAN_OPTIONS", Env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        return Env;
    }

private:
    TTestDir FFolder;
    QTemporaryDir FHome;
};

// The system's lock on the data folder's lock file, as a running copy
// holds it.
class THeldFolder {
public:
    explicit THeldFolder(const QString& Folder)
        : FFd(::open(QFile::encodeName(Folder + "PelkoVivozav.lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        struct flock Lock { };
        Lock.l_type = F_WRLCK;
        Lock.l_whence = SEEK_SET;
        FHeld = FFd >= 0 && ::fcntl(FFd, F_OFD_SETLK, &Lock) == 0;
    }
    ~THeldFolder()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    THeldFolder(const THeldFolder&) = delete;
    THeldFolder& operator=(const THeldFolder&) = delete;
    bool Held() const { return FHeld; }

private:
    int FFd;
    bool FHeld = false;
};

} // namespace

void TSignalShutdownTest::SignalEndsTheProgramWhileABoxIsUp_data()
{
    QTest::addColumn<QString>("Setting");
    // What the program writes to standard error after the signal, beyond
    // nothing; empty: nothing is looked for.
    QTest::addColumn<QString>("Told");
    // Before the program's own loop runs: another copy holds the folder and
    // cannot be reached.
    QTest::newRow("runs already") << "held" << "";
    // At the first activation "Program start" cannot be written; at the
    // shutdown "Program stop" cannot either, and that error must not open a
    // box that nobody closes.
    QTest::newRow("log unwritable") << "log" << "Pelko Vivozav: %1Log.txt: ";
}

void TSignalShutdownTest::SignalEndsTheProgramWhileABoxIsUp()
{
    QFETCH(QString, Setting);
    QFETCH(QString, Told);
    if (BinaryDir().isEmpty())
        QSKIP("PV_BINARY_DIR names no build folder");
    TProgramPlace Place;
    QVERIFY(Place.Install());
    std::optional<THeldFolder> Held;
    QString Box;
    if (Setting == "held") {
        Held.emplace(Place.Folder());
        QVERIFY(Held->Held());
        Box = QString::fromUtf8("pv.boxes: up: Information - Pelko Vivozav kører allerede.");
    } else {
        QVERIFY(QDir(Place.Folder()).mkdir("Log.txt"));
        Box = "pv.boxes: up: Pelko Vivozav - " + Place.Folder() + "Log.txt: ";
    }

    QProcess Program;
    Program.setProcessEnvironment(Place.Environment());
    Program.setProgram(Place.Program());
    Program.start();
    QVERIFY(Program.waitForStarted(60000));
    const auto Stop = qScopeGuard([&] {
        if (Program.state() != QProcess::NotRunning) {
            Program.kill();
            Program.waitForFinished(60000);
        }
    });
    QByteArray Output;
    const QDeadlineTimer Deadline(300000);
    while (!QString::fromUtf8(Output).contains(Box) && Program.state() == QProcess::Running && !Deadline.hasExpired()) {
        Program.waitForReadyRead(1000);
        Output += Program.readAllStandardError();
    }
    QVERIFY2(QString::fromUtf8(Output).contains(Box), Output.constData());

    const qsizetype Before = Output.size();
    QCOMPARE(::kill(pid_t(Program.processId()), SIGTERM), 0);
    const bool Ended = Program.waitForFinished(120000);
    Output += Program.readAllStandardError();
    QVERIFY2(Ended, ("still running after SIGTERM:\n" + Output).constData());
    QCOMPARE(Program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Program.exitCode(), 0);
    const QString After = QString::fromUtf8(Output.mid(Before));
    QVERIFY2(!After.contains("pv.boxes: up:"), qPrintable(After));
    if (!Told.isEmpty())
        QVERIFY2(After.contains(Told.arg(Place.Folder())), qPrintable(After));
}

QTEST_GUILESS_MAIN(TSignalShutdownTest)
#include "tst_SignalShutdown.moc"
