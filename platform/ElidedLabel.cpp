#include "platform/ElidedLabel.h"
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>

QRect TElidedLabel::TextRect() const
{
    const int M = margin();
    return contentsRect().adjusted(M, M, -M, -M);
}

QString TElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, TextRect().width());
}

bool TElidedLabel::Elided() const { return ShownText() != text(); }

void TElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    drawFrame(&Painter);
    style()->drawItemText(&Painter, TextRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

bool TElidedLabel::event(QEvent* Event)
{
    if (Event->type() == QEvent::ToolTip) {
        auto* Help = static_cast<QHelpEvent*>(Event);
        // The text may come from the service: it goes into the tooltip
        // escaped, so that it shows as it reads and is never taken as markup.
        if (Elided()) QToolTip::showText(Help->globalPos(), Qt::convertFromPlainText(text(), Qt::WhiteSpaceNormal), this, TextRect());
        else QToolTip::hideText();
        return true;
    }
    return QLabel::event(Event);
}
