#pragma once
#include <QLabel>

// A one-line label in a place of fixed width (the status line): a text too
// long for it is drawn cut at the right with "…", and the whole text shows
// as a tooltip when the mouse rests on it. text() and what a screen reader
// reads are always the whole text; a text that fits has no tooltip.
class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // Whether the text is drawn cut now.
    bool Elided() const;
    // The text as drawn now.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    QRect TextRect() const;
};
