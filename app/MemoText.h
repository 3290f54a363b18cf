#pragma once
#include "platform/AnsiText.h"

class QPlainTextEdit;

// The one conversion between a memo and the program's text: code page 1252,
// every line break CR LF, every character the code page holds kept as
// typed (a no-break space stays one).
AnsiString MemoAnsiText(const QPlainTextEdit* Memo);
void SetMemoAnsiText(QPlainTextEdit* Memo, const AnsiString& Text);
