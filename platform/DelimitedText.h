#pragma once
#include "platform/AnsiText.h"
#include <QList>

// A list of lines stored as one text with a delimiter and a quote character.
// What DelimitedText writes, ParseDelimitedText reads back as the same lines.
AnsiString DelimitedText(const QList<AnsiString>& Lines, char Delimiter, char Quote);
QList<AnsiString> ParseDelimitedText(const AnsiString& Text, char Delimiter, char Quote);
