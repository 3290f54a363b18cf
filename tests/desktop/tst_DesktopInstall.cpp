#include "desktop/DataFolder.h"
#include "support/TestDir.h"
#include "PvConfig.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString AppId = QStringLiteral(PV_APP_ID_FOR_TEST);

struct TRun {
    int ExitCode = -1;
    QString Output;
};

TRun Run(const QString& Program, const QStringList& Args, int TimeoutMs = 120000)
{
    QProcess P;
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(Program, Args);
    TRun R;
    if (!P.waitForFinished(TimeoutMs)) {
        P.kill();
        P.waitForFinished();
        R.Output = Program + QStringLiteral(" did not finish");
        return R;
    }
    R.ExitCode = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    R.Output = QString::fromUtf8(P.readAll());
    return R;
}

// Width and height from a PNG file's header.
QSize PngSize(const QString& File)
{
    QFile F(File);
    if (!F.open(QIODevice::ReadOnly)) return {};
    const QByteArray H = F.read(24);
    if (H.size() < 24 || !H.startsWith("\x89PNG\r\n\x1a\n") || H.mid(12, 4) != "IHDR") return {};
    auto Be = [&](int At) {
        return int((uchar(H[At]) << 24) | (uchar(H[At + 1]) << 16) | (uchar(H[At + 2]) << 8) | uchar(H[At + 3]));
    };
    return QSize(Be(16), Be(20));
}

QByteArray ReadAll(const QString& File)
{
    QFile F(File);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// The value of Key in a desktop entry.
QString EntryValue(const QByteArray& Entry, const QByteArray& Key)
{
    for (const QByteArray& Line : Entry.split('\n'))
        if (Line.startsWith(Key + '=')) return QString::fromUtf8(Line.mid(Key.size() + 1));
    return {};
}
}

class TstDesktopInstall : public QObject {
    Q_OBJECT
    QTemporaryDir FPrefix;

private slots:
    void initTestCase()
    {
        QVERIFY(FPrefix.isValid());
        const TRun R = Run(QStringLiteral("cmake"), {QStringLiteral("--install"), BinaryDir(), QStringLiteral("--prefix"), FPrefix.path()});
        QVERIFY2(R.ExitCode == 0, qPrintable(R.Output));
    }

    void HoldsEveryFile()
    {
        const QDir P(FPrefix.path());
        QStringList Expected{QStringLiteral("bin/PelkoVivozav"),
                             QStringLiteral("share/applications/%1.desktop").arg(AppId),
                             QStringLiteral("share/metainfo/%1.metainfo.xml").arg(AppId),
                             QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(AppId),
                             QStringLiteral("share/pelkovivozav/Versionslog.txt")};
        for (int Size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString Png = QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(Size).arg(AppId);
            Expected << Png;
            QCOMPARE(PngSize(P.filePath(Png)), QSize(Size, Size));
        }
        for (const QString& F : Expected) QVERIFY2(QFile::exists(P.filePath(F)), qPrintable(F));
        QVERIFY(QFileInfo(P.filePath(QStringLiteral("bin/PelkoVivozav"))).isExecutable());
        // The version history exactly as shipped: code page 1252, CR LF.
        const QByteArray Log = ReadAll(P.filePath(QStringLiteral("share/pelkovivozav/Versionslog.txt")));
        QCOMPARE(Log, ReadAll(SourceDir() + QStringLiteral("/desktop/Versionslog.txt")));
        QVERIFY(Log.contains("Version " PV_RELEASE_TEXT "\r\n"));
        QVERIFY(Log.contains("sp\xf8rger"));
        QVERIFY(!Log.contains('\n' + QByteArray(1, '\n')) && Log.count('\n') == Log.count("\r\n"));
    }

    // The entry names the installed program and the installed icon, and
    // passes the desktop's checks; so does the metainfo.
    void DesktopEntryAndMetainfo()
    {
        const QDir P(FPrefix.path());
        const QString Desktop = P.filePath(QStringLiteral("share/applications/%1.desktop").arg(AppId));
        const QString Meta = P.filePath(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(AppId));
        TRun R = Run(QStringLiteral("desktop-file-validate"), {Desktop});
        QVERIFY2(R.ExitCode == 0 && R.Output.trimmed().isEmpty(), qPrintable(R.Output));
        R = Run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), Meta});
        QVERIFY2(R.ExitCode == 0, qPrintable(R.Output));

        const QByteArray Entry = ReadAll(Desktop);
        QCOMPARE(EntryValue(Entry, "Name"), QStringLiteral("Pelko Vivozav"));
        QVERIFY(EntryValue(Entry, "Comment").contains(QStringLiteral("Send SMS fra din pc")));
        QCOMPARE(EntryValue(Entry, "Icon"), AppId);
        QVERIFY(QFile::exists(P.filePath(QStringLiteral("bin/") + EntryValue(Entry, "Exec"))));
        const QByteArray Metainfo = ReadAll(Meta);
        QVERIFY(Metainfo.contains("<launchable type=\"desktop-id\">" + AppId.toUtf8() + ".desktop</launchable>"));
        QVERIFY(Metainfo.contains("<caption>"));
    }

    // The installed program, started from its entry's command by a user with
    // a fresh home, keeps its data files in the place this build was made
    // for, and nowhere else.
    void InstalledProgramWritesItsData()
    {
        QTemporaryDir Home;
        QVERIFY(Home.isValid());
        const QString Bin = FPrefix.path() + QStringLiteral("/bin/");
        const QString UserData = Home.path() + QStringLiteral("/.local/share/PelkoVivozav/");
        const bool User = BuiltDataPlace() == TDataPlace::UserDataFolder;
        const QString Expected = User ? UserData : Bin;

        QProcess Program;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        for (const char* Var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
            Env.remove(QString::fromLatin1(Var));
        Env.insert(QStringLiteral("HOME"), Home.path());
        Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Env.insert(QStringLiteral("PATH"), Bin + QLatin1Char(':') + Env.value(QStringLiteral("PATH")));
        Program.setProcessEnvironment(Env);
        Program.setWorkingDirectory(Home.path());
        Program.setProcessChannelMode(QProcess::ForwardedChannels);
        const QByteArray Entry = ReadAll(FPrefix.path() + QStringLiteral("/share/applications/%1.desktop").arg(AppId));
        // The command as a launcher runs it: looked up on the user's PATH.
        const QString Command = QStandardPaths::findExecutable(EntryValue(Entry, "Exec"),
                                                               Env.value(QStringLiteral("PATH")).split(QLatin1Char(':')));
        QCOMPARE(Command, Bin + QStringLiteral("PelkoVivozav"));
        Program.start(Command, {});
        QVERIFY(Program.waitForStarted(10000));
        // Started: "Program start" is in the log. The first run's version
        // notice is open then; ending the program closes it.
        const bool Started = QTest::qWaitFor([&] { return ReadAll(Expected + QStringLiteral("Log.txt")).contains("Program start"); }, 60000);
        Program.terminate(); // SIGTERM to this process id: an orderly end
        if (!Program.waitForFinished(30000)) {
            Program.kill();
            Program.waitForFinished();
        }
        QVERIFY(Started);
        QVERIFY(ReadAll(Expected + QStringLiteral("Log.txt")).contains("Program stop"));
        // No data file in the other place. A session without a runtime
        // folder of its own gets the user's private folder for the program's
        // socket in his data folder, and that is all.
        if (User) {
            QVERIFY(!QFile::exists(Bin + QStringLiteral("Log.txt")));
        } else {
            const QStringList There = QDir(UserData).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            QVERIFY2(There.isEmpty() || There == QStringList{QStringLiteral("Privat")}, qPrintable(There.join(' ')));
            QVERIFY(QDir(UserData + QStringLiteral("Privat")).isEmpty());
        }
    }

    // Where the packaged build keeps its files: the user's data folder,
    // which follows the desktop's setting for it and is made when missing.
    void UserDataFolder_data()
    {
        QTest::addColumn<bool>("XdgDataHome");
        QTest::newRow("default") << false;
        QTest::newRow("XDG_DATA_HOME set") << true;
    }
    void UserDataFolder()
    {
        QFETCH(bool, XdgDataHome);
        QTemporaryDir Home;
        const QByteArray OldHome = qgetenv("HOME"), OldXdg = qgetenv("XDG_DATA_HOME");
        const bool HadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("HOME", Home.path().toUtf8());
        if (XdgDataHome) qputenv("XDG_DATA_HOME", (Home.path() + QStringLiteral("/data")).toUtf8());
        else qunsetenv("XDG_DATA_HOME");
        const QString Folder = ::UserDataFolder();
        qputenv("HOME", OldHome);
        if (HadXdg) qputenv("XDG_DATA_HOME", OldXdg);
        else qunsetenv("XDG_DATA_HOME");
        QCOMPARE(Folder, Home.path() + (XdgDataHome ? QStringLiteral("/data/PelkoVivozav/") : QStringLiteral("/.local/share/PelkoVivozav/")));
        QVERIFY(QFileInfo(Folder).isDir());
        QCOMPARE(TDataFiles(Folder).IniFileName, Folder + QStringLiteral("PelkoVivozav.ini"));
    }
};

QTEST_GUILESS_MAIN(TstDesktopInstall)
#include "tst_DesktopInstall.moc"
