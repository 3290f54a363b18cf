#include "platform/PickerKeys.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>

namespace {
class TTabLeaves : public QObject {
public:
    explicit TTabLeaves(QDateTimeEdit* Picker)
        : QObject(Picker)
        , FPicker(Picker)
    {
        Picker->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched != FPicker || Event->type() != QEvent::KeyPress) return false;
        auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        if (Key->key() != Qt::Key_Tab && Key->key() != Qt::Key_Backtab) return false;
        // The picker's parent moves the focus along the window's chain, as
        // it does for any control that lets Tab go.
        QWidget* Parent = FPicker->parentWidget();
        if (!Parent) return false;
        QKeyEvent Forward(QEvent::KeyPress, Key->key(), Key->modifiers(), Key->text());
        QCoreApplication::sendEvent(Parent, &Forward);
        return true;
    }

private:
    QDateTimeEdit* FPicker;
};

class TFirstEntry : public QObject {
public:
    explicit TFirstEntry(QComboBox* Picker)
        : QObject(Picker)
        , FPicker(Picker)
    {
        // Asking for the view makes the list's popup, whose own handling
        // of the view's keys then comes after this one.
        Picker->view()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        QAbstractItemView* View = FPicker->view();
        if (Watched != View || Event->type() != QEvent::KeyPress) return false;
        const auto* Key = static_cast<QKeyEvent*>(Event);
        if ((Key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        if (Key->key() != Qt::Key_Down && Key->key() != Qt::Key_Up) return false;
        // Something is highlighted: the keys move from it as usual.
        if (View->selectionModel()->isSelected(View->currentIndex())) return false;
        // Nothing is: the first arrow highlights the first entry that can
        // be picked, where the view would have passed it by.
        const QAbstractItemModel* Model = View->model();
        for (int Row = 0; Row < Model->rowCount(View->rootIndex()); ++Row) {
            const QModelIndex Entry = Model->index(Row, FPicker->modelColumn(), View->rootIndex());
            if (!(Model->flags(Entry) & Qt::ItemIsEnabled)) continue;
            View->selectionModel()->setCurrentIndex(Entry, QItemSelectionModel::ClearAndSelect);
            View->scrollTo(Entry);
            return true;
        }
        return false;
    }

private:
    QComboBox* FPicker;
};

// The labels that name a control (their buddy is it).
QList<QLabel*> LabelsOf(QWidget* Control)
{
    QList<QLabel*> Found;
    if (QWidget* Window = Control->window())
        for (QLabel* Label : Window->findChildren<QLabel*>())
            if (Label->buddy() == Control) Found << Label;
    return Found;
}
}

void TabLeavesPicker(QDateTimeEdit* Picker) { new TTabLeaves(Picker); }

void DownReachesFirstEntry(QComboBox* Picker) { new TFirstEntry(Picker); }

void LabelReadsChosenEntry(QComboBox* Picker)
{
    ReadChosenEntryAgain(Picker);
    const auto Read = [Picker] { ReadChosenEntryAgain(Picker); };
    // Another entry chosen, or the chosen entry's text changed in the list.
    QObject::connect(Picker, &QComboBox::currentIndexChanged, Picker, Read);
    QObject::connect(Picker, &QComboBox::currentTextChanged, Picker, Read);
}

void ReadChosenEntryAgain(QComboBox* Picker)
{
    const QString Entry = Picker->currentIndex() >= 0 ? Picker->currentText() : QString();
    for (QLabel* Label : LabelsOf(Picker)) {
        // The caption as a reader reads it, without the access key's mark.
        QString Caption = Label->text();
        Caption.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&'));
        Caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        Label->setAccessibleName(Entry.isEmpty() ? QString() : Caption + QLatin1String(", ") + Entry);
    }
}
