/*
 * Checks the account's money formatting, price parsing and balance timer rules against fixed
 * expectations, with no server or window. The amount and price tests are table driven: Qt Test
 * runs a test once for each row added by its _data twin, and QFETCH picks the columns up by name
 * and exact type. The timer tests drive a TSwitchTimer by hand: they start it, arm the quick poll,
 * feed in answers and then read back the polls left, the interval and the enabled state. Each test
 * builds its own timer and counter, so their order does not matter.
 */
#include "service/AccountRules.h"
#include <QtTest>
#include <limits>

// Two slots bear the names of the functions they test and hide them inside the class, which is why
// those calls are written with a leading ::. Without it the slot would name itself.
class TstAccountRules : public QObject {
    Q_OBJECT
private slots:
    // The rule pinned here: blanks around the number are dropped, the rest must be plain digits
    // with an optional sign and one point, and the value must fit a qint64 counted in hundredths.
    // Anything else gives the unknown mark instead of a partly read amount.
    void BalanceDisplayForm_data()
    {
        QTest::addColumn<QByteArray>("Answer");
        QTest::addColumn<QByteArray>("Shown");
        // An answer that is no number is kept apart from every amount.
        const QByteArray Unknown = "-,--";
        QTest::newRow("one decimal") << QByteArray("100.5") << QByteArray("100.50");
        QTest::newRow("round up") << QByteArray("123.4567") << QByteArray("123.46");
        // 0.125 is 12.5 hundredths, exactly between 12 and 13, and the even neighbour 12 wins. In
        // the next row 13.5 goes to 14 by the same rule.
        QTest::newRow("tie to even down") << QByteArray("0.125") << QByteArray("0.12");
        QTest::newRow("tie to even up") << QByteArray("0.135") << QByteArray("0.14");
        // Digits far behind the third decimal still count: 12.50001 hundredths is past the tie, so
        // it goes up to 13.
        QTest::newRow("beyond tie") << QByteArray("0.1250001") << QByteArray("0.13");
        QTest::newRow("integer") << QByteArray("42") << QByteArray("42.00");
        QTest::newRow("negative") << QByteArray("-3.456") << QByteArray("-3.46");
        QTest::newRow("leading point") << QByteArray(".5") << QByteArray("0.50");
        QTest::newRow("trailing point") << QByteArray("7.") << QByteArray("7.00");
        QTest::newRow("blanks around") << QByteArray(" \r\n12.3\t") << QByteArray("12.30");
        QTest::newRow("exponent") << QByteArray("1.5E2") << Unknown;
        QTest::newRow("exponent tie") << QByteArray("1015e-3") << Unknown;
        QTest::newRow("thousands comma") << QByteArray("1,234") << Unknown;
        QTest::newRow("comma and point") << QByteArray("1,000.5") << Unknown;
        // The literal is split because a hexadecimal escape takes in every hex digit that follows;
        // joined, the 3 and the zeros would become part of \x85. The same holds for \xA0 and the 5
        // below.
        QTest::newRow("leading 0x85") << QByteArray("\x85" "300333333333330") << Unknown;
        QTest::newRow("leading no-break space") << QByteArray("\xA0" "5") << Unknown;
        QTest::newRow("inner blank") << QByteArray("1 000") << Unknown;
        QTest::newRow("sign alone") << QByteArray("-") << Unknown;
        QTest::newRow("point alone") << QByteArray(".") << Unknown;
        QTest::newRow("two points") << QByteArray("1.2.3") << Unknown;
        QTest::newRow("infinity") << QByteArray("inf") << Unknown;
        // -0.4 hundredths rounds to zero, and the minus sign must go with it: no -0.00 is shown.
        QTest::newRow("negative rounds to zero") << QByteArray("-0.004") << QByteArray("0.00");
        QTest::newRow("fifteen digits") << QByteArray("300333333333330") << QByteArray("300333333333330.00");
        // In hundredths this is 9223372036854775807, the largest qint64. A double has too few
        // digits to hold it, so the row also demands exact decimal arithmetic.
        QTest::newRow("largest") << QByteArray("92233720368547758.07") << QByteArray("92233720368547758.07");
        QTest::newRow("smallest") << QByteArray("-92233720368547758.08") << QByteArray("-92233720368547758.08");
        QTest::newRow("one past largest") << QByteArray("92233720368547758.08") << Unknown;
        // The digits before rounding still fit; 0.51 of a hundredth carries the value to one past
        // the limit. The range therefore has to hold after rounding too.
        QTest::newRow("rounds past largest") << QByteArray("92233720368547758.0751") << Unknown;
        QTest::newRow("long zeros") << QByteArray("0000000000000000000000001.5") << QByteArray("1.50");
        QTest::newRow("not a number") << QByteArray("abc") << Unknown;
        QTest::newRow("markup") << QByteArray("<b>1</b>") << Unknown;
        QTest::newRow("comma separator") << QByteArray("1,5") << Unknown;
        QTest::newRow("not given") << QByteArray("ikke oplyst") << Unknown;
        QTest::newRow("empty") << QByteArray("") << Unknown;
        QTest::newRow("huge") << QByteArray("99999999999999999999999") << Unknown;
    }
    void BalanceDisplayForm()
    {
        QFETCH(QByteArray, Answer);
        QFETCH(QByteArray, Shown);
        QCOMPARE(::BalanceDisplayForm(Answer), Shown);
    }

    // Prices are whole numbers of ten-thousandths, so 0.29 becomes 2900. Text that cannot be read
    // gives 0, the same value as a price of zero, so a caller cannot tell the two apart by the
    // result.
    void Prices_data()
    {
        QTest::addColumn<QByteArray>("Text");
        QTest::addColumn<qint64>("Price");
        QTest::newRow("plain") << QByteArray("0.29") << qint64(2900);
        QTest::newRow("one decimal") << QByteArray("1.5") << qint64(15000);
        // Half a unit goes to the even 0, and 1.5 units in the next row go to the even 2.
        QTest::newRow("tie to even down") << QByteArray("0.00005") << qint64(0);
        QTest::newRow("tie to even up") << QByteArray("0.00015") << qint64(2);
        QTest::newRow("empty") << QByteArray("") << qint64(0);
        QTest::newRow("word") << QByteArray("gratis") << qint64(0);
        // A comma is no separator: not 2900000 (a thousand times too high).
        QTest::newRow("comma") << QByteArray("0,290") << qint64(0);
        QTest::newRow("exponent") << QByteArray("29e-2") << qint64(0);
        QTest::newRow("largest") << QByteArray("922337203685477.5807") << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << QByteArray("-922337203685477.5808") << std::numeric_limits<qint64>::min();
        QTest::newRow("too large") << QByteArray("922337203685477.5808") << qint64(0);
    }
    void Prices()
    {
        QFETCH(QByteArray, Text);
        QFETCH(qint64, Price);
        QCOMPARE(ParsePrice(Text), Price);
    }

    void FormatAmount_data()
    {
        QTest::addColumn<qint64>("Amount");
        QTest::addColumn<QByteArray>("Shown");
        const qint64 Max = std::numeric_limits<qint64>::max();
        const qint64 Min = std::numeric_limits<qint64>::min();
        QTest::newRow("zero") << qint64(0) << QByteArray("0.00");
        QTest::newRow("price") << qint64(2900) << QByteArray("0.29");
        QTest::newRow("one decimal") << qint64(15000) << QByteArray("1.50");
        QTest::newRow("tie up") << qint64(12350) << QByteArray("1.24");
        QTest::newRow("below tie") << qint64(12349) << QByteArray("1.23");
        QTest::newRow("negative") << qint64(-12345) << QByteArray("-1.23");
        QTest::newRow("negative tie") << qint64(-12350) << QByteArray("-1.24");
        QTest::newRow("negative to zero") << qint64(-49) << QByteArray("0.00");
        // -50 is exactly half a hundredth and goes away from zero, unlike the tie to even in
        // BalanceDisplayForm, which would give 0.00. The 12350 rows give 1.24 under either rule,
        // so this row alone settles it.
        QTest::newRow("smallest tie") << qint64(-50) << QByteArray("-0.01");
        QTest::newRow("largest") << Max << QByteArray("922337203685477.58");
        // The smallest qint64 has no positive counterpart, so the sign cannot simply be stripped
        // by negating the amount.
        QTest::newRow("smallest") << Min << QByteArray("-922337203685477.58");
        QTest::newRow("next to smallest") << Min + 1 << QByteArray("-922337203685477.58");
    }
    void FormatAmount()
    {
        QFETCH(qint64, Amount);
        QFETCH(QByteArray, Shown);
        QCOMPARE(::FormatAmount(Amount), Shown);
    }

    void Intervals()
    {
        QCOMPARE(NormalBalanceIntervalMs(10), 600000);
        QCOMPARE(NormalBalanceIntervalMs(0), 0);
        QCOMPARE(NormalBalanceIntervalMs(-5), 0);
        // 100000 minutes are 6000000000 ms, above the limit of 2147483647. Cut to 32 bits it would
        // be 1705032704, a believable but wrong interval, hence 0.
        QCOMPARE(NormalBalanceIntervalMs(100000), 0); // does not fit 32 bits
    }

    // A whole quick poll, answer by answer: the balance timer's state after each.
    void QuickPoll_data()
    {
        QTest::addColumn<QList<QByteArray>>("Answers");
        QTest::addColumn<QList<int>>("Left"); // the polls still to come after each answer
        QTest::addColumn<QList<int>>("Intervals");
        // N has to equal the normal interval that QuickPoll() passes in.
        const int N = 600000, Q = QuickPollIntervalMs;
        // The shown balance is 100.50 before the send.
        QTest::newRow("unchanged three times") << QList<QByteArray>{"100.5", "100.5", "100.5"} << QList<int>{2, 1, 0}
                                                << QList<int>{Q, Q, N};
        QTest::newRow("changes at once") << QList<QByteArray>{"99.5"} << QList<int>{0} << QList<int>{N};
        QTest::newRow("changes at second") << QList<QByteArray>{"100.50", "99.71"} << QList<int>{2, 0} << QList<int>{Q, N};
        // 100.4999 is displayed as 100.50, so it counts as unchanged and polling goes on: the
        // comparison is between displayed forms, not raw answers.
        QTest::newRow("unrounded repeat") << QList<QByteArray>{"100.4999"} << QList<int>{2} << QList<int>{Q};
    }
    void QuickPoll()
    {
        QFETCH(QList<QByteArray>, Answers);
        QFETCH(QList<int>, Left);
        QFETCH(QList<int>, Intervals);
        TSwitchTimer T(3600000);
        int PollsLeft = 0;
        StartBalanceTimer(T, 600000);
        ArmQuickPoll(T, PollsLeft);
        QCOMPARE(PollsLeft, QuickPollCount);
        QCOMPARE(T.Interval(), QuickPollIntervalMs);
        QByteArray Shown = "100.50";
        for (int I = 0; I < Answers.size(); ++I) {
            T.SetEnabled(false); // the firing switched it off
            const QByteArray Display = ::BalanceDisplayForm(Answers[I]);
            OnBalanceAnswer(T, PollsLeft, Display, Shown, 600000);
            // The next answer is compared with the one just shown, not with the balance from
            // before the send.
            Shown = Display;
            QCOMPARE(PollsLeft, Left[I]);
            QCOMPARE(T.Interval(), Intervals[I]);
            // The timer was switched off at the top of the loop, so being enabled here is the work
            // of OnBalanceAnswer.
            QVERIFY(T.Enabled());
        }
    }

    // Outside a quick poll (or at its last poll) an unchanged balance
    // starts no poll: the normal interval again.
    void NormalAnswerRestartsTheInterval_data()
    {
        QTest::addColumn<int>("PollsLeft");
        QTest::newRow("no quick poll") << 0;
        QTest::newRow("the last poll") << 1;
    }
    void NormalAnswerRestartsTheInterval()
    {
        QFETCH(int, PollsLeft);
        TSwitchTimer T(3600000);
        // Starting from the quick interval makes the return to 120000 visible.
        T.SetInterval(QuickPollIntervalMs);
        OnBalanceAnswer(T, PollsLeft, "1.00", "1.00", 120000);
        QCOMPARE(PollsLeft, 0);
        QCOMPARE(T.Interval(), 120000);
        QVERIFY(T.Enabled());
    }

    // An answer to a click on the balance panel while the timer runs starts
    // a full interval again, also when the interval itself stays the same.
    void AnswerRestartsARunningTimer()
    {
        TSwitchTimer T(3600000);
        StartBalanceTimer(T, 600000);
        QTest::qWait(50);
        const int Before = T.RemainingMs();
        QVERIFY(Before < 600000);
        int NoPoll = 0;
        OnBalanceAnswer(T, NoPoll, "1.00", "2.00", 600000);
        // Without a restart the remaining time could only have stayed or dropped since Before was
        // read.
        QVERIFY(T.RemainingMs() > Before);

        // During a quick poll an unchanged balance switches the timer on
        // without restarting a count already running.
        int PollsLeft = 0;
        ArmQuickPoll(T, PollsLeft);
        QTest::qWait(50);
        const int Polling = T.RemainingMs();
        OnBalanceAnswer(T, PollsLeft, "1.00", "1.00", 600000);
        QCOMPARE(PollsLeft, 2);
        QVERIFY(T.RemainingMs() <= Polling);
    }
};

QTEST_GUILESS_MAIN(TstAccountRules)
#include "tst_AccountRules.moc"
