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

    // Loads the system's network information and starts listening to it;
    // once only, later calls do nothing. Loading a backend is a plugin and,
    // for some, a round trip to a system service: the window starts the
    // watch once it is up, not while it is built.
    void Start();
    // Start has run (whether or not a backend loaded).
    bool Started() const { return FStarted; }

    // The system's network information in use ("networkmanager", "glib"),
    // empty without one or before Start.
    QString Backend() const;

signals:
    // The system reports the internet reachable again after it was not.
    void Online();

private:
    bool FStarted = false;
    bool FOnline = true;
};
