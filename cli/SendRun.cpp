#include "cli/SendRun.h"
#include "cli/Questions.h"
#include "cli/SendPrepare.h"
#include "logs/Logs.h"
#include "platform/IniFile.h"
#include "settings/Settings.h"
#include <QFile>
#include <QIODevice>
#include <QJsonDocument>

void WritePreview(TSendConsole& Console, const TSendOptions& Options, const TSendPreview& Preview)
{
    if (Options.Json)
        return;
    Console.Out.write(PreviewText(Preview).toUtf8());
    // Seen before any question on the terminal, and before a send that may
    // take a while.
    if (auto* File = qobject_cast<QFile*>(&Console.Out))
        File->flush();
}

int WriteResult(TSendConsole& Console, const TSendOptions& Options, const TSendPreview* Preview,
                const TSendResult& Result)
{
    const int Status = ExitStatusFor(Result.Outcome);
    if (Options.Json) {
        Console.Out.write(QJsonDocument(ReportJson(Preview, Result)).toJson(QJsonDocument::Indented));
    } else {
        static const TSendPreview NoPreview;
        (Status == ExitSent ? Console.Out : Console.Err).write(ResultText(Result, Preview ? *Preview : NoPreview).toUtf8());
    }
    return Status;
}

// ---------------------------------------------------------------------------
// STUB: to be replaced by the send on the account (TSendRun on TAccount, or
// the hand-over to a running window). Until then it prepares, shows and asks
// as the real one will, with the prices and the balance unknown, and then
// reports that the service could not be reached: nothing is ever sent.
// ---------------------------------------------------------------------------
int RunSend(const TSendOptions& Options, TSendConsole& Console)
{
    const TDataFiles Files(Console.DataFolder);
    const TPreparedSend Prepared = PrepareSend(Options, Files, [&Console] { return Console.In.readAll(); });
    TSendResult Result;
    if (!Prepared.Ok) {
        Result.Outcome = Prepared.Failure;
        Result.Errors = Prepared.Errors;
        return WriteResult(Console, Options, nullptr, Result);
    }
    TSendPreview Preview = MakePreview(Prepared.Text, Prepared.Recipients, Prepared.From, 0, 0, false);
    Preview.Later = Options.Later;
    Preview.Moment = Options.Moment;
    WritePreview(Console, Options, Preview);
    if (Options.DryRun) {
        Result.Outcome = TRunOutcome::DryRun;
        return WriteResult(Console, Options, &Preview, Result);
    }
    const TIniFile Settings(Files.IniFileName);
    if (!HasCredentials(Settings)) {
        Result.Outcome = TRunOutcome::NotSetUp;
        return WriteResult(Console, Options, &Preview, Result);
    }
    QString Deciding;
    switch (AskBeforeSend(Console.Questions, Options.AssumeYes, Settings, Preview.Figures.MessageCount,
                          Preview.Figures.Cost, Preview.PricesKnown, Preview.BalanceKnown, Preview.Balance, Deciding)) {
    case TQuestions::TAnswer::Yes: break;
    case TQuestions::TAnswer::No:
        Result.Outcome = TRunOutcome::Declined;
        return WriteResult(Console, Options, &Preview, Result);
    case TQuestions::TAnswer::NoTerminal:
        Result.Outcome = TRunOutcome::NoTerminal;
        Result.Errors = QStringList{NoTerminalText(Deciding)};
        return WriteResult(Console, Options, &Preview, Result);
    }
    Result.Outcome = TRunOutcome::NoConnection;
    return WriteResult(Console, Options, &Preview, Result);
}
