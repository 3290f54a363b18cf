#pragma once
#include <QAccessible>
#include <QObject>
#include <QString>
#include <functional>

class QLabel;

// A label that the user clicks to act (the balance panel, the maker's
// addresses on the about page) made usable without a mouse: it takes the
// focus by Tab and shows it with a ring, Space or Enter acts as a click,
// and assistive technology meets it as a button or a link named by
// Caption followed by the label's text ("Saldo kr. 100.00"), whose press
// action acts as a click too. The owner's own mouse handling stays as it is.
class TActionLabel : public QObject {
    Q_OBJECT
public:
    // Role is QAccessible::Button or QAccessible::Link.
    TActionLabel(QLabel* Label, QAccessible::Role Role, const QString& Caption, std::function<void()> Activate);

    QAccessible::Role Role() const { return FRole; }
    QString Caption() const { return FCaption; }
    void Activate() const;
    // The helper of a label, or none.
    static TActionLabel* Of(const QObject* Label);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QLabel* FLabel;
    QAccessible::Role FRole;
    QString FCaption;
    std::function<void()> FActivate;
};
