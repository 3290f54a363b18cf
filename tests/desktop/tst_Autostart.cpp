#include "desktop/Autostart.h"
#include "platform/Errors.h"
#include "support/TestDir.h"
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

namespace {
const QString Name = QStringLiteral("Pelko Vivozav");

QStringList FilesIn(const QString& Folder) { return QDir(Folder).entryList(QDir::Files | QDir::Hidden); }

// desktop-file-validate's verdict on an entry: empty when it is clean.
QString Validate(const QString& File)
{
    QProcess P;
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(QStringLiteral("desktop-file-validate"), {File});
    if (!P.waitForFinished(30000)) return QStringLiteral("desktop-file-validate did not run");
    const QString Out = QString::fromUtf8(P.readAll()).trimmed();
    if (P.exitCode() != 0 && Out.isEmpty()) return QStringLiteral("exit code %1").arg(P.exitCode());
    return Out;
}
}

class TstAutostart : public QObject {
    Q_OBJECT
private slots:
    // The Exec value for executables in awkward places: quoted only where
    // needed, the characters that must be escaped inside quotes escaped, and
    // the escapes of a string value applied on top.
    void ExecQuoting_data()
    {
        QTest::addColumn<QString>("Path");
        QTest::addColumn<QString>("Exec");
        QTest::newRow("plain") << "/usr/bin/PelkoVivozav" << "/usr/bin/PelkoVivozav";
        QTest::newRow("blank") << "/opt/Pelko Vivozav/PelkoVivozav" << "\"/opt/Pelko Vivozav/PelkoVivozav\"";
        QTest::newRow("dollar") << "/opt/a$b/PelkoVivozav" << "\"/opt/a\\\\$b/PelkoVivozav\"";
        QTest::newRow("backslash") << "/opt/a\\b/PelkoVivozav" << "\"/opt/a\\\\\\\\b/PelkoVivozav\"";
        QTest::newRow("double quote") << "/opt/\"x\"/PelkoVivozav" << "\"/opt/\\\\\"x\\\\\"/PelkoVivozav\"";
        QTest::newRow("backtick") << "/opt/a`b/PelkoVivozav" << "\"/opt/a\\\\`b/PelkoVivozav\"";
        QTest::newRow("single quote") << "/home/o'neil/PelkoVivozav" << "\"/home/o'neil/PelkoVivozav\"";
        QTest::newRow("percent") << "/opt/100%/PelkoVivozav" << "/opt/100%%/PelkoVivozav";
        QTest::newRow("percent and blank") << "/opt/100 %/PelkoVivozav" << "\"/opt/100 %%/PelkoVivozav\"";
        QTest::newRow("semicolon and ampersand") << "/opt/a;b&c/PelkoVivozav" << "\"/opt/a;b&c/PelkoVivozav\"";
        QTest::newRow("tilde and hash") << "/opt/~a#b/PelkoVivozav" << "\"/opt/~a#b/PelkoVivozav\"";
        QTest::newRow("parentheses") << "/opt/Pelko (ny)/PelkoVivozav" << "\"/opt/Pelko (ny)/PelkoVivozav\"";
        QTest::newRow("line break") << "/opt/a\nb/PelkoVivozav" << "\"/opt/a\\nb/PelkoVivozav\"";
        QTest::newRow("tab") << "/opt/a\tb/PelkoVivozav" << "\"/opt/a\\tb/PelkoVivozav\"";
        QTest::newRow("Danish letters") << QString::fromUtf8("/opt/Søren/PelkoVivozav") << QString::fromUtf8("/opt/Søren/PelkoVivozav");
    }
    void ExecQuoting()
    {
        QFETCH(QString, Path);
        QFETCH(QString, Exec);
        QCOMPARE(DesktopExecArgument(Path), Exec);

        // And the whole entry is one the desktop accepts.
        TTestDir Dir;
        ApplyAutostartEntry(Dir.Path(), Name, Path, true);
        QCOMPARE(Validate(AutostartEntryFile(Dir.Path(), Name)), QString());
    }

    void OnAndOff()
    {
        TTestDir Dir;
        const QString Folder = Dir.File(QStringLiteral("autostart")); // created when missing
        const QString File = AutostartEntryFile(Folder, Name);
        QCOMPARE(File, Folder + QStringLiteral("/Pelko Vivozav.desktop"));

        ApplyAutostartEntry(Folder, Name, QStringLiteral("/opt/Pelko Vivozav/PelkoVivozav"), true);
        QFile F(File);
        QVERIFY(F.open(QIODevice::ReadOnly));
        const QByteArray Entry = F.readAll();
        F.close();
        QVERIFY(Entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(Entry.contains("\nName=Pelko Vivozav\n"));
        QVERIFY(Entry.contains("\nExec=\"/opt/Pelko Vivozav/PelkoVivozav\"\n"));

        // On twice, now from another place: the entry is replaced, never a
        // second one, and no temporary file is left.
        ApplyAutostartEntry(Folder, Name, QStringLiteral("/usr/bin/PelkoVivozav"), true);
        QCOMPARE(FilesIn(Folder), QStringList{QStringLiteral("Pelko Vivozav.desktop")});
        QVERIFY(F.open(QIODevice::ReadOnly));
        QVERIFY(F.readAll().contains("\nExec=/usr/bin/PelkoVivozav\n"));
        F.close();

        ApplyAutostartEntry(Folder, Name, QStringLiteral("/usr/bin/PelkoVivozav"), false);
        QVERIFY(FilesIn(Folder).isEmpty());
        // Off when there is none, or when there is not even a folder: silent.
        ApplyAutostartEntry(Folder, Name, QStringLiteral("/usr/bin/PelkoVivozav"), false);
        ApplyAutostartEntry(Dir.File(QStringLiteral("nowhere")), Name, QString(), false);
    }

    // The entry goes into the autostart folder of the user who runs the
    // program, root included: his configuration folder's "autostart".
    void UserFolder_data()
    {
        QTest::addColumn<QByteArray>("ConfigHome");
        QTest::addColumn<QString>("Folder");
        QTest::newRow("XDG_CONFIG_HOME") << QByteArray("/tmp/pv-config") << QStringLiteral("/tmp/pv-config/autostart");
        QTest::newRow("default") << QByteArray() << QDir::homePath() + QStringLiteral("/.config/autostart");
    }
    void UserFolder()
    {
        QFETCH(QByteArray, ConfigHome);
        QFETCH(QString, Folder);
        const QByteArray Old = qgetenv("XDG_CONFIG_HOME");
        const bool Had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        const auto Restore = qScopeGuard([&] {
            if (Had) qputenv("XDG_CONFIG_HOME", Old);
            else qunsetenv("XDG_CONFIG_HOME");
        });
        if (ConfigHome.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", ConfigHome);
        QCOMPARE(UserAutostartFolder(), Folder);
    }

    // A machine-wide entry of the same name, as an earlier build wrote when
    // run as root: removed where the user may and it starts this program;
    // where it stays, switching off puts a hidden entry in the user's folder
    // so that his session no longer starts the program.
    void EarlierMachineWideEntry_data()
    {
        QTest::addColumn<QString>("Machine"); // "ours", "another program's", "not removable"
        QTest::addColumn<bool>("On");
        QTest::addColumn<bool>("MachineStays");
        QTest::addColumn<QString>("UserEntry"); // "", "entry", "hidden"
        QTest::newRow("ours, on") << "ours" << true << false << "entry";
        QTest::newRow("ours, off") << "ours" << false << false << "";
        QTest::newRow("another program's, on") << "another program's" << true << true << "entry";
        QTest::newRow("another program's, off") << "another program's" << false << true << "hidden";
        QTest::newRow("not removable, on") << "not removable" << true << true << "entry";
        QTest::newRow("not removable, off") << "not removable" << false << true << "hidden";
    }
    void EarlierMachineWideEntry()
    {
        QFETCH(QString, Machine);
        QFETCH(bool, On);
        QFETCH(bool, MachineStays);
        QFETCH(QString, UserEntry);
        const QString Exe = QStringLiteral("/opt/Pelko Vivozav/PelkoVivozav");
        TTestDir Dir;
        const QString System = Dir.File(QStringLiteral("etc/xdg/autostart"));
        const QString User = Dir.File(QStringLiteral("home/.config/autostart"));
        QVERIFY(QDir().mkpath(System));
        const QString MachineEntry = AutostartEntryFile(System, Name);
        if (Machine == "ours") Dir.Write(QStringLiteral("etc/xdg/autostart/Pelko Vivozav.desktop"), AutostartEntry(Name, Exe));
        if (Machine == "another program's")
            Dir.Write(QStringLiteral("etc/xdg/autostart/Pelko Vivozav.desktop"), AutostartEntry(Name, QStringLiteral("/usr/bin/other")));
        // Where the user may not remove it: as root, where rights stop
        // nothing, an entry that is a folder stands in.
        if (Machine == "not removable") {
            if (RunningAsRoot()) {
                QVERIFY(QDir().mkpath(MachineEntry));
            } else {
                Dir.Write(QStringLiteral("etc/xdg/autostart/Pelko Vivozav.desktop"), AutostartEntry(Name, Exe));
                QVERIFY(QFile::setPermissions(System, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            }
        }
        const auto Unlock = qScopeGuard([&] {
            QFile::setPermissions(System, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });

        ApplyAutostart(User, System, Name, Exe, On);
        QCOMPARE(QFileInfo::exists(MachineEntry), MachineStays);
        const QString File = AutostartEntryFile(User, Name);
        if (UserEntry.isEmpty()) {
            QVERIFY(!QFile::exists(File));
            return;
        }
        QFile F(File);
        QVERIFY(F.open(QIODevice::ReadOnly));
        QCOMPARE(F.readAll(), AutostartEntry(Name, Exe, UserEntry == "hidden"));
        F.close();
        QCOMPARE(Validate(File), QString());

        // Switching on again replaces a hidden entry.
        ApplyAutostart(User, System, Name, Exe, true);
        QVERIFY(F.open(QIODevice::ReadOnly));
        QCOMPARE(F.readAll(), AutostartEntry(Name, Exe));
    }

    // A folder the user may not write to (the usual case of a user who is
    // not an administrator). Running as root, where rights stop nothing, a
    // folder that cannot exist (a file stands in its path) is the stand-in.
    void NoRights_data()
    {
        QTest::addColumn<bool>("Existing");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("folder cannot be made") << false;
    }
    void NoRights()
    {
        QFETCH(bool, Existing);
        TTestDir Dir;
        QString Folder;
        if (Existing && !RunningAsRoot()) {
            Folder = Dir.File(QStringLiteral("autostart"));
            QVERIFY(QDir().mkpath(Folder));
            QVERIFY(QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else {
            Dir.Write(QStringLiteral("file"), "x");
            Folder = Dir.File(QStringLiteral("file/autostart"));
        }
        try {
            ApplyAutostartEntry(Folder, Name, QStringLiteral("/usr/bin/PelkoVivozav"), true);
            QFAIL("no error raised");
        } catch (const EPvError& E) {
            QCOMPARE(E.Message(), QStringLiteral("Failed to set data for 'Pelko Vivozav'"));
        }
        QVERIFY(!QFile::exists(AutostartEntryFile(Folder, Name)));
        // Switching off there is silent.
        ApplyAutostartEntry(Folder, Name, QString(), false);
        QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TstAutostart)
#include "tst_Autostart.moc"
