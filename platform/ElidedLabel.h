#pragma once
#include <QLabel>
#include <QStringList>

// A label in a place of fixed size (the status line). A text too long for
// one line in the label's font wraps onto as many lines as the label's
// height holds, in a smaller font where it must, down to
// SmallestPixelSize; only a text that fits in no such way is cut at the end
// of its last line with "…". Whenever the text is not drawn on one line in
// the label's own font, the whole text shows as a tooltip when the mouse
// rests on it. text() and what a screen reader reads are always the whole
// text.
class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // The smallest font, in pixels, a long text is drawn in.
    static constexpr int SmallestPixelSize = 10;

    // Whether the text is drawn cut now.
    bool Elided() const;
    // Whether it is drawn otherwise than on one line in the label's own
    // font: wrapped, smaller or cut. The tooltip shows then.
    bool Fitted() const;
    // The lines as drawn now, and the font they are drawn in.
    QStringList ShownLines() const;
    QFont ShownFont() const;
    // The text as drawn now, its lines joined by line feeds.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    struct TShape {
        QString Text;
        QSize Size;
        QFont Own;
        QFont Font;
        QStringList Lines;
        bool Elided = false;
    };
    QRect TextRect() const;
    const TShape& Shape() const;
    mutable TShape FShape;
    mutable bool FShaped = false;
};
