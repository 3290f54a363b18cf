/*
 * Finds the data folder and the version log by a choice fixed at build time. Both folder functions
 * return a path ending in a slash, so a file name can be appended directly.
 */
#include "desktop/DataFolder.h"
#include "PvDesktopConfig.h"
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

TDataPlace BuiltDataPlace()
{
    return PV_USER_DATA_FOLDER ? TDataPlace::UserDataFolder : TDataPlace::BesideExecutable;
}

QString PortableDataFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

QString UserDataFolder()
{
    const QString Folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/PelkoVivozav/");
    // mkpath also succeeds when the folder already exists, so repeated calls are fine.
    QDir().mkpath(Folder);
    return Folder;
}

QString ProgramDataFolder()
{
    return BuiltDataPlace() == TDataPlace::UserDataFolder ? UserDataFolder() : PortableDataFolder();
}

QString VersionLogFile(const TDataFiles& Files)
{
    if (BuiltDataPlace() == TDataPlace::UserDataFolder) return QStringLiteral(PV_SHIPPED_FILES_FOLDER "/Versionslog.txt");
    return Files.VersionLogFileName;
}
