#include "service/DebugLog.h"
#include "service/XmlText.h"

// The text of one debug-log entry; the debug log page keeps it in its store.
// Credentials are masked on a copy, so the request that is sent stays as it is.
QByteArray DebugLogEntry(const QByteArray& Stamp, const QByteArray& Text, bool Outgoing)
{
    if (!Outgoing) return Stamp + "Modtager: " + Text;
    QByteArray Masked = Text;
    SetElementText("<cellphone>", Masked, "xxx");
    SetElementText("<password>", Masked, "xxx");
    return Stamp + "Sender: " + Masked;
}
