#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

// A user-interface timer with the switch semantics the program relies on:
// switching it on from off starts a full interval, switching it on while it
// runs changes nothing, and an interval of 0 (or less) never fires. What the
// owner counts along with it lives in the owner's own named fields. Tests
// read its state and call the handler themselves instead of waiting for
// real time.
class TSwitchTimer : public QObject {
    Q_OBJECT
public:
    explicit TSwitchTimer(int IntervalMs, QObject* Parent = nullptr);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool On);
    int Interval() const { return FInterval; }
    // Changing the interval of a running timer restarts its count.
    void SetInterval(int IntervalMs);
    // True while a firing is actually pending (enabled with a positive interval).
    bool Pending() const { return FTimer.isActive(); }
    // Milliseconds until the next firing; -1 when none is pending.
    int RemainingMs() const { return FTimer.remainingTime(); }

signals:
    void Timeout();

private:
    void Arm();
    QTimer FTimer;
    int FInterval;
    bool FEnabled = false;
};
