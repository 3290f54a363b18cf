#pragma once
#include "platform/AnsiText.h"
#include <QString>

class TStdMessages;

// The message text as the window would hold it (code page 1252, every line
// break CR LF), or why there is none.
struct TSendText {
    bool Ok = false;
    AnsiString Text;
    QString Error; // Danish, when not Ok
};

// The text from an argument or from standard input: strict UTF-8 (a
// byte-order mark in front is dropped); LF, CR LF and CR all become CR LF;
// line breaks at the end are dropped (echo and here-documents add one, and
// a break there is charged but cannot be seen). An empty text is an error,
// and so is every character code page 1252 cannot hold or the service's XML
// cannot carry (control characters other than tab and line breaks): the
// first is named with its 1-based position among the characters given.
// With Replace each such character becomes '?' as the window turns it into
// one where it is typed or pasted.
TSendText MessageTextFromBytes(const QByteArray& Utf8, bool Replace);

// The standard message Name (letter case as the INI file sees it) as the
// window puts it into the text; an error naming it, and the names there
// are, when there is no such message, and an error when it holds no text.
TSendText StandardMessageText(const TStdMessages& Messages, const QString& Name);
