#include "desktop/Autostart.h"
#include "platform/Errors.h"
#include "platform/TextFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString UserAutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString SystemAutostartFolder() { return QStringLiteral("/etc/xdg/autostart"); }

QString AutostartEntryFile(const QString& Folder, const QString& Name)
{
    QString F = Folder;
    if (!F.endsWith(QLatin1Char('/'))) F += QLatin1Char('/');
    return F + Name + QStringLiteral(".desktop");
}

QString DesktopExecArgument(const QString& Path)
{
    // Characters that make an argument need quotes, and those of them that
    // must be escaped inside the quotes.
    static const QString Reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#`()");
    static const QString EscapedInQuotes = QStringLiteral("\"`$\\");
    bool NeedsQuotes = Path.isEmpty();
    QString Arg;
    for (const QChar C : Path) {
        if (Reserved.contains(C) || C == QLatin1Char('\r')) NeedsQuotes = true;
        if (EscapedInQuotes.contains(C)) Arg += QLatin1Char('\\');
        Arg += C;
        // A literal "%" would otherwise read as a field code.
        if (C == QLatin1Char('%')) Arg += QLatin1Char('%');
    }
    if (NeedsQuotes) Arg = QLatin1Char('"') + Arg + QLatin1Char('"');
    // The value is a string, so its own escapes come last: a backslash of
    // the quoting becomes two, and control characters get their escapes.
    QString Value;
    for (const QChar C : Arg) {
        if (C == QLatin1Char('\\')) Value += QStringLiteral("\\\\");
        else if (C == QLatin1Char('\n')) Value += QStringLiteral("\\n");
        else if (C == QLatin1Char('\t')) Value += QStringLiteral("\\t");
        else if (C == QLatin1Char('\r')) Value += QStringLiteral("\\r");
        else Value += C;
    }
    return Value;
}

QByteArray AutostartEntry(const QString& Name, const QString& Executable, bool Hidden)
{
    QString E;
    E += QStringLiteral("[Desktop Entry]\n");
    E += QStringLiteral("Type=Application\n");
    E += QStringLiteral("Name=") + Name + QLatin1Char('\n');
    E += QStringLiteral("Exec=") + DesktopExecArgument(Executable) + QLatin1Char('\n');
    E += QStringLiteral("Terminal=false\n");
    if (Hidden) E += QStringLiteral("Hidden=true\n");
    return E.toUtf8();
}

void ApplyAutostartEntry(const QString& Folder, const QString& Name, const QString& Executable, bool On)
{
    const QString File = AutostartEntryFile(Folder, Name);
    if (!On) {
        QFile::remove(File); // absent or not removable: nothing to report
        return;
    }
    try {
        if (!QDir().mkpath(Folder)) throw EInOutError(Folder);
        WriteFileAtomic(File, AutostartEntry(Name, Executable));
    } catch (const std::exception&) {
        throw EPvError(QStringLiteral("Failed to set data for '%1'").arg(Name));
    }
}

void ApplyAutostart(const QString& UserFolder, const QString& SystemFolder, const QString& Name,
                    const QString& Executable, bool On)
{
    const QString Machine = AutostartEntryFile(SystemFolder, Name);
    QFile Earlier(Machine);
    if (Earlier.open(QIODevice::ReadOnly)) {
        const bool Ours = Earlier.readAll() == AutostartEntry(Name, Executable);
        Earlier.close();
        if (Ours) QFile::remove(Machine); // refused where the user may not: it stays
    }
    if (On || !QFileInfo::exists(Machine)) {
        ApplyAutostartEntry(UserFolder, Name, Executable, On);
        return;
    }
    try {
        if (QDir().mkpath(UserFolder))
            WriteFileAtomic(AutostartEntryFile(UserFolder, Name), AutostartEntry(Name, Executable, true));
    } catch (const std::exception&) {
        // Switching off reports nothing, as deleting an entry does.
    }
}
