#pragma once
// The service's answers as a test hands them to an account, so that a test
// brings the account where it wants it the way the service would.
#include "service/Account.h"
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

// The result of a price plan giving the two prices (in 1/10000 krone).
inline AnsiString PricePlanAnswer(qint64 Domestic, qint64 Foreign)
{
    const auto Price = [](qint64 Units) {
        const AnsiString Sign = Units < 0 ? "-" : "";
        const quint64 Abs = Units < 0 ? quint64(0) - quint64(Units) : quint64(Units);
        return Sign + AnsiString::number(Abs / 10000) + '.' + AnsiString::number(Abs % 10000).rightJustified(4, '0');
    };
    return "<DomesticPrice>" + Price(Domestic) + "</DomesticPrice><ForeignPrice>" + Price(Foreign) + "</ForeignPrice>";
}

// Logs an account whose requests really go out (the window's) on, as the
// service's yes to a logon does, and waits until the balance and price
// requests that follow have their answers from wherever they went, so that
// none of them arrives in the middle of what the test does next. False
// when they have not come within a minute.
inline bool AnswerLogon(TAccount& Account)
{
    QSignalSpy Traffic(&Account, &TAccount::Traffic);
    Account.RequestDone("", "", rkLogin);
    const auto Settled = [&] {
        qsizetype Sent = 0, Received = 0;
        for (const QList<QVariant>& Entry : Traffic) ++(Entry.at(1).toBool() ? Sent : Received);
        return Received == Sent + 1; // the logon's answer, and one for each request
    };
    QDeadlineTimer Deadline(60000);
    while (!Settled() && !Deadline.hasExpired()) QTest::qWait(10);
    return Settled() && Account.LogonState() == lsLoggedOn;
}
