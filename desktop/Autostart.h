#pragma once
#include <QByteArray>
#include <QString>

// Starting the program with the desktop session: a freedesktop autostart
// entry in the machine-wide autostart folder, the counterpart of a value
// under the local machine's Run key. The entry is named after the window
// caption and starts the running executable.

// The machine-wide autostart folder (read by every user's session).
QString SystemAutostartFolder();

// The file of the entry named Name in Folder: "<Folder>/<Name>.desktop".
QString AutostartEntryFile(const QString& Folder, const QString& Name);

// Path quoted as one argument of a desktop entry's Exec key: left bare when
// it holds no reserved character, otherwise in double quotes with the
// characters that must be escaped there escaped; "%" doubled; and the
// escapes of a string value on top of that.
QString DesktopExecArgument(const QString& Path);

// The whole entry, UTF-8 with LF line ends.
QByteArray AutostartEntry(const QString& Name, const QString& Executable);

// On: writes the entry (atomically, replacing an entry of the same name;
// the folder is created when missing). Off: deletes it, silently when it is
// absent or cannot be deleted. When the entry cannot be written, raises
// EPvError "Failed to set data for '<Name>'".
void ApplyAutostartEntry(const QString& Folder, const QString& Name, const QString& Executable, bool On);
