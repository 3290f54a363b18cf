#pragma once
#include "logs/Logs.h"
#include <QString>

// Where the data files live. The portable build keeps them beside the
// executable. An installed program's folder is not writable by its user, so
// the packaged build is made (by a build option, never guessed at run time)
// to keep the same files, in the same formats, in the user's data folder.
enum class TDataPlace { BesideExecutable, UserDataFolder };

// The place this build was configured for.
TDataPlace BuiltDataPlace();

// The folder of the running executable.
QString PortableDataFolder();
// "<XDG data home>/PelkoVivozav/", created when missing.
QString UserDataFolder();
// The data folder of this build.
QString ProgramDataFolder();

// The version history the about page opens: beside the executable in the
// portable build, among the installed program's shared files otherwise.
QString VersionLogFile(const TDataFiles& Files);
