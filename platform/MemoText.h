#pragma once
#include "platform/AnsiText.h"

class QPlainTextEdit;

// The one conversion between a memo and the program's text: code page 1252,
// every line break CR LF, every character the code page holds kept as
// typed (a no-break space stays one).
AnsiString MemoAnsiText(const QPlainTextEdit* Memo);
void SetMemoAnsiText(QPlainTextEdit* Memo, const AnsiString& Text);

// Makes every character that enters the memo (typed, pasted, dropped or set)
// one the code page holds: any other becomes '?', as in the line edits, so
// the memo shows and counts what is sent and stored. Only the entered range
// is looked at, so typing in a long text costs nothing extra.
void KeepMemoInCodePage(QPlainTextEdit* Memo);
