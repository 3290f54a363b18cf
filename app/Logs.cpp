/*
 * Builds the text the program writes to its activity log and its record of sent messages, and
 * reads such files back as lines. Both kinds of stamp share one date and time layout and differ
 * only in their tail. The clock and the separator are handed in by the caller, so the formatting
 * itself depends on neither the current time nor the locale.
 */
#include "app/Logs.h"
#include "platform/DelimitedText.h"
#include "platform/TextFile.h"
#include <QLocale>

TClock SystemClock()
{
    return [] { return QDateTime::currentDateTime(); };
}

QChar SystemTimeSeparator()
{
    // Qt has no direct query for it; the short time format shows it between
    // the hours and the minutes.
    const QString Format = QLocale::system().timeFormat(QLocale::ShortFormat);
    const qsizetype H = Format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    if (H >= 0) {
        for (qsizetype I = H; I < Format.size(); ++I) {
            const QChar C = Format.at(I);
            // Skips the whole run of hour letters: "HH.mm" gives '.', while "Hmm" or a space after
            // the hours falls back to ':'.
            if (C.toLower() != QLatin1Char('h'))
                return (C == QLatin1Char('m') || C.isSpace()) ? QLatin1Char(':') : C;
        }
    }
    return QLatin1Char(':');
}

namespace {
AnsiString Stamp(const QDateTime& When, QChar Sep, const char* Tail)
{
    const QString S = When.toString(QStringLiteral("dd-MM-yyyy HH")) + Sep + When.toString(QStringLiteral("mm")) + Sep
        + When.toString(QStringLiteral("ss"));
    return QStringToAnsi(S) + Tail;
}
}

AnsiString LogStamp(const QDateTime& When, QChar TimeSeparator)
{
    // The separator also closes the time, so with '.' a stamp ends in "14.07.09. ".
    return Stamp(When, TimeSeparator, "") + QStringToAnsi(QString(TimeSeparator)) + ' ';
}

AnsiString SentStamp(const QDateTime& When, QChar TimeSeparator) { return Stamp(When, TimeSeparator, " "); }

AnsiString SentRecord(const AnsiString& Stamp, const AnsiString& FromNumber, const QList<AnsiString>& Recipients,
                      const AnsiString& MessageText)
{
    AnsiString Message = MessageText;
    // A memo's text is stored with a line end after every line; the record
    // keeps the lines only, separated by CR LF.
    if (Message.endsWith("\r\n")) Message.chop(2);
    AnsiString R = Stamp;
    R += "\r\nFra nummer: " + FromNumber;
    R += "\r\nSendt til: " + DelimitedText(Recipients, '-', '"');
    R += "\r\n" + Message;
    R += "\r\n----------";
    return R;
}

AnsiString StatusLabelText(const AnsiString& Text, TLogonState LogonState)
{
    // "Klar" itself stays bare, which avoids "Klar - Klar".
    if (LogonState == lsLoggedOn && Text != "Klar") return "Klar - " + Text;
    return Text;
}

QStringList LoadLogLines(const QString& FileName)
{
    QByteArray Bytes;
    // A failed read gives the same empty list as an empty file.
    if (!ReadWholeFile(FileName, Bytes)) return {};
    QString Text = AnsiToQString(Bytes);
    // CR LF must go first, or each pair would turn into two line breaks.
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (Text.endsWith(QLatin1Char('\n'))) Text.chop(1);
    // Splitting an empty string would give one empty line instead of none.
    if (Text.isEmpty()) return {};
    return Text.split(QLatin1Char('\n'));
}

TDataFiles::TDataFiles(const QString& Folder)
{
    QString F = Folder;
    // An empty folder gets no slash, which would point the names at the root.
    if (!F.isEmpty() && !F.endsWith(QLatin1Char('/'))) F += QLatin1Char('/');
    IniFileName = F + QStringLiteral("PelkoVivozav.ini");
    LogFileName = F + QStringLiteral("Log.txt");
    PersonFileName = F + QStringLiteral("Personer.txt");
    SentFileName = F + QStringLiteral("SendteSMS.txt");
    StdTextFileName = F + QStringLiteral("StdTekster.ini");
    VersionLogFileName = F + QStringLiteral("Versionslog.txt");
}
