#pragma once
#include <QByteArray>

// One debug-log entry: Stamp + "Sender: " + the request with the contents of
// <cellphone> and <password> replaced by "xxx", or Stamp + "Modtager: " + the
// raw answer.
QByteArray DebugLogEntry(const QByteArray& Stamp, const QByteArray& Text, bool Outgoing);
