#pragma once
#include <QString>
#include <QWidget>

// Says a text to a screen reader once, wherever the focus is: the outcome
// of something the user started and is waiting for (a send, a logon that
// is tried again, a tick in the address book). Qt has no event that asks a
// reader to speak, so the window carries this widget, unseen, which
// assistive technology meets as a notification; each text is given to it
// as its name while it is hidden, and then it is shown, which a screen
// reader takes as a notification that has just appeared and reads out.
class TAnnouncer : public QWidget {
    Q_OBJECT
public:
    explicit TAnnouncer(QWidget* Window);

    void Announce(const QString& Text);
    // The text said last.
    QString Text() const { return accessibleName(); }
};
