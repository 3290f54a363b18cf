#pragma once
#include <QUrl>

// The desktop's "open": a web address, a mail address or a file handed to
// the desktop's default handler. Whether that succeeds is not looked at, so
// a missing file or handler passes without a message. Tests put a recorder
// in its place.
class TShell {
public:
    virtual ~TShell() = default;
    virtual void Open(const QUrl& Target) = 0;
};
