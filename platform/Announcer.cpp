#include "platform/Announcer.h"
#include <QAccessibleWidget>

TAnnouncer::TAnnouncer(QWidget* Window)
    : QWidget(Window)
{
    setObjectName(QStringLiteral("Announcer"));
    // Nothing to see and nothing to reach: one transparent pixel in the
    // window's corner that takes neither the mouse nor the focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    hide();
    // A plain widget is a "client" to assistive technology; this one is
    // the notification itself.
    if (QAccessibleInterface* Old = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(Old));
    QAccessible::registerAccessibleInterface(new QAccessibleWidget(this, QAccessible::Notification));
}

void TAnnouncer::Announce(const QString& Text)
{
    if (Text.isEmpty()) return;
    // Hidden first, so that the same text said twice appears twice; the
    // name is in place before the reader, told of the showing, asks for it.
    hide();
    setAccessibleName(Text);
    show();
}
