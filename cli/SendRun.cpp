#include "cli/SendRun.h"
#include "addressbook/NumberRules.h"
#include "cli/AccountSession.h"
#include "messages/PersonalText.h"
#include "messages/SendMany.h"
#include "messages/HandedOverSends.h"
#include "platform/Prompter.h"
#include "platform/SingleInstance.h"
#include "service/HttpClient.h"
#include "service/AccountRules.h"
#include "cli/Questions.h"
#include "cli/SendPrepare.h"
#include "logs/Logs.h"
#include "platform/IniFile.h"
#include "settings/Settings.h"
#include <QFile>
#include <QIODevice>
#include <QJsonDocument>
#include <QThread>
#include <algorithm>
#include <future>
#include <vector>
#include <QElapsedTimer>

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
                const TRunResult& Result)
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


namespace {

// The account's figures, wherever they come from (the command's own logon,
// or the window that holds the folder), are the window's status answer.
using TAccountFigures = TStatusAnswer;

// What the command does once it knows where it sends from: shows the
// figures, asks, sends through Send and reports. Send returns the result
// with its outcome, or is not called at all.
class TRun {
public:
    TRun(const TSendOptions& Options, TSendConsole& Console, const TPreparedSend& Prepared)
        : FOptions(Options)
        , FConsole(Console)
        , FPrepared(Prepared)
    {
    }

    // The sender number the window would send from: the one saved (the
    // first the account offers) or the one asked for, when it is one of
    // them. False with the result written when it is not.
    bool ChooseSender(const TAccountFigures& Figures, AnsiString& From, int& Status)
    {
        if (FPrepared.From.isEmpty()) {
            From = Figures.SenderNumbers.value(0);
            return true;
        }
        for (const AnsiString& Number : Figures.SenderNumbers)
            if (NumberIdentity(CleanNumber(Number)) == NumberIdentity(CleanNumber(FPrepared.From))) {
                From = Number;
                return true;
            }
        TRunResult Bad;
        Bad.Outcome = TRunOutcome::BadInput;
        QStringList Offered;
        for (const AnsiString& Number : Figures.SenderNumbers) Offered << AnsiToQString(Number);
        Bad.Errors << QString::fromUtf8("Kontoen kan ikke sende fra %1; den sender fra: %2.")
                          .arg(AnsiToQString(FPrepared.From), Offered.join(QStringLiteral(", ")));
        Status = WriteResult(FConsole, FOptions, nullptr, Bad);
        return false;
    }

    // Shows, asks and sends. SendIt makes the requests (one for a text
    // without fields, one per distinct text for a text with them) and
    // fills the result.
    int Go(const TAccountFigures& Figures, const TIniFile& Settings,
           const std::function<void(const QList<TSendInput>&, TRunResult&)>& SendIt)
    {
        AnsiString From;
        int Status = 0;
        if (!ChooseSender(Figures, From, Status)) return Status;
        TSendInput Input;
        Input.Scheduled = FOptions.Later;
        Input.Date = FOptions.Moment.date();
        Input.Time = FOptions.Moment.time();
        Input.FromNumber = From;
        Input.Text = FPrepared.Text;
        Input.Entries = FPrepared.Recipients.Entries;
        // The window's own grouping: a text without fields is the one
        // request it always was; unknown fields were refused in PrepareSend.
        const TPersonalText Text(FPrepared.Text);
        const QList<TSendInput> Inputs = PersonalSends(Input, Text, FPrepared.Fields);
        TSendPreview Preview = MakePreview(Text, FPrepared.Recipients, FPrepared.Fields, Inputs, From,
                                           Figures.DomesticPrice, Figures.ForeignPrice, Figures.PricesKnown);
        Preview.Balance = Figures.Balance;
        Preview.BalanceKnown = Figures.BalanceKnown;
        Preview.Later = FOptions.Later;
        Preview.Moment = FOptions.Moment;
        WritePreview(FConsole, FOptions, Preview);
        TRunResult Result;
        if (FOptions.DryRun) {
            Result.Outcome = TRunOutcome::DryRun;
            return WriteResult(FConsole, FOptions, &Preview, Result);
        }
        QString Deciding;
        TQuestions::TAnswer Answer = AskMissingFields(FConsole.Questions, FOptions.AssumeYes, Preview.Missing, Deciding);
        if (Answer == TQuestions::TAnswer::Yes)
            Answer = AskBeforeSend(FConsole.Questions, FOptions.AssumeYes, Settings, Preview.Figures.MessageCount,
                                   Preview.Figures.Cost, Preview.PricesKnown, Preview.BalanceKnown, Preview.Balance,
                                   Deciding);
        switch (Answer) {
        case TQuestions::TAnswer::Yes: break;
        case TQuestions::TAnswer::No:
            Result.Outcome = TRunOutcome::Declined;
            return WriteResult(FConsole, FOptions, &Preview, Result);
        case TQuestions::TAnswer::NoTerminal:
            Result.Outcome = TRunOutcome::NoTerminal;
            Result.Errors = QStringList{NoTerminalText(Deciding)};
            return WriteResult(FConsole, FOptions, &Preview, Result);
        }
        SendIt(Inputs, Result);
        return WriteResult(FConsole, FOptions, &Preview, Result);
    }

    TRunOutcome Accepted() const { return FOptions.Later ? TRunOutcome::Scheduled : TRunOutcome::Sent; }

private:
    const TSendOptions& FOptions;
    TSendConsole& FConsole;
    const TPreparedSend& FPrepared;
};

// A prompter for errors that escape the account's own handling: there is
// no window to show them in, so they go to standard error.
class TConsolePrompter : public TPrompter {
public:
    explicit TConsolePrompter(QIODevice& Err) : FErr(Err) {}
    void Information(const QString&, const QString& Text) override { Say(Text); }
    void Error(const QString&, const QString& Text) override { Say(Text); }
    bool Question(const QString&, const QString& Text, bool, TQuestionIcon) override
    {
        Say(Text);
        return false;
    }
    bool InputBox(const QString&, const QString&, QString&, int) override { return false; }

private:
    void Say(const QString& Text) { FErr.write((QStringLiteral("pelkovivozav-send: ") + Text + '\n').toUtf8()); }
    QIODevice& FErr;
};

int WriteOutcome(TSendConsole& Console, const TSendOptions& Options, TRunOutcome Outcome, const QStringList& Errors = {})
{
    TRunResult R;
    R.Outcome = Outcome;
    R.Errors = Errors;
    return WriteResult(Console, Options, nullptr, R);
}

// The command on its own: it holds the folder and talks to the service.
int SendAlone(const TSendOptions& Options, TSendConsole& Console, const TPreparedSend& Prepared,
              const TDataFiles& Files)
{
    const TIniFile Settings(Files.IniFileName);
    if (!HasCredentials(Settings)) {
        // A look at the text and the recipients needs no account: without
        // one, the price and the balance are unknown.
        if (Options.DryRun) return TRun(Options, Console, Prepared).Go({}, Settings, {});
        return WriteOutcome(Console, Options, TRunOutcome::NotSetUp);
    }
    TConsolePrompter Prompter(Console.Err);
    TAccountSession Session(Settings, Files, Console.Endpoint, Console.Clock, Prompter);
    TRunResult Failure;
    switch (Session.LogOn()) {
    case TLogonEnd::LoggedOn: break;
    case TLogonEnd::NoCredentials: return WriteOutcome(Console, Options, TRunOutcome::NotSetUp);
    case TLogonEnd::Refused:
        Failure.Outcome = TRunOutcome::LogonRefused;
        Failure.Mobile = ReadCredentials(Settings).Mobile;
        Failure.LogonRefusal = Session.Account().LogonRefusal();
        return WriteResult(Console, Options, nullptr, Failure);
    case TLogonEnd::NeverLeft:
    case TLogonEnd::NoAnswer:
        // Nothing was sent: only the logon went, or tried to.
        return WriteOutcome(Console, Options, TRunOutcome::NoConnection);
    }
    TRun Run(Options, Console, Prepared);
    return Run.Go(AccountStatus(Session.Account()), Settings, [&](const QList<TSendInput>& Inputs, TRunResult& Result) {
        const auto SayError = [&](const QString& Error) {
            Console.Err.write((QStringLiteral("pelkovivozav-send: ") + Error + '\n').toUtf8());
        };
        if (Inputs.size() == 1) {
            QString RecordError;
            const TSendResult Sent = Session.Send(Inputs.first(), RecordError);
            if (!RecordError.isEmpty()) SayError(RecordError);
            switch (Sent.Kind) {
            case TSendResult::TKind::Accepted: Result.Outcome = Run.Accepted(); break;
            case TSendResult::TKind::Refused:
                Result.Outcome = TRunOutcome::Refused;
                Result.Service = Sent.Outcome;
                break;
            case TSendResult::TKind::Failed:
                Result.Outcome = MayHaveBeenSent(Sent.Failure) ? TRunOutcome::Unknown : TRunOutcome::NoConnection;
                break;
            }
        } else {
            // Several texts: the window's send of many, a few on their way
            // at once, each with its log line and record.
            const TSendManySummary Summary = Session.SendMany(Inputs);
            for (const QString& Error : Summary.Errors) SayError(Error);
            Result.Requests = RequestResults(Summary);
            Result.Outcome = CombinedOutcome(Result.Requests);
        }
        if (Session.RefreshBalance() && Session.Account().BalanceKnown()) {
            Result.BalanceAfter = Session.Account().Balance();
            Result.BalanceAfterKnown = true;
        }
    });
}

// A send handed over to the window, as the command tells it; the service's
// code and text for a refusal. Gone: the window went before it took it.
TRunOutcome HandedOutcome(const THandOverResult& Handed, TRunOutcome Accepted, TSendOutcome& Service, bool& Gone)
{
    switch (Handed.End) {
    case THandOverEnd::NotReached:
    case THandOverEnd::NotTaken: Gone = true; return TRunOutcome::Busy;
    case THandOverEnd::Busy:
    case THandOverEnd::Unsupported:
    case THandOverEnd::BadAnswer: return TRunOutcome::Busy;
    case THandOverEnd::OutcomeUnknown: return TRunOutcome::Unknown;
    case THandOverEnd::Answered: break;
    }
    const TOutcome& O = Handed.Outcome;
    switch (O.Kind) {
    case TOutcomeKind::Accepted: return Accepted;
    case TOutcomeKind::Refused:
        Service.Code = O.ServiceCode;
        Service.Error = O.ErrorText;
        return TRunOutcome::Refused;
    case TOutcomeKind::NeverLeft: return TRunOutcome::NoConnection;
    case TOutcomeKind::NoAnswer:
    case TOutcomeKind::BadAnswer: return TRunOutcome::Unknown;
    case TOutcomeKind::NotLoggedOn:
    case TOutcomeKind::Busy: return TRunOutcome::Busy;
    }
    return TRunOutcome::Unknown;
}

TSendRequest HandOverRequest(const TSendInput& Input)
{
    TSendRequest Request;
    Request.Sender = Input.FromNumber;
    Request.Text = Input.Text;
    Request.Recipients = Input.Entries;
    Request.Scheduled = Input.Scheduled;
    if (Input.Scheduled) Request.When = SendDateText(Input.Date, Input.Time);
    return Request;
}

// The window holds the folder: it sends, the command asks and tells.
// False (with nothing sent or written) when the window went away before
// it took the send: the command then tries the folder again.
bool SendThroughWindow(const TSendOptions& Options, TSendConsole& Console, const TPreparedSend& Prepared,
                       const TDataFiles& Files, const QString& ServerName, int& Status)
{
    const THandOverResult Asked = AskStatus(ServerName);
    if (Asked.End == THandOverEnd::NotReached || Asked.End == THandOverEnd::NotTaken) return false;
    if (Asked.End != THandOverEnd::Answered) {
        Status = WriteOutcome(Console, Options, TRunOutcome::Busy);
        return true;
    }
    const TStatusAnswer& S = Asked.Status;
    if (!S.MayTakeSend) {
        const TIniFile Settings(Files.IniFileName);
        if (!HasCredentials(Settings)) {
            Status = WriteOutcome(Console, Options, TRunOutcome::NotSetUp);
        } else if (!S.LogonRefusal.isEmpty()) {
            TRunResult R;
            R.Outcome = TRunOutcome::LogonRefused;
            R.Mobile = ReadCredentials(Settings).Mobile;
            R.LogonRefusal = S.LogonRefusal;
            Status = WriteResult(Console, Options, nullptr, R);
        } else {
            // Logging on, or waiting to try again: worth a later try.
            Status = WriteOutcome(Console, Options, TRunOutcome::Busy,
                                  {QString::fromUtf8("Pelko Vivozav er ikke logget på endnu.")});
        }
        return true;
    }
    const TIniFile Settings(Files.IniFileName);
    TRun Run(Options, Console, Prepared);
    bool Gone = false;
    Status = Run.Go(S, Settings, [&](const QList<TSendInput>& Inputs, TRunResult& Result) {
        const auto NoteBalance = [&Result](const THandOverResult& Handed) {
            const AnsiString& After = Handed.Outcome.BalanceAfter;
            if (Handed.End != THandOverEnd::Answered || After.isEmpty() || After == UnknownBalanceText) return;
            Result.BalanceAfter = After;
            Result.BalanceAfterKnown = true;
        };
        if (Inputs.size() == 1) {
            const THandOverResult Handed = HandOverSend(ServerName, HandOverRequest(Inputs.first()));
            Result.Outcome = HandedOutcome(Handed, Run.Accepted(), Result.Service, Gone);
            NoteBalance(Handed);
            return;
        }
        // The protocol carries one request: each text is handed over on a
        // connection of its own, and the window sends it as its send button
        // would. A few go at once, as the window's own lists do: one at a
        // time, each would wait for its answer and the balance after it.
        QList<THandOverResult> Handed(Inputs.size());
        qsizetype HandedOver = 0;
        bool WindowWent = false;
        while (HandedOver < Inputs.size() && !WindowWent) {
            const qsizetype End = std::min<qsizetype>(Inputs.size(), HandedOver + SendManyInFlight);
            std::vector<std::future<THandOverResult>> Wave;
            for (qsizetype I = HandedOver; I < End; ++I)
                Wave.push_back(std::async(std::launch::async, [&ServerName, &Inputs, I] {
                    return HandOverSend(ServerName, HandOverRequest(Inputs[I]));
                }));
            for (qsizetype I = HandedOver; I < End; ++I) {
                Handed[I] = Wave[size_t(I - HandedOver)].get();
                WindowWent = WindowWent || Handed[I].End == THandOverEnd::NotReached
                             || Handed[I].End == THandOverEnd::NotTaken;
            }
            HandedOver = End;
        }
        if (WindowWent && std::all_of(Handed.cbegin(), Handed.cbegin() + HandedOver, [](const THandOverResult& H) {
                return H.End == THandOverEnd::NotReached || H.End == THandOverEnd::NotTaken;
            })) {
            // Nothing went: the command tries the folder again.
            Gone = true;
            return;
        }
        for (qsizetype I = 0; I < Inputs.size(); ++I) {
            TRequestResult R;
            R.Request = {Inputs[I].Text, Inputs[I].Entries};
            bool WindowGone = I >= HandedOver;
            TSendOutcome Service;
            if (!WindowGone) R.Outcome = HandedOutcome(Handed[I], Run.Accepted(), Service, WindowGone);
            if (WindowGone) {
                // Not taken, or never handed over once the window was gone:
                // not sent, and not sent twice by starting over.
                Result.Requests.append({R.Request, TRequestEnd::NotSent, TRunOutcome::Partial, "Pelko Vivozav lukkede"});
                continue;
            }
            NoteBalance(Handed[I]);
            switch (R.Outcome) {
            case TRunOutcome::Sent:
            case TRunOutcome::Scheduled: R.End = TRequestEnd::Accepted; break;
            case TRunOutcome::Refused:
                R.End = TRequestEnd::Refused;
                R.Reason = RefusalReason(Service);
                break;
            case TRunOutcome::NoConnection:
                R.End = TRequestEnd::NotSent;
                R.Reason = "ingen forbindelse";
                break;
            case TRunOutcome::Unknown:
                R.End = TRequestEnd::Unknown;
                R.Reason = "intet svar";
                break;
            default:
                R.End = TRequestEnd::NotSent;
                R.Reason = "Pelko Vivozav er optaget";
                break;
            }
            Result.Requests.append(R);
        }
        Result.Outcome = CombinedOutcome(Result.Requests);
    });
    // The window went before it took the send: nothing was printed of an
    // outcome, and the command starts again on the folder.
    return !Gone;
}

} // namespace

// How long a holder that does not answer is given to begin listening.
constexpr int UnheardGraceMs = 2000;

int RunSend(const TSendOptions& Options, TSendConsole& Console)
{
    const TDataFiles Files(Console.DataFolder);
    const TPreparedSend Prepared = PrepareSend(Options, Files, [&Console] { return Console.In.readAll(); });
    if (!Prepared.Ok) {
        TRunResult Result;
        Result.Outcome = Prepared.Failure;
        Result.Errors = Prepared.Errors;
        return WriteResult(Console, Options, nullptr, Result);
    }
    if (Console.ChoosesConnections) {
        // One request at a time for a single send: the balance and the
        // prices asked for together after the logon share its connection.
        // Several texts go a few at once, as from the window, each on a
        // connection of its own: over one they would wait in line, a round
        // trip each.
        TSendInput Whole;
        Whole.Text = Prepared.Text;
        const TPersonalText Text(Prepared.Text);
        const bool Several = Text.HasFields() && PersonalSends(Whole, Text, Prepared.Fields).size() > 1;
        SetHostConnections(Several ? SendManyInFlight : 1);
    }
    QElapsedTimer Waited;
    Waited.start();
    for (;;) {
        // The folder is held as the window holds it, by the same files.
        TSingleInstance Instance(Console.DataFolder, {Files.IniFileName, Files.LogFileName, Files.PersonFileName,
                                                      Files.SentFileName, Files.StdTextFileName});
        Instance.SetHolder(THolder::Command);
        switch (Instance.Claim()) {
        case TSingleInstance::TClaim::First:
            return SendAlone(Options, Console, Prepared, Files);
        case TSingleInstance::TClaim::OtherAsked: {
            int Status = 0;
            if (SendThroughWindow(Options, Console, Prepared, Files, Instance.ServerName(), Status)) return Status;
            break; // the window went: the folder is tried again
        }
        case TSingleInstance::TClaim::HeldByCommand:
            break;
        case TSingleInstance::TClaim::OtherUnheard:
            // A copy that has just taken the folder listens a moment later;
            // one still unheard after that is another user's, or one that
            // does not listen: nothing can be written beside it.
            if (Waited.elapsed() >= std::min(UnheardGraceMs, Console.FolderWaitMs))
                return WriteOutcome(Console, Options, TRunOutcome::Busy,
                                    {QString::fromUtf8("Pelko Vivozav kører allerede, og kan ikke nås herfra.")});
            break;
        }
        if (Waited.elapsed() > Console.FolderWaitMs) return WriteOutcome(Console, Options, TRunOutcome::Busy);
        QThread::msleep(100);
    }
}
