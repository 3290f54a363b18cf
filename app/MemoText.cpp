#include "app/MemoText.h"
#include <QPlainTextEdit>
#include <QTextDocument>

AnsiString MemoAnsiText(const QPlainTextEdit* Memo)
{
    // toPlainText() would turn a no-break space into a blank; the raw text
    // keeps it and marks line breaks as paragraph or line separators.
    const QString Raw = Memo->document()->toRawText();
    AnsiString Result;
    Result.reserve(Raw.size() + Raw.size() / 16);
    qsizetype Start = 0;
    for (qsizetype I = 0; I <= Raw.size(); ++I) {
        if (I < Raw.size()) {
            const char16_t C = Raw.at(I).unicode();
            if (C != QChar::ParagraphSeparator && C != QChar::LineSeparator && C != u'\n') continue;
        }
        Result += QStringToAnsi(Raw.mid(Start, I - Start));
        if (I < Raw.size()) Result += "\r\n";
        Start = I + 1;
    }
    return Result;
}

void SetMemoAnsiText(QPlainTextEdit* Memo, const AnsiString& Text)
{
    QString Plain = AnsiToQString(Text);
    Plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo->setPlainText(Plain);
}
