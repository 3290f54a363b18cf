#include "addressbook/StateImageDelegate.h"
#include <QApplication>
#include <QPainter>

TStateImageDelegate::TStateImageDelegate(QObject* Parent)
    : QStyledItemDelegate(Parent)
    , FUnticked(QStringLiteral(":/icons/state_unchecked.svg"))
    , FTicked(QStringLiteral(":/icons/state_checked.svg"))
{
}

QIcon TStateImageDelegate::StatePicture(const QModelIndex& Index) const
{
    const QVariant State = Index.data(Qt::CheckStateRole);
    if (!State.isValid()) return {};
    return State.value<Qt::CheckState>() == Qt::Checked ? FTicked : FUnticked;
}

QRect TStateImageDelegate::StateRect(const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    QStyleOptionViewItem Opt = Option;
    initStyleOption(&Opt, Index);
    const QWidget* W = Opt.widget;
    const QStyle* Style = W ? W->style() : QApplication::style();
    const QRect Check = Style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &Opt, W);
    QRect R(0, 0, PictureSize, PictureSize);
    R.moveCenter(Check.center());
    return R;
}

void TStateImageDelegate::DrawFocus(QPainter* Painter, const QRect& Rect, const QStyleOptionViewItem& Option)
{
    // The node the keys act on is marked whether or not it is selected and
    // however the focus came to the tree (some styles mark it only after a
    // Tab): a dotted frame in the text's colour of the row, inside the row.
    const bool Selected = Option.state & QStyle::State_Selected;
    const QPalette::ColorGroup Group = (Option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    QPen Pen(Option.palette.color(Group, Selected ? QPalette::HighlightedText : QPalette::Text), 1, Qt::DotLine);
    Pen.setCosmetic(false);
    Painter->save();
    Painter->setPen(Pen);
    Painter->setBrush(Qt::NoBrush);
    Painter->drawRect(QRectF(Rect).adjusted(0.5, 0.5, -0.5, -0.5));
    Painter->restore();
}

void TStateImageDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    QStyleOptionViewItem Opt = Option;
    initStyleOption(&Opt, Index);
    if (!(Opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
        QStyledItemDelegate::paint(Painter, Option, Index);
        return;
    }
    const QWidget* W = Opt.widget;
    const QStyle* Style = W ? W->style() : QApplication::style();
    const QRect Check = Style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &Opt, W);
    // The caption keeps the place the style gave it; the indicator's place
    // is left to the picture.
    const QRect Text = Style->subElementRect(QStyle::SE_ItemViewItemText, &Opt, W);
    QStyleOptionViewItem Rest = Opt;
    Rest.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    if (Opt.direction == Qt::RightToLeft)
        Rest.rect.setRight(qMin(Rest.rect.right(), Check.left() - 1));
    else
        Rest.rect.setLeft(qMax(Rest.rect.left(), Text.left() - Style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, W) - 1));
    Rest.state &= ~QStyle::State_HasFocus;
    Style->drawControl(QStyle::CE_ItemViewItem, &Rest, Painter, W);
    if (Opt.state & QStyle::State_HasFocus) DrawFocus(Painter, Rest.rect, Opt);
    StatePicture(Index).paint(Painter, StateRect(Option, Index), Qt::AlignCenter,
                              (Opt.state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled);
}
