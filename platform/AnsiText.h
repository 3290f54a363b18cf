#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The program's 8-bit text is code page 1252, held as QByteArray throughout
// the rules layer. Conversion to QString happens only where text meets a widget.
using AnsiString = QByteArray;

// Code page 1252 bytes to Unicode. The five bytes that the code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value, as Windows maps them.
QString AnsiToQString(const AnsiString& Text);
// Unicode to code page 1252; a character the code page cannot hold becomes '?'.
AnsiString QStringToAnsi(const QString& Text);
// The same; Replaced turns true when some character became '?'.
AnsiString QStringToAnsi(const QString& Text, bool& Replaced);
AnsiString AnsiToUtf8(const AnsiString& Text);
AnsiString Utf8ToAnsi(const QByteArray& Utf8);

// A file's bytes that begin with a byte-order mark (UTF-8, UTF-16 little or
// big endian) as program text: decoded, the mark dropped, and converted to
// code page 1252. Returns false and leaves Text alone for bytes without a
// mark. Whole turns false when the bytes were not valid in their encoding or
// a character became '?'; it is left alone otherwise.
bool DecodeMarkedText(const QByteArray& Bytes, AnsiString& Text, bool& Whole);

// Removes leading and trailing characters of code 32 or less.
AnsiString TrimAnsi(const AnsiString& Text);
// Locale-aware upper-casing of code page 1252 text ("æøå" -> "ÆØÅ").
AnsiString AnsiUpperCase(const AnsiString& Text);
// Locale-aware, case-sensitive collation: < 0, 0 or > 0. Alphabetical, with
// case deciding only between texts that are otherwise equal, in every locale:
// one without collation rules of its own (C/POSIX) gets the root collation.
// Texts the collation calls equal are ordered by their bytes.
int AnsiCompareStr(const AnsiString& A, const AnsiString& B);

// Locale-aware lower-casing of code page 1252 text ("ÆØÅ" -> "æøå"); like
// AnsiUpperCase it never changes the length of a text.
AnsiString AnsiLowerCase(const AnsiString& Text);

// A byte string whose plain order (memcmp, then the shorter first: the order
// of QByteArray's operator<) is the order AnsiCompareStr gives the texts, in
// the default locale of the moment. Worth it where one text is compared many
// times (sorting): the key is made once, each comparison is then a memcmp.
AnsiString AnsiSortKey(const AnsiString& Text);
// The sign of AnsiCompareStr(A, B) (-1, 0 or 1), without building QStrings
// on the heap for every call; for walks that compare each text once or twice.
int AnsiCollate(QByteArrayView A, QByteArrayView B);

// Calls Visit(QByteArrayView Line) for every line of Text: a line ends at CR,
// LF or CR LF, a final line break adds no empty line, and the text ends at
// its first NUL.
template <class F> void ForEachAnsiLine(QByteArrayView Text, F&& Visit)
{
    const qsizetype Nul = Text.indexOf('\0');
    const qsizetype End = Nul >= 0 ? Nul : Text.size();
    const char* D = Text.data();
    qsizetype I = 0;
    while (I < End) {
        qsizetype J = I;
        while (J < End && D[J] != '\r' && D[J] != '\n')
            ++J;
        Visit(QByteArrayView(D + I, J - I));
        if (J < End && D[J] == '\r' && J + 1 < End && D[J + 1] == '\n')
            ++J;
        I = J + 1;
    }
}
