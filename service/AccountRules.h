#pragma once
#include "platform/AnsiText.h"
#include "platform/SwitchTimer.h"
#include <QtGlobal>

// Money is held in 1/10000 krone.
inline constexpr qint64 AmountScale = 10000;

// A decimal text (blanks around it ignored): an optional sign, digits, and
// "." followed by digits, at least one digit in all; "." is the only
// separator (no grouping, no exponent). Rounded exactly to Decimals places
// (0 to 18) with ties going to the even digit, in units of 10^-Decimals.
// False when the text is not such a number or the units do not fit 64 bits.
bool ParseDecimalRounded(const AnsiString& Text, int Decimals, qint64& Units);

// The display form of a balance answer: rounded half to even to two
// decimals, formatted "0.00"; an answer that is not a number shows 0.00.
AnsiString BalanceDisplayForm(const AnsiString& Answer);
// A price element's text in 1/10000 krone (0 when empty or not a number).
qint64 ParsePrice(const AnsiString& Text);
// "0.00" of an amount in 1/10000 krone (ties away from zero), for every
// 64-bit amount; an amount that rounds to zero shows without a sign.
AnsiString FormatAmount(qint64 TenThousandths);

// The decisions on the balance timer. They act on the timer itself, whose
// state a test reads without waiting for it to fire.
inline constexpr int QuickPollIntervalMs = 10000;

// The normal refresh interval for the stored minutes. Values that cannot
// come from the setup page (negative, or too large for a 32-bit interval)
// give 0, which never fires.
int NormalBalanceIntervalMs(int Minutes);

// StartBalanceTimer: off, normal interval, on: a full interval from now.
void StartBalanceTimer(TSwitchTimer& Timer, int NormalIntervalMs);
// After an accepted message: quick polls every ten seconds, Tag 1.
void ArmQuickPoll(TSwitchTimer& Timer);
// A balance answer arrived (before it is shown). During a quick poll an
// unchanged balance (compared in its display form) goes on polling, up to
// three polls; anything else returns to the normal interval.
void OnBalanceAnswer(TSwitchTimer& Timer, const AnsiString& DisplayForm, const AnsiString& ShownBalance,
                     int NormalIntervalMs);
