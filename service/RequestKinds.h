#pragma once
#include <QtGlobal>

// The kind of a service request. The account's signals carry it as it is;
// the request's worker carries it as a plain number and the shell turns it
// back, so the values stay fixed. The value 2 belongs to no kind.
enum TRequestKind : quint8 {
    rkLogin = 0,
    rkBalance = 1,
    rkPricePlan = 3,
    rkRemoteContacts = 4,
    rkSendMessage = 5,
    rkScheduleMessage = 6,
};

// The account's logon state: nothing tried (or refused), a logon on its way
// or waiting for its next try, logged on.
enum TLogonState : int { lsNone = 0, lsChecking = 1, lsLoggedOn = 2 };
