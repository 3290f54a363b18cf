/*
 * Turns the outcome of an import into the Danish texts shown to the user: a refusal, a tally once
 * persons have been added, or a list of what was left out. The functions keep no state and only
 * read the TContactImport they are given, so they can be called in any order. Remote picks the
 * wording, "kontakt" for the operator's list and "linje" for a file. An empty refusal text means
 * there is nothing to say here, not that the reading went well.
 */
#include "addressbook/ImportSummary.h"
#include <QLocale>
#include <QStringList>

namespace {
QString Q(const AnsiString& Ansi) { return AnsiToQString(Ansi); }

// "1 linje" or "3 linjer": a count with its noun.
QString Counted(qsizetype N, const char* One, const char* Many)
{
    // Only a count of exactly 1 takes the singular, so 0 gives "0 linjer".
    return QStringLiteral("%1 %2").arg(N).arg(QString::fromUtf8(N == 1 ? One : Many));
}

// A cap as the user reads it ("1.048.576").
QString Amount(qsizetype N) { return QLocale(QLocale::Danish).toString(qlonglong(N)); }

// One left-out line or contact, as the list of them shows it.
QString SkippedText(const TSkippedLine& S, qsizetype Columns, bool Remote)
{
    const QString Where = QString::fromUtf8(Remote ? "Kontakt %1: " : "Linje %1: ").arg(S.Line);
    switch (S.Reason) {
    case TSkipReason::FieldCount:
        return Where + QString::fromUtf8("forkert antal felter (%1 i stedet for %2)").arg(S.Fields).arg(Columns);
    case TSkipReason::NoNameNoNumber:
        return Where + QString::fromUtf8("intet navn og intet nummer");
    case TSkipReason::NoNumber:
        return Where + QString::fromUtf8("intet nummer (%1)").arg(Q(S.Name));
    case TSkipReason::InvalidNumber:
        // Name and number go in through one arg call, which fills both places in a single pass.
        // With chained calls a name containing "%2" would have the number put into it.
        return Where + (S.Name.isEmpty() ? QString::fromUtf8("ugyldigt nummer (%1)").arg(Q(S.Number))
                                         : QString::fromUtf8("ugyldigt nummer (%1: %2)").arg(Q(S.Name), Q(S.Number)));
    case TSkipReason::NoNumberColumn:
        return Where + QString::fromUtf8("ingen kolonne med nummer");
    case TSkipReason::UnclosedQuote:
        return Where + QString::fromUtf8("et anførselstegn slutter aldrig, så resten af filen er ikke læst");
    }
    // Reached only by a reason outside the cases above; the entry then shows just its place, such
    // as "Linje 7: ".
    return Where;
}
}

QString ImportCaption(bool Remote)
{
    return QString::fromUtf8(Remote ? "Import fra Pelko" : "Import fra CSV fil");
}

QString ImportRefusalText(const TContactImport& Import, const TCsvLimits& Limits, bool Remote)
{
    switch (Import.Error) {
    case TCsvError::None:
    // A failed read leaves the switch like no error at all and ends in the empty text, so the
    // caller must look at Import.Error itself before taking an empty result as leave to go on.
    case TCsvError::ReadFailed:
        break;
    case TCsvError::LineTooLong:
        return QString::fromUtf8("Filen kan ikke importeres: linje %1 er længere end %2 tegn.")
            .arg(Import.ErrorLine)
            .arg(Amount(Limits.MaxLineBytes));
    case TCsvError::TooManyColumns:
        return QString::fromUtf8("Filen kan ikke importeres: dens første linje har mere end %1 kolonner.")
            .arg(Amount(Limits.MaxColumns));
    case TCsvError::RecordTooLong:
        return QString::fromUtf8("Filen kan ikke importeres: et felt i anførselstegn, der begynder i linje %1, er "
                                 "længere end %2 tegn.")
            .arg(Import.ErrorLine)
            .arg(Amount(Limits.MaxLineBytes));
    }
    // Only a file is refused for being empty. An empty list from the operator falls through to the
    // empty text.
    if (!Remote && Import.Error == TCsvError::None && !Import.HasLines)
        return QString::fromUtf8("Filen er tom, så der er ikke importeret nogen personer.");
    return {};
}

QString ImportSummaryText(bool Remote, int Added, const QString& GroupName, const TContactImport& Import)
{
    QString Text = Added == 0   ? QString::fromUtf8("Ingen personer er importeret.")
                   : Added == 1 ? QString::fromUtf8("1 person er lagt i gruppen \"%1\".").arg(GroupName)
                                : QString::fromUtf8("%1 personer er lagt i gruppen \"%2\".")
                                      .arg(QString::number(Added), GroupName);
    // A second import of the same list adds nobody twice, and says so.
    if (Import.Duplicates > 0)
        Text += '\n' + Counted(Import.Duplicates, "person", "personer")
                + QString::fromUtf8(" var der i forvejen med samme nummer og er ikke lagt ind igen.");
    const qsizetype Skips = Import.Skipped.size();
    // None skipped gets a sentence of its own, so the count below is at least 1. Duplicates are
    // counted apart and are not part of it.
    if (Skips == 0)
        Text += QString::fromUtf8(Remote ? "\nIngen kontakter er sprunget over." : "\nIngen linjer er sprunget over.");
    else
        Text += '\n' + Counted(Skips, Remote ? "kontakt" : "linje", Remote ? "kontakter" : "linjer")
                + QString::fromUtf8(" er sprunget over.");
    if (!Import.NumberColumn)
        Text += QString::fromUtf8("\nFilens første linje har ingen kolonne med et telefonnummer "
                                  "(som \"Nummer\", \"Mobil\" eller \"Telefon\").");
    // Letters read in the wrong character set would change names silently.
    if (Import.Utf8Lines > 0 && Import.AnsiLines > 0)
        Text += QString::fromUtf8("\nFilen har både linjer i UTF-8 og linjer i Windows-1252 (%1, den første er "
                                  "linje %2); hver linje er læst i sit eget tegnsæt.")
                    .arg(Counted(Import.AnsiLines, "linje", "linjer"))
                    .arg(Import.FirstAnsiLine);
    // The question is added under the same condition as the count of skipped entries, so the text
    // ends in a question only when SkippedLinesText has something to show. The noun is plural even
    // for a single skipped line.
    if (Skips > 0)
        Text += QString::fromUtf8("\n\nVil du se hvilke %1?").arg(QString::fromUtf8(Remote ? "kontakter" : "linjer"));
    return Text;
}

QString SkippedLinesText(bool Remote, const TContactImport& Import, qsizetype MaxShown)
{
    const qsizetype Skips = Import.Skipped.size();
    QStringList List;
    for (qsizetype I = 0; I < qMin(Skips, MaxShown); ++I)
        List << SkippedText(Import.Skipped[I], Import.Columns, Remote);
    // With 25 skipped lines and MaxShown 20, twenty are listed and the last row reads "... og 5
    // linjer mere."; with exactly 20 there is no such row. Nothing skipped gives an empty string.
    if (Skips > MaxShown)
        List << QString::fromUtf8("... og %1 mere.")
                    .arg(Counted(Skips - MaxShown, Remote ? "kontakt" : "linje", Remote ? "kontakter" : "linjer"));
    return List.join('\n');
}
