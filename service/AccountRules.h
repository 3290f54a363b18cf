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

// How a balance shows that the service did not give as a number ("ikke
// oplyst", an empty answer): the form the balance panel has before the
// first answer, so that it never reads as an amount, least of all 0.00.
inline constexpr char UnknownBalanceText[] = "-,--";
// The display form of a balance answer: rounded half to even to two
// decimals, formatted "0.00"; an answer that is not a number shows
// UnknownBalanceText.
AnsiString BalanceDisplayForm(const AnsiString& Answer);
// A price element's text in 1/10000 krone (0 when empty or not a number).
qint64 ParsePrice(const AnsiString& Text);
// "0.00" of an amount in 1/10000 krone (ties away from zero), for every
// 64-bit amount; an amount that rounds to zero shows without a sign.
AnsiString FormatAmount(qint64 TenThousandths);

// The decisions on the balance timer. They act on the timer and on the
// quick poll's count (both the account's), whose state a test reads without
// waiting for the timer to fire.
inline constexpr int QuickPollIntervalMs = 10000;
// The most balance requests one quick poll makes.
inline constexpr int QuickPollCount = 3;

// The normal refresh interval for the stored minutes. Values that cannot
// come from the setup page (negative, or too large for a 32-bit interval)
// give 0, which never fires.
int NormalBalanceIntervalMs(int Minutes);

// StartBalanceTimer: off, normal interval, on: a full interval from now.
void StartBalanceTimer(TSwitchTimer& Timer, int NormalIntervalMs);
// After an accepted message: a poll every ten seconds, QuickPollCount of
// them to come.
void ArmQuickPoll(TSwitchTimer& Timer, int& QuickPollsLeft);
// A balance answer arrived (before it is shown). During a quick poll an
// unchanged balance (compared in its display form) goes on polling while
// polls are left; anything else ends the poll (QuickPollsLeft 0) and
// returns to the normal interval.
void OnBalanceAnswer(TSwitchTimer& Timer, int& QuickPollsLeft, const AnsiString& DisplayForm,
                     const AnsiString& ShownBalance, int NormalIntervalMs);

// Trying the logon again after it failed on the way ("ERR" or "ERR2"): the
// first try half a minute later, each further wait twice the one before,
// never longer than Cap (the balance interval) and never shorter than the
// first wait. PreviousMs is the last wait, 0 before the first.
inline constexpr int FirstLogonRetryMs = 30000;
int NextLogonRetryMs(int PreviousMs, int CapMs);
// A wait as the status line says it: "30 sekunder", "1 minut", "8 minutter".
AnsiString WaitText(int Ms);
// What the status line says while the program waits to try again.
AnsiString LogonRetryStatus(const AnsiString& Sentinel, int WaitMs);

// The low-balance notice. Answer is a balance answer as received,
// ThresholdKroner the setting (0 or less: no notice). True once each time
// the balance falls below the threshold: Warned is set then, and cleared
// by a balance at or above it (or by the notice being off), so that the
// polls that follow, still below, stay quiet. An answer that is no number
// decides nothing.
bool LowBalanceNoticeDue(const AnsiString& Answer, int ThresholdKroner, bool& Warned);
