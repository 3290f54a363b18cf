#pragma once
#include <QIcon>
#include <QStyledItemDelegate>

// Draws the address book's tick boxes with the program's own state
// pictures (an empty box for a node that is not ticked, a ticked box for one
// that is) in place of the style's check indicator. The picture sits where
// the style puts the indicator, so a click on it reaches the model exactly
// as before, and, as in a tree with state pictures, the selection marks the
// caption only. The current node shows a focus frame around its caption
// while the tree has the focus.
class TStateImageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TStateImageDelegate(QObject* Parent = nullptr);

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

    // The picture for a check state; null for an item without a tick box.
    QIcon StatePicture(const QModelIndex& Index) const;
    // Where the picture goes in an item's rectangle.
    QRect StateRect(const QStyleOptionViewItem& Option, const QModelIndex& Index) const;

    static constexpr int PictureSize = 16;

private:
    static void DrawFocus(QPainter* Painter, const QRect& Rect, const QStyleOptionViewItem& Option);
    QIcon FUnticked;
    QIcon FTicked;
};
