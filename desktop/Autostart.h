#pragma once
#include <QByteArray>
#include <QString>

// Starting the program with the desktop session: a freedesktop autostart
// entry, the counterpart of a value under the Run key. It goes into the
// autostart folder of the user who runs the program, so that it serves the
// person who asks for it, whoever he is (root too), and no one else. The
// entry is named after the window caption and starts the running executable.

// The user's own autostart folder: "autostart" in the user's configuration
// folder ($XDG_CONFIG_HOME, by default ~/.config).
QString UserAutostartFolder();

// The machine-wide autostart folder (read by every user's session), where
// earlier builds put the entry when run as root.
QString SystemAutostartFolder();

// The file of the entry named Name in Folder: "<Folder>/<Name>.desktop".
QString AutostartEntryFile(const QString& Folder, const QString& Name);

// Path quoted as one argument of a desktop entry's Exec key: left bare when
// it holds no reserved character, otherwise in double quotes with the
// characters that must be escaped there escaped; "%" doubled; and the
// escapes of a string value on top of that.
QString DesktopExecArgument(const QString& Path);

// The whole entry, UTF-8 with LF line ends. Hidden: an entry that starts
// nothing, by which a user switches off a machine-wide entry of the same
// name for himself.
QByteArray AutostartEntry(const QString& Name, const QString& Executable, bool Hidden = false);

// On: writes the entry (atomically, replacing an entry of the same name;
// the folder is created when missing). Off: deletes it, silently when it is
// absent or cannot be deleted. When the entry cannot be written, raises
// EPvError "Failed to set data for '<Name>'".
void ApplyAutostartEntry(const QString& Folder, const QString& Name, const QString& Executable, bool On);

// The whole setting for the user who runs the program. First a machine-wide
// entry in SystemFolder that starts this executable (an earlier build's) is
// removed where the user may remove it; other users' sessions then no
// longer start the program. Then, in UserFolder: on, the entry (errors as
// ApplyAutostartEntry); off, no entry, or, while a machine-wide entry of the
// name stays in SystemFolder, a hidden entry that switches it off for this
// user (silently skipped when it cannot be written).
void ApplyAutostart(const QString& UserFolder, const QString& SystemFolder, const QString& Name,
                    const QString& Executable, bool On);
