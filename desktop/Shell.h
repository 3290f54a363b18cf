#pragma once
#include <QString>
#include <QUrl>

// The desktop's "open": a web address, a mail address or a file handed to
// the desktop's default handler. Tests put a recorder in its place.
class TShell {
public:
    virtual ~TShell() = default;
    // False when the desktop could not take it: no program to open it with
    // (no desktop opener at all), or a file that does not exist. Whether the
    // program it starts then shows the target is beyond what can be seen.
    virtual bool Open(const QUrl& Target) = 0;
};

// What the user is told when the desktop could not open Target: why, and
// the address or path to copy and open himself.
QString CannotOpenText(const QUrl& Target);
