/*
 * Decides whether a send may go on by putting up to two questions before it, or one about missing
 * fields, to a TQuestions object. The terminal variant opens its device and leaves the dialogue to
 * the stream variant. Answers other than Yes are passed back unchanged, so a caller can tell a
 * refusal from a missing terminal and name the question through Deciding.
 */
#include "cli/Questions.h"
#include "messages/Composer.h"
#include "settings/Settings.h"
#include <QFile>

namespace {

// On a terminal a bare carriage return goes back to the start of the line, and the next line would
// overwrite the one before.
QString Terminal(const AnsiString& BoxText)
{
    QString S = AnsiToQString(BoxText);
    S.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return S;
}

} // namespace

bool IsYesAnswer(const QString& Line)
{
    // Trimming also drops a carriage return left before the line feed, so "JA\r" counts as "ja".
    const QString A = Line.trimmed().toLower();
    return A == QLatin1String("j") || A == QLatin1String("ja") || A == QLatin1String("y")
        || A == QLatin1String("yes");
}

TQuestions::TAnswer TStreamQuestions::Ask(const QString& Caption, const QString& Text)
{
    FOut.write((Caption + QStringLiteral(": ") + Text + QStringLiteral(" [j/N] ")).toUtf8());
    if (auto* F = qobject_cast<QFile*>(&FOut))
        F->flush();
    // One byte at a time up to the line's end: nothing beyond the answer is
    // taken from the terminal.
    QByteArray Line;
    char C = 0;
    // The loop also stops at the end of input or a read error; what was read by then is judged, so
    // "ja" without a line feed is still yes.
    while (FIn.getChar(&C) && C != '\n')
        Line += C;
    return IsYesAnswer(QString::fromUtf8(Line)) ? TAnswer::Yes : TAnswer::No;
}

TTerminalQuestions::TTerminalQuestions(QString Device) : FDevice(std::move(Device)) {}

TTerminalQuestions::~TTerminalQuestions() = default;

TQuestions::TAnswer TTerminalQuestions::Ask(const QString& Caption, const QString& Text)
{
    QFile Tty(FDevice);
    // Opened anew for each question and closed on return. Unbuffered, so that QFile does not read
    // ahead past the answer.
    if (!Tty.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return TAnswer::NoTerminal;
    TStreamQuestions Stream(Tty, Tty);
    return Stream.Ask(Caption, Text);
}

TQuestions::TAnswer AskBeforeSend(TQuestions& Questions, bool AssumeYes, const TIniFile& Settings, int MessageCount,
                                  qint64 Cost, bool PricesKnown, bool BalanceKnown, const AnsiString& Balance,
                                  QString& Deciding)
{
    const auto Ask = [&](const QString& Caption, const QString& Text) {
        // Set even when AssumeYes answers; if no question arises, Deciding keeps the caller's
        // value.
        Deciding = Caption;
        return AssumeYes ? TQuestions::TAnswer::Yes : Questions.Ask(Caption, Text);
    };
    // The limit itself is not asked about: with a threshold of 5, 5 messages pass and 6 raise the
    // question.
    if (ReadSetting(Settings, SettingsKeys::BekraeftAfsendelse)
        && ReadSetting(Settings, SettingsKeys::BekraeftAfsendelseAntal) < MessageCount) {
        const TQuestions::TAnswer A = Ask(QString::fromUtf8("Bekræft SMS afsendelse"), QStringLiteral("Vil du sende SMS"));
        if (A != TQuestions::TAnswer::Yes)
            return A;
    }
    // Only where both amounts are known, and never for a free send.
    if (PricesKnown && BalanceKnown && Cost > 0 && CostExceedsBalance(Cost, Balance))
        return Ask(QString::fromUtf8("Saldoen rækker ikke"), Terminal(CostQuestionText(Cost, Balance)));
    return TQuestions::TAnswer::Yes;
}

TQuestions::TAnswer AskMissingFields(TQuestions& Questions, bool AssumeYes, const QList<TMissingField>& Missing,
                                     QString& Deciding)
{
    if (Missing.isEmpty())
        return TQuestions::TAnswer::Yes;
    Deciding = QString::fromUtf8("Manglende felter");
    return AssumeYes ? TQuestions::TAnswer::Yes : Questions.Ask(Deciding, Terminal(MissingFieldsQuestion(Missing)));
}

QString NoTerminalText(const QString& Caption)
{
    return QString::fromUtf8("Pelko Vivozav vil spørge (%1), men der er ingen terminal at svare fra. "
                             "Brug --ja for at svare ja på forhånd. Intet sendt.")
        .arg(Caption);
}
