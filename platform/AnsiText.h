#pragma once
#include <QByteArray>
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
AnsiString AnsiToUtf8(const AnsiString& Text);
AnsiString Utf8ToAnsi(const QByteArray& Utf8);

// Removes leading and trailing characters of code 32 or less.
AnsiString TrimAnsi(const AnsiString& Text);
// Locale-aware upper-casing of code page 1252 text ("æøå" -> "ÆØÅ").
AnsiString AnsiUpperCase(const AnsiString& Text);
// Locale-aware, case-sensitive collation: < 0, 0 or > 0.
int AnsiCompareStr(const AnsiString& A, const AnsiString& B);
