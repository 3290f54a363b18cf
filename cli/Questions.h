#pragma once
#include "messages/PersonalText.h"
#include "platform/AnsiText.h"
#include <QString>
#include <memory>

class QIODevice;
class TIniFile;

// The questions the window asks before a send, asked of whoever runs the
// command. The text may come on standard input, so the answer is read from
// the terminal itself.
class TQuestions {
public:
    enum class TAnswer { Yes, No, NoTerminal };
    virtual ~TQuestions() = default;
    // Caption and Text as the window's box has them; No is the default.
    virtual TAnswer Ask(const QString& Caption, const QString& Text) = 0;
};

// Asks on In and Out (the terminal): the question, then " [j/N] "; "j",
// "ja", "y" or "yes" (any letter case) is yes, anything else, an empty line
// and the end of input no.
class TStreamQuestions : public TQuestions {
public:
    TStreamQuestions(QIODevice& In, QIODevice& Out) : FIn(In), FOut(Out) {}
    TAnswer Ask(const QString& Caption, const QString& Text) override;

private:
    QIODevice& FIn;
    QIODevice& FOut;
};

// Asks on the controlling terminal (/dev/tty, or Device for a test); with
// none there (cron, a pipe without a terminal) every question gets
// NoTerminal.
class TTerminalQuestions : public TQuestions {
public:
    explicit TTerminalQuestions(QString Device = QStringLiteral("/dev/tty"));
    ~TTerminalQuestions() override;
    TAnswer Ask(const QString& Caption, const QString& Text) override;

private:
    QString FDevice;
};

bool IsYesAnswer(const QString& Line);

// The window's questions before a send, in its order: "Vil du sende SMS"
// when confirmation is on and its threshold is below MessageCount, then the
// cost question when both the prices and the balance are known, the send
// costs something and more than the balance. Each asked is answered; the
// first that is not Yes decides, and Deciding gets its caption. AssumeYes
// (--ja) answers every one Yes without asking.
TQuestions::TAnswer AskBeforeSend(TQuestions& Questions, bool AssumeYes, const TIniFile& Settings, int MessageCount,
                                  qint64 Cost, bool PricesKnown, bool BalanceKnown, const AnsiString& Balance,
                                  QString& Deciding);

// Before a personal send where some recipients lack a field the text uses:
// how many and which (MissingFieldsQuestion), and whether to send with the
// fields empty. Asked only when Missing is not empty (Yes otherwise);
// AssumeYes answers it Yes. Deciding gets its caption when asked.
TQuestions::TAnswer AskMissingFields(TQuestions& Questions, bool AssumeYes, const QList<TMissingField>& Missing,
                                     QString& Deciding);

// The Danish line for a question that found no terminal.
QString NoTerminalText(const QString& Caption);
