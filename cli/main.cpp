#include "cli/Questions.h"
#include "cli/SendOptions.h"
#include "cli/SendReport.h"
#include "cli/SendRun.h"
#include "desktop/DataFolder.h"
#include "PvConfig.h"
#include <QCoreApplication>
#include <QFile>

// pelkovivozav-send: sends one SMS from a shell or from cron with what the
// window has set up (account, address book, standard messages).
int main(int argc, char** argv)
{
    // The arguments as the shell gave their bytes: they are UTF-8 whatever
    // the locale says (cron runs with LANG=C).
    QList<QByteArray> Arguments;
    for (int I = 1; I < argc; ++I)
        Arguments.append(QByteArray(argv[I]));

    QCoreApplication App(argc, argv);
    App.setApplicationName(QStringLiteral("PelkoVivozav"));

    QFile In, Out, Err;
    if (!In.open(stdin, QIODevice::ReadOnly) || !Out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)
        || !Err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return ExitIoError;

    const TParseResult Parsed = ParseSendOptions(Arguments, QDateTime::currentDateTime());
    switch (Parsed.Status) {
    case TParseStatus::Help:
        Out.write(HelpText().toUtf8());
        return ExitSent;
    case TParseStatus::Version:
        Out.write("pelkovivozav-send " PV_VERSION "\n");
        return ExitSent;
    case TParseStatus::NoArguments:
        Err.write(UsageText().toUtf8());
        return ExitUsage;
    case TParseStatus::UsageError:
        Err.write((QStringLiteral("pelkovivozav-send: ") + Parsed.Error + QLatin1Char('\n') + UsageText()).toUtf8());
        return ExitUsage;
    case TParseStatus::BadInput:
    case TParseStatus::Ok:
        break;
    }

    TTerminalQuestions Questions;
    TSendConsole Console{ProgramDataFolder(), In, Out, Err, Questions};
    Console.ChoosesConnections = true;
    if (Parsed.Status == TParseStatus::BadInput) {
        TRunResult Bad;
        Bad.Outcome = TRunOutcome::BadInput;
        Bad.Errors = QStringList{Parsed.Error};
        return WriteResult(Console, Parsed.Options, nullptr, Bad);
    }
    // The send itself: SendRun.h.
    return RunSend(Parsed.Options, Console);
}
