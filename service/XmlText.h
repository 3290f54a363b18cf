#pragma once
#include "platform/AnsiText.h"
#include <QByteArray>

// Plain text search and replace on 8-bit text; there is no XML parser.
// Tag is an opening tag with its angle brackets, e.g. "<ResultCode>".
// "<Tag>" -> "</Tag>" and "<Tag>" -> "<Tag />".
QByteArray ClosingTag(const QByteArray& Tag);
QByteArray SelfClosingTag(const QByteArray& Tag);
QByteArray GetElementText(const QByteArray& Text, const QByteArray& Tag);
void SetElementText(const QByteArray& Tag, QByteArray& Text, const QByteArray& Value);
QByteArray XmlEscape(const QByteArray& Text);
// One pass from left to right: the five named references ("&amp;" ... any
// letter case) and the numeric ones ("&#248;", "&#xF8;") become their
// character, which is never read again. Text is the program's 8-bit text: a
// numeric reference gives its character in code page 1252, or '?' where the
// code page cannot hold it or it is no character at all (NUL, a surrogate,
// a value beyond U+10FFFF however many digits it has). Everything else,
// other names and a reference without its ';' included, stays as it is.
QByteArray XmlUnescape(const QByteArray& Text);

// A text the service wrote for the user to read (a refusal, an error) as the
// program shows and logs it: UTF-8 converted to code page 1252 (a character
// the code page cannot hold, or a broken sequence, becomes '?'), then the
// references unescaped (XmlUnescape), as the names of imported contacts are.
AnsiString DecodeServiceText(const QByteArray& Raw);
