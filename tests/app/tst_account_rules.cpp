/*
 * Pins down the money and timer rules of the account service by calling plain functions with
 * literal values: answer text to a two-decimal display, price text to an integer amount and back,
 * minutes to milliseconds. The rest drives a switch timer through OnBalanceAnswer, where the Tag
 * decides between another quick poll and the normal interval. In the poll test the order matters:
 * the timer is started, then armed, and each answer is judged against the display form left by the
 * one before.
 */
#include "service/AccountRules.h"
#include <QtTest>

class TstAccountRules : public QObject {
    Q_OBJECT
private slots:
    void BalanceDisplayForm_data()
    {
        QTest::addColumn<QByteArray>("Answer");
        QTest::addColumn<QByteArray>("Shown");
        QTest::newRow("one decimal") << QByteArray("100.5") << QByteArray("100.50");
        QTest::newRow("round up") << QByteArray("123.4567") << QByteArray("123.46");
        // An exact half goes to the even neighbour: 0.125 lies midway between 0.12 and 0.13 and
        // gives 0.12, while 0.135 gives 0.14. A slight excess over the half, as in 0.1250001,
        // rounds up.
        QTest::newRow("tie to even down") << QByteArray("0.125") << QByteArray("0.12");
        QTest::newRow("tie to even up") << QByteArray("0.135") << QByteArray("0.14");
        QTest::newRow("beyond tie") << QByteArray("0.1250001") << QByteArray("0.13");
        QTest::newRow("integer") << QByteArray("42") << QByteArray("42.00");
        QTest::newRow("negative") << QByteArray("-3.456") << QByteArray("-3.46");
        QTest::newRow("leading point") << QByteArray(".5") << QByteArray("0.50");
        QTest::newRow("exponent") << QByteArray("1.5E2") << QByteArray("150.00");
        QTest::newRow("not a number") << QByteArray("abc") << QByteArray("0.00");
        QTest::newRow("markup") << QByteArray("<b>1</b>") << QByteArray("0.00");
        QTest::newRow("comma separator") << QByteArray("1,5") << QByteArray("0.00");
        QTest::newRow("empty") << QByteArray("") << QByteArray("0.00");
        // Far more than a 64-bit integer can hold: the expected form is the 0.00 of unreadable
        // text, not a clipped or wrapped number.
        QTest::newRow("huge") << QByteArray("99999999999999999999999") << QByteArray("0.00");
    }
    void BalanceDisplayForm()
    {
        QFETCH(QByteArray, Answer);
        QFETCH(QByteArray, Shown);
        // The :: is needed because this slot has the same name and would hide the function under
        // test.
        QCOMPARE(::BalanceDisplayForm(Answer), Shown);
    }

    void Prices()
    {
        // Amounts count ten-thousandths: 0.29 is 2900. FormatAmount goes the other way to two
        // decimals, so -12345, which is -1.2345, shows as -1.23.
        QCOMPARE(ParsePrice("0.29"), qint64(2900));
        QCOMPARE(ParsePrice("1.5"), qint64(15000));
        QCOMPARE(ParsePrice("0.00005"), qint64(0)); // tie to even
        QCOMPARE(ParsePrice("0.00015"), qint64(2));
        QCOMPARE(ParsePrice(""), qint64(0));
        QCOMPARE(ParsePrice("gratis"), qint64(0));
        QCOMPARE(FormatAmount(2900), QByteArray("0.29"));
        QCOMPARE(FormatAmount(15000), QByteArray("1.50"));
        QCOMPARE(FormatAmount(0), QByteArray("0.00"));
        QCOMPARE(FormatAmount(-12345), QByteArray("-1.23"));
    }

    void Intervals()
    {
        QCOMPARE(NormalBalanceIntervalMs(10), 600000);
        QCOMPARE(NormalBalanceIntervalMs(0), 0);
        QCOMPARE(NormalBalanceIntervalMs(-5), 0);
        // 100000 minutes are 6,000,000,000 ms, above the 2,147,483,647 of a signed 32-bit int, so
        // the result is 0 instead of a wrapped value.
        QCOMPARE(NormalBalanceIntervalMs(100000), 0); // does not fit 32 bits
    }

    // A whole quick poll, answer by answer: the balance timer's state after each.
    void QuickPoll_data()
    {
        QTest::addColumn<QList<QByteArray>>("Answers");
        QTest::addColumn<QList<int>>("Tags");
        QTest::addColumn<QList<int>>("Intervals");
        const int N = 600000, Q = QuickPollIntervalMs;
        // The shown balance is 100.50 before the send.
        QTest::newRow("unchanged three times") << QList<QByteArray>{"100.5", "100.5", "100.5"} << QList<int>{2, 3, 0}
                                                << QList<int>{Q, Q, N};
        QTest::newRow("changes at once") << QList<QByteArray>{"99.5"} << QList<int>{0} << QList<int>{N};
        QTest::newRow("changes at second") << QList<QByteArray>{"100.50", "99.71"} << QList<int>{2, 0} << QList<int>{Q, N};
        // 100.4999 rounds to 100.50, the text already shown, so it counts as unchanged and the tag
        // goes on to 2.
        QTest::newRow("unrounded repeat") << QList<QByteArray>{"100.4999"} << QList<int>{2} << QList<int>{Q};
    }
    void QuickPoll()
    {
        QFETCH(QList<QByteArray>, Answers);
        QFETCH(QList<int>, Tags);
        QFETCH(QList<int>, Intervals);
        TSwitchTimer T(3600000);
        StartBalanceTimer(T, 600000);
        ArmQuickPoll(T);
        QCOMPARE(T.Tag, 1);
        QCOMPARE(T.Interval(), QuickPollIntervalMs);
        QByteArray Shown = "100.50";
        for (int I = 0; I < Answers.size(); ++I) {
            T.SetEnabled(false); // the firing switched it off
            const QByteArray Display = ::BalanceDisplayForm(Answers[I]);
            OnBalanceAnswer(T, Display, Shown, 600000);
            // The next answer is compared with this one, not with the balance before the send.
            Shown = Display;
            QCOMPARE(T.Tag, Tags[I]);
            QCOMPARE(T.Interval(), Intervals[I]);
            QVERIFY(T.Enabled());
        }
    }

    void NormalAnswerRestartsTheInterval()
    {
        TSwitchTimer T(3600000);
        T.Tag = 7; // any other value ends the poll
        OnBalanceAnswer(T, "1.00", "1.00", 120000);
        QCOMPARE(T.Tag, 0);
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
        // Some of the interval must have run off first, or the comparison after the answer could
        // not show a restart.
        QVERIFY(Before < 600000);
        OnBalanceAnswer(T, "1.00", "2.00", 600000);
        QVERIFY(T.RemainingMs() > Before);

        // During a quick poll an unchanged balance switches the timer on
        // without restarting a count already running.
        ArmQuickPoll(T);
        QTest::qWait(50);
        const int Polling = T.RemainingMs();
        OnBalanceAnswer(T, "1.00", "1.00", 600000);
        QCOMPARE(T.Tag, 2);
        QVERIFY(T.RemainingMs() <= Polling);
    }
};

QTEST_GUILESS_MAIN(TstAccountRules)
#include "tst_account_rules.moc"
