#pragma once
#include "platform/Utf8.h"
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// What the command line of pelkovivozav-send asks for:
//   pelkovivozav-send [VALG] MODTAGER... TEKST
// Every positional but the last is a recipient and the last is the text
// ("-": standard input); with --standard every positional is a recipient.
struct TSendOptions {
    QStringList Recipients; // numbers or person names, as given
    QStringList Groups;     // --gruppe, in the order given
    QString From;           // --fra; empty: none given
    QString Standard;       // --standard; empty: the text is a positional
    QByteArray Text;        // the text argument's bytes (valid UTF-8), unless TextFromInput
    bool TextFromInput = false; // the text is "-": read from standard input
    bool Later = false;     // --senere
    QDateTime Moment;       // --senere: local time, whole seconds, after the moment of the call
    bool Replace = false;   // --erstat: characters the code page lacks become '?'
    bool DryRun = false;    // --proev: show what would be sent, send nothing
    bool AssumeYes = false; // --ja: every question answered yes
    bool Json = false;      // --json
};

enum class TParseStatus {
    Ok,
    Help,       // --help / -h
    Version,    // --version
    NoArguments, // nothing at all: the usage, as an error
    UsageError, // an unknown option, a missing value, no recipient, no text
    BadInput,   // a value that cannot be right: bad UTF-8, a moment not in the future
};

struct TParseResult {
    TParseStatus Status = TParseStatus::Ok;
    QString Error; // Danish, names what is wrong; empty for Ok, Help, Version, NoArguments
    TSendOptions Options;
};

// Reads the arguments (without the program's name) as the bytes the shell
// gave, decoded as UTF-8 whatever the locale says: cron runs with LANG=C,
// and the same command must mean the same there. --help and --version win
// over anything else given with them. Now is the moment --senere must come
// after.
TParseResult ParseSendOptions(const QList<QByteArray>& Arguments, const QDateTime& Now);


// "2026-12-24T09:00" or "2026-12-24T09:00:30", local time, as a moment;
// invalid for anything else, for a date or time that does not exist, and
// for a local time the clock skips (the spring change to summer time).
QDateTime ParseSendMoment(const QString& Text);

// The short usage that follows a usage error, and the whole help (--help):
// Danish, with the options and the exit statuses.
QString UsageText();
QString HelpText();
