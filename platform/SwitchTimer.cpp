/*
 * Drives a repeating QTimer from a stored switch and interval; setters ignore unchanged values,
 * and Arm starts the count afresh.
 */
#include "platform/SwitchTimer.h"

TSwitchTimer::TSwitchTimer(int IntervalMs, QObject* Parent)
    : QObject(Parent)
    , FInterval(IntervalMs)
{
    FTimer.setSingleShot(false);
    // Long intervals would otherwise be rounded to whole seconds.
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TSwitchTimer::Timeout);
}

void TSwitchTimer::SetEnabled(bool On)
{
    if (On == FEnabled) return;
    FEnabled = On;
    if (On)
        Arm();
    else
        FTimer.stop();
}

void TSwitchTimer::SetInterval(int IntervalMs)
{
    if (IntervalMs == FInterval) return;
    FInterval = IntervalMs;
    if (FEnabled) Arm();
}

void TSwitchTimer::Arm()
{
    // Changing a running timer from 500 to 0 starts nothing below, so without this stop the 500 ms
    // firings would continue.
    FTimer.stop();
    if (FInterval > 0) FTimer.start(FInterval);
}
