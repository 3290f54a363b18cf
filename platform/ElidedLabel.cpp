#include "platform/ElidedLabel.h"
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>

namespace {
struct TBroken {
    QStringList Lines;
    bool Whole = true;
};

// Text broken into at most MaxLines lines no wider than Width in Font, at
// blanks where it can be; the last line holds the rest, cut with "…" where
// the text goes on beyond it.
TBroken Break(const QString& Text, const QFont& Font, int Width, int MaxLines)
{
    TBroken B;
    const QFontMetrics Metrics(Font);
    QTextLayout Layout(Text, Font);
    QTextOption Option;
    Option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Layout.setTextOption(Option);
    Layout.beginLayout();
    for (;;) {
        QTextLine Line = Layout.createLine();
        if (!Line.isValid()) break;
        Line.setLineWidth(Width);
        if (B.Lines.size() == MaxLines - 1) {
            const QString Rest = Text.mid(Line.textStart()).trimmed();
            const QString Cut = Metrics.elidedText(Rest, Qt::ElideRight, Width);
            B.Whole = Cut == Rest;
            B.Lines << Cut;
            break;
        }
        QString Part = Text.mid(Line.textStart(), Line.textLength());
        while (!Part.isEmpty() && Part.back().isSpace()) Part.chop(1);
        B.Lines << Part;
    }
    Layout.endLayout();
    if (B.Lines.isEmpty()) B.Lines << QString();
    return B;
}
}

QRect TElidedLabel::TextRect() const
{
    const int M = margin();
    return contentsRect().adjusted(M, M, -M, -M);
}

const TElidedLabel::TShape& TElidedLabel::Shape() const
{
    const QRect R = TextRect();
    if (FShaped && FShape.Text == text() && FShape.Size == R.size() && FShape.Own == font()) return FShape;
    FShaped = true;
    FShape.Text = text();
    FShape.Size = R.size();
    FShape.Own = font();
    // Line breaks in the text (a service's own) are blanks here: the lines
    // are the label's.
    QString Text = FShape.Text;
    Text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The label's own font first, on as many lines as its height holds;
    // then ever smaller, which may make room for another line.
    QFont Font = font();
    const int Own = QFontInfo(Font).pixelSize();
    for (int Pixels = Own;; --Pixels) {
        if (Pixels != Own) Font.setPixelSize(Pixels);
        const QFontMetrics Metrics(Font);
        // Not even one line of this size may fit the height.
        const int MaxLines = (R.height() + Metrics.leading()) / std::max(1, Metrics.lineSpacing());
        const bool Last = Pixels <= SmallestPixelSize;
        if (MaxLines < 1 && !Last) continue;
        const TBroken B = Break(Text, Font, R.width(), std::max(1, MaxLines));
        if (B.Whole || Last) {
            FShape.Font = Font;
            FShape.Lines = B.Lines;
            FShape.Elided = !B.Whole;
            break;
        }
    }
    return FShape;
}

bool TElidedLabel::Elided() const { return Shape().Elided; }

bool TElidedLabel::Fitted() const
{
    const TShape& S = Shape();
    return S.Elided || S.Lines.size() != 1 || S.Font != font() || S.Lines.first() != text();
}

QStringList TElidedLabel::ShownLines() const { return Shape().Lines; }

QFont TElidedLabel::ShownFont() const { return Shape().Font; }

QString TElidedLabel::ShownText() const { return Shape().Lines.join(QLatin1Char('\n')); }

void TElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    drawFrame(&Painter);
    const TShape& S = Shape();
    const QRect R = TextRect();
    Painter.setFont(S.Font);
    const QFontMetrics Metrics(S.Font);
    const int Block = int(S.Lines.size()) * Metrics.lineSpacing() - Metrics.leading();
    const Qt::Alignment Align = QStyle::visualAlignment(layoutDirection(), alignment());
    int Top = R.top();
    if (Align & Qt::AlignVCenter) Top += (R.height() - Block) / 2;
    else if (Align & Qt::AlignBottom) Top += R.height() - Block;
    for (const QString& Line : S.Lines) {
        const QRect LineRect(R.left(), Top, R.width(), Metrics.height());
        style()->drawItemText(&Painter, LineRect, int(Align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, palette(),
                              isEnabled(), Line, foregroundRole());
        Top += Metrics.lineSpacing();
    }
}

bool TElidedLabel::event(QEvent* Event)
{
    if (Event->type() == QEvent::ToolTip) {
        auto* Help = static_cast<QHelpEvent*>(Event);
        // The text may come from the service: it goes into the tooltip
        // escaped, so that it shows as it reads and is never taken as markup.
        if (Fitted()) QToolTip::showText(Help->globalPos(), Qt::convertFromPlainText(text(), Qt::WhiteSpaceNormal), this, TextRect());
        else QToolTip::hideText();
        return true;
    }
    return QLabel::event(Event);
}
