/*
 * Builds the text of log entries, appends activity lines to their file and reads a log file back
 * as lines. TActivityLog stamps, writes and then signals, while the sent-message records are only
 * returned as text. Small helpers supply the clock, the time separator, the status label and the
 * data file names.
 */
#include "logs/Logs.h"
#include "logs/LogFile.h"
#include "logs/LogLines.h"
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
    // the hours and the minutes. Read once: every log line asks for it.
    static const QChar Separator = []() -> QChar {
        const QString Format = QLocale::system().timeFormat(QLocale::ShortFormat);
        const qsizetype H = Format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
        for (qsizetype I = H; H >= 0 && I < Format.size(); ++I) {
            const QChar C = Format.at(I);
            // "HH.mm" skips both hour letters and gives '.'. A minute letter or a space right
            // after the hours, or a format without hours, gives ':'.
            if (C.toLower() != QLatin1Char('h'))
                return (C == QLatin1Char('m') || C.isSpace()) ? QLatin1Char(':') : C;
        }
        return QLatin1Char(':');
    }();
    return Separator;
}

namespace {
// "dd-mm-yyyy hh:nn:ss" with the given time separator.
QString Stamp(const QDateTime& When, QChar Sep)
{
    // The separator is joined on outside the format strings, so it is never read as a format
    // letter.
    return When.toString(QStringLiteral("dd-MM-yyyy HH")) + Sep + When.toString(QStringLiteral("mm")) + Sep
        + When.toString(QStringLiteral("ss"));
}
}

AnsiString LogStamp(const QDateTime& When, QChar TimeSeparator)
{
    // The separator also closes the stamp: with '.' it reads "05-03-2024 14.07.09. ".
    return QStringToAnsi(Stamp(When, TimeSeparator) + TimeSeparator + QLatin1Char(' '));
}

AnsiString SentStamp(const QDateTime& When, QChar TimeSeparator)
{
    return QStringToAnsi(Stamp(When, TimeSeparator) + QLatin1Char(' '));
}

TActivityLog::TActivityLog(const QString& FileName, TClock Clock, QObject* Parent)
    : QObject(Parent)
    , FFileName(FileName)
    , FClock(std::move(Clock))
{
}

void TActivityLog::Write(const AnsiString& Text)
{
    // The append comes before the signal because views read the file again on Written; if it
    // raises, no signal goes out.
    AppendToFile(FFileName, LogStamp(FClock()) + Text + "\r\n");
    emit Written();
}

AnsiString SentRecord(const AnsiString& Stamp, const AnsiString& FromNumber, const QList<AnsiString>& Recipients,
                      const AnsiString& MessageText)
{
    // The text exactly as it was sent, a final line break included: the
    // record shows what the recipients got.
    AnsiString R = Stamp;
    R += "\r\nFra nummer: " + FromNumber;
    R += "\r\nSendt til: " + DelimitedText(Recipients, '-', '"');
    R += "\r\n" + MessageText;
    R += "\r\n----------";
    return R;
}

AnsiString SentOutcomeRecord(const AnsiString& Stamp, const AnsiString& Line)
{
    return Stamp + "\r\n" + Line + "\r\n----------";
}

AnsiString StatusLabelText(const AnsiString& Text, TLogonState LogonState)
{
    // "Klar" itself is left out so the label never reads "Klar - Klar".
    if (LogonState == lsLoggedOn && Text != "Klar") return "Klar - " + Text;
    return Text;
}

QStringList LoadLogLines(const QString& FileName)
{
    TLogFile File(FileName);
    TLogLines Lines(File);
    Lines.Sync();
    QStringList Result;
    // Line holds the start of a line and -1 ends the walk, so an empty log skips the loop.
    for (qint64 Line = Lines.IsEmpty() ? -1 : Lines.Begin(); Line >= 0; Line = Lines.NextLine(Line))
        Result << AnsiToQString(Lines.Bytes(Line, Lines.TextEnd(Line)));
    return Result;
}

namespace {
QString FolderPrefix(const QString& Folder)
{
    // "data" and "data/" both give "data/Log.txt". An empty folder stays empty, as a lone slash
    // would point at the root.
    return Folder.isEmpty() || Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
}
}

TDataFiles::TDataFiles(const QString& Folder)
    : IniFileName(FolderPrefix(Folder) + QStringLiteral("PelkoVivozav.ini"))
    , LogFileName(FolderPrefix(Folder) + QStringLiteral("Log.txt"))
    , PersonFileName(FolderPrefix(Folder) + QStringLiteral("Personer.txt"))
    , SentFileName(FolderPrefix(Folder) + QStringLiteral("SendteSMS.txt"))
    , StdTextFileName(FolderPrefix(Folder) + QStringLiteral("StdTekster.ini"))
    , VersionLogFileName(FolderPrefix(Folder) + QStringLiteral("Versionslog.txt"))
{
}
