#include "platform/MemoText.h"
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>
#include <utility>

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

namespace {

// A line break in the document's text; it is no character of the message.
bool IsLineBreak(char16_t C) { return C == QChar::ParagraphSeparator || C == QChar::LineSeparator || C == u'\n'; }

// Whether the code page holds the character. Line breaks pass: they become
// CR LF. Half of a surrogate pair never fits.
bool FitsCodePage(char16_t C)
{
    if (C < 0x80 || (C >= 0xA0 && C <= 0xFF) || IsLineBreak(C)) return true;
    static const QString Upper = [] {
        AnsiString Bytes;
        for (int B = 0x80; B < 0xA0; ++B) Bytes += char(B);
        return AnsiToQString(Bytes);
    }();
    return Upper.contains(QChar(C));
}

// Watches one memo's document and turns what enters it into text the code
// page holds. The fix is made once the document has finished the edit (its
// layout updated, its signals sent) and joins the edit's own undo step, so
// one undo takes back the typing or the paste with its '?'s.
class TCodePageGuard : public QObject {
public:
    explicit TCodePageGuard(QPlainTextEdit* Memo)
        : QObject(Memo)
        , FDocument(Memo->document())
    {
        connect(FDocument, &QTextDocument::contentsChange, this, [this](int Position, int, int Added) {
            // The document reports an edit block as one change. Should two
            // come before it reports its contents changed, the later may have
            // moved the earlier: everything from the first on is looked at.
            if (FFrom < 0) {
                FFrom = Position;
                FTo = Position + Added;
            } else {
                FFrom = std::min(FFrom, Position);
                FTo = std::numeric_limits<int>::max();
            }
        });
        connect(FDocument, &QTextDocument::contentsChanged, this, [this] { Fix(); });
    }

private:
    void Fix()
    {
        if (FFixing || FFrom < 0) return;
        const int From = FFrom;
        const int To = std::min(FTo, FDocument->characterCount() - 1); // not the final block end
        FFrom = FTo = -1;
        if (To <= From) return;
        QTextCursor Range(FDocument);
        Range.setPosition(From);
        Range.setPosition(To, QTextCursor::KeepAnchor);
        const QString Added = Range.selectedText();
        // Runs of characters the code page cannot hold, as document positions.
        QList<std::pair<int, int>> Runs;
        for (qsizetype I = 0; I < Added.size();) {
            if (FitsCodePage(Added.at(I).unicode())) {
                ++I;
                continue;
            }
            const qsizetype Start = I;
            while (I < Added.size() && !FitsCodePage(Added.at(I).unicode())) ++I;
            Runs.append({From + int(Start), From + int(I)});
        }
        if (Runs.isEmpty()) return;
        FFixing = true;
        QTextCursor Edit(FDocument);
        Edit.joinPreviousEditBlock();
        // From the last run back, so the earlier positions stay valid.
        for (qsizetype R = Runs.size(); R-- > 0;) {
            Edit.setPosition(Runs[R].first);
            Edit.setPosition(Runs[R].second, QTextCursor::KeepAnchor);
            Edit.insertText(AnsiToQString(QStringToAnsi(Edit.selectedText())));
        }
        Edit.endEditBlock();
        FFixing = false;
        FFrom = FTo = -1;
    }

    QTextDocument* FDocument;
    int FFrom = -1;
    int FTo = -1;
    bool FFixing = false;
};

} // namespace

void KeepMemoInCodePage(QPlainTextEdit* Memo) { new TCodePageGuard(Memo); }
