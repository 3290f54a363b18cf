/*
 * Turns raw bytes or the name of a stored standard message into code page 1252 text, or into a
 * Danish error. Both routes fill a fresh TSendText whose Ok stays false until the text is in
 * place, so an early return carries an error instead. Bytes are validated as a whole, then walked
 * once; line breaks and characters that cannot be sent are settled in that walk, before the one
 * conversion at the end.
 */
#include "cli/SendText.h"
#include "cli/SendOptions.h"
#include "messages/StdMessages.h"
#include <QStringList>

namespace {

// Characters the service's XML cannot carry; tab and the line breaks can.
bool IsControl(char32_t C)
{
    return (C < 0x20 && C != '\t' && C != '\n' && C != '\r') || (C >= 0x7F && C <= 0x9F);
}

// Whether code page 1252 holds C (as one byte the service gets back as C).
bool InCodePage(char32_t C)
{
    // The cast below keeps 16 bits, so a larger character would be tested as a different one:
    // U+1F600 as U+F600.
    if (C > 0xFFFF)
        return false;
    const QString One{QChar(char16_t(C))};
    bool Replaced = false;
    QStringToAnsi(One, Replaced);
    return !Replaced;
}

QString CodePointName(char32_t C)
{
    return QStringLiteral("U+") + QString::number(uint(C), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

} // namespace

TSendText MessageTextFromBytes(const QByteArray& Utf8, bool Replace)
{
    TSendText R;
    QByteArrayView Bytes(Utf8);
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        Bytes = Bytes.sliced(3);
    // Checked before decoding, since fromUtf8 puts U+FFFD in place of bad bytes instead of
    // failing.
    const qsizetype Bad = FirstInvalidUtf8(Bytes);
    if (Bad >= 0) {
        R.Error = QString::fromUtf8("Teksten er ikke gyldig UTF-8 (byte %1).").arg(Bad + 1);
        return R;
    }
    const QString Text = QString::fromUtf8(Bytes);

    // Line breaks as the window keeps them; each character checked as it
    // is met, its position counted among the characters as given.
    QString Kept;
    Kept.reserve(Text.size() + 16);
    qsizetype Position = 0;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        ++Position;
        const QChar Unit = Text.at(I);
        char32_t C = Unit.unicode();
        if (Unit.isHighSurrogate() && I + 1 < Text.size()) {
            C = QChar::surrogateToUcs4(Unit, Text.at(I + 1));
            ++I;
        }
        if (C == '\r' || C == '\n') {
            if (C == '\r' && I + 1 < Text.size() && Text.at(I + 1) == QLatin1Char('\n')) {
                ++I;
                // CR LF becomes one break but counts as two characters given: in "a", CR, LF, "b"
                // the b is at position 4.
                ++Position;
            }
            Kept += QStringLiteral("\r\n");
            continue;
        }
        if (IsControl(C) || !InCodePage(C)) {
            if (!Replace) {
                const QString Shown = IsControl(C) ? QString() : QString::fromUcs4(&C, 1);
                R.Error = (Shown.isEmpty() ? QString::fromUtf8("Kontroltegnet %1").arg(CodePointName(C))
                                           : QString::fromUtf8("Tegnet \"%1\" (%2)").arg(Shown, CodePointName(C)))
                    + QString::fromUtf8(" på plads %1 i teksten kan ikke sendes som SMS. "
                                        "Ret teksten, eller brug --erstat for at sende \"?\" i stedet.")
                          .arg(Position);
                return R;
            }
            Kept += QLatin1Char('?');
            continue;
        }
        Kept += QChar(char16_t(C));
    }
    // The loop has made every break CR LF, so whole pairs are cut here; a text of nothing but
    // breaks ends up empty and is refused below.
    while (Kept.endsWith(QStringLiteral("\r\n")))
        Kept.chop(2);
    if (Kept.isEmpty()) {
        R.Error = QString::fromUtf8("Teksten er tom.");
        return R;
    }
    R.Text = QStringToAnsi(Kept);
    R.Ok = true;
    return R;
}

TSendText StandardMessageText(const TStdMessages& Messages, const QString& Name)
{
    TSendText R;
    bool Replaced = false;
    const AnsiString Wanted = QStringToAnsi(Name, Replaced);
    const QList<AnsiString> Names = Messages.Names();
    const AnsiString Key = AnsiUpperCase(Wanted);
    for (const AnsiString& Stored : Names) {
        // A name that lost characters in the conversion matches nothing; its substitutes could
        // otherwise hit another message.
        if (Replaced || AnsiUpperCase(Stored) != Key)
            continue;
        R.Text = Messages.MessageText(Stored);
        if (R.Text.isEmpty()) {
            R.Error = QString::fromUtf8("Standard beskeden \"%1\" er tom.").arg(AnsiToQString(Stored));
            return R;
        }
        R.Ok = true;
        return R;
    }
    // Reached only when no name matched, so the error lists the names to choose from.
    QStringList Known;
    for (const AnsiString& Stored : Names)
        Known.append(QStringLiteral("\"") + AnsiToQString(Stored) + QStringLiteral("\""));
    R.Error = QString::fromUtf8("Standard beskeden \"%1\" findes ikke.").arg(Name)
        + (Known.isEmpty() ? QString::fromUtf8(" Der er ingen standard beskeder.")
                           : QString::fromUtf8(" Standard beskeder: %1.").arg(Known.join(QStringLiteral(", "))));
    return R;
}
