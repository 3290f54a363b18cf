#pragma once
// Tells when the system reports the network back after it was away, so that
// whatever waits for the service (a failed logon) can try at once instead of
// at the end of its wait. Where the system cannot tell (no backend of its
// network information loads), nothing is ever told and the waits stand.
#include <QObject>
#include <QString>

class TNetworkWatch : public QObject {
    Q_OBJECT
public:
    explicit TNetworkWatch(QObject* Parent = nullptr);

    // The system's network information in use ("networkmanager", "glib"),
    // empty without one.
    QString Backend() const;

signals:
    // The system reports the internet reachable again after it was not.
    void Online();

private:
    bool FOnline = true;
};
