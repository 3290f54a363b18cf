#pragma once
#include <QtGlobal>

// The kind of a service request; the value travels with the worker and routes
// the answer. The value 2 belongs to no kind.
enum TRequestKind : quint8 {
    rkLogin = 0,
    rkBalance = 1,
    rkPricePlan = 3,
    rkRemoteContacts = 4,
    rkSendMessage = 5,
    rkScheduleMessage = 6,
};

// Logon state of the main window.
enum TLogonState : int { lsNone = 0, lsChecking = 1, lsLoggedOn = 2 };
