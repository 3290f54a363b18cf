/*
 * Checks the parsing of the command line in-process, without starting the program. Argument lists
 * go as raw bytes into ParseSendOptions together with a fixed Now, and the TParseResult that comes
 * back is compared by status, by options or by the words of its error. Most cases stand in tables
 * whose rows feed the test method of the same name. The helpers for moments and UTF-8 and the help
 * text are also called directly, so that their edge cases are seen without a command line around
 * them.
 */
#include "cli/SendOptions.h"
#include <QtTest>

// Lets the data tables store a TParseStatus in a QVariant. It must stand at global scope and ahead
// of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(TParseStatus)

namespace {

// A fixed clock passed to the parser, so that the rows about past and future moments give the same
// answer on whatever day the test runs.
const QDateTime Now(QDate(2026, 6, 1), QTime(12, 0, 0));

// The parser takes bytes, as a program gets them from its caller. This helper can only make valid
// UTF-8, so the rows with broken bytes write their QByteArray lists by hand.
QList<QByteArray> Args(const QStringList& List)
{
    QList<QByteArray> R;
    for (const QString& S : List)
        R.append(S.toUtf8());
    return R;
}

} // namespace

class TSendOptionsTest : public QObject {
    Q_OBJECT

private slots:
    // What each command line means: recipients, text, groups, flags.
    void Accepted_data()
    {
        QTest::addColumn<QStringList>("Line");
        QTest::addColumn<QStringList>("Recipients");
        QTest::addColumn<QStringList>("Groups");
        QTest::addColumn<QByteArray>("Text");
        QTest::addColumn<bool>("FromInput");
        QTest::addColumn<QString>("Standard");
        QTest::addColumn<QString>("From");

        QTest::newRow("one number and text") << QStringList{"12345678", "Hej"} << QStringList{"12345678"}
                                             << QStringList{} << QByteArray("Hej") << false << QString() << QString();
        // The last positional is the text and those before it are recipients, in the order given.
        // Four positionals here make three recipients and "Hej med dig".
        QTest::newRow("every positional but the last")
            << QStringList{"12345678", "Hans Petersen", "+4612345678", "Hej med dig"}
            << QStringList{"12345678", "Hans Petersen", "+4612345678"} << QStringList{} << QByteArray("Hej med dig")
            << false << QString() << QString();
        // The dash sets TextFromInput and leaves Text empty; the parser itself reads no input.
        QTest::newRow("dash reads standard input") << QStringList{"12345678", "-"} << QStringList{"12345678"}
                                                   << QStringList{} << QByteArray() << true << QString() << QString();
        // Both spellings of a value, "--gruppe X" and "--gruppe=X", add to the same list in order.
        // With a group given, the one positional can be the text and no recipient is needed.
        QTest::newRow("groups alone, repeated")
            << QStringList{"--gruppe", "Familie", "--gruppe=Venner", "Hej"} << QStringList{}
            << QStringList{"Familie", "Venner"} << QByteArray("Hej") << false << QString() << QString();
        // With --standard the text comes from elsewhere, so the last positional, "Hans", becomes a
        // recipient instead of the text.
        QTest::newRow("standard: every positional a recipient")
            << QStringList{"--standard", "Møde", "12345678", "Hans"} << QStringList{"12345678", "Hans"}
            << QStringList{} << QByteArray() << false << QString::fromUtf8("Møde") << QString();
        QTest::newRow("standard with a group only") << QStringList{"--gruppe", "Vagt", "--standard", "Møde"}
                                                    << QStringList{} << QStringList{"Vagt"} << QByteArray() << false
                                                    << QString::fromUtf8("Møde") << QString();
        QTest::newRow("options after positionals") << QStringList{"12345678", "Hej", "--fra", "87654321"}
                                                   << QStringList{"12345678"} << QStringList{} << QByteArray("Hej")
                                                   << false << QString() << QString("87654321");
        // After "--" nothing is taken for an option, yet the rule about the last positional still
        // holds: the argument starting with "--ja" becomes the text.
        QTest::newRow("double dash ends options")
            << QStringList{"--fra=87654321", "--", "12345678", "--ja er ikke et valg her"} << QStringList{"12345678"}
            << QStringList{} << QByteArray("--ja er ikke et valg her") << false << QString() << QString("87654321");
        // "--" may also come between positionals. 12345678 before it and "-5 grader" after it
        // count as one sequence, so the first is still the recipient.
        QTest::newRow("text starting with a dash after --") << QStringList{"12345678", "--", "-5 grader"}
                                                            << QStringList{"12345678"} << QStringList{}
                                                            << QByteArray("-5 grader") << false << QString() << QString();
        QTest::newRow("Danish letters") << QStringList{QString::fromUtf8("Søren Ærø"), QString::fromUtf8("Blåbær")}
                                        << QStringList{QString::fromUtf8("Søren Ærø")} << QStringList{}
                                        << QString::fromUtf8("Blåbær").toUtf8() << false << QString() << QString();
    }
    void Accepted()
    {
        QFETCH(QStringList, Line);
        const TParseResult R = ParseSendOptions(Args(Line), Now);
        // Checked before the options are compared, so that a refused line shows the parser's own
        // error and not a puzzling difference in fields.
        QVERIFY2(R.Status == TParseStatus::Ok, qPrintable(R.Error));
        QFETCH(QStringList, Recipients);
        QFETCH(QStringList, Groups);
        QFETCH(QByteArray, Text);
        QFETCH(bool, FromInput);
        QFETCH(QString, Standard);
        QFETCH(QString, From);
        QCOMPARE(R.Options.Recipients, Recipients);
        QCOMPARE(R.Options.Groups, Groups);
        QCOMPARE(R.Options.Text, Text);
        QCOMPARE(R.Options.TextFromInput, FromInput);
        QCOMPARE(R.Options.Standard, Standard);
        QCOMPARE(R.Options.From, From);
    }

    void Flags()
    {
        const TParseResult R
            = ParseSendOptions(Args({"--erstat", "--proev", "--ja", "--json", "12345678", "Hej"}), Now);
        // Each flag is checked both ways: all four set on this line, all four clear on the plain
        // one below. Later must stay off because only --senere brings a moment.
        QVERIFY(R.Status == TParseStatus::Ok);
        QVERIFY(R.Options.Replace && R.Options.DryRun && R.Options.AssumeYes && R.Options.Json);
        QVERIFY(!R.Options.Later);
        const TParseResult Plain = ParseSendOptions(Args({"12345678", "Hej"}), Now);
        QVERIFY(!Plain.Options.Replace && !Plain.Options.DryRun && !Plain.Options.AssumeYes && !Plain.Options.Json);
    }

    // Faults, each with the words the message must hold to name it.
    void Refused_data()
    {
        QTest::addColumn<QList<QByteArray>>("Line");
        QTest::addColumn<TParseStatus>("Status");
        QTest::addColumn<QString>("Names");

        // Every string contains the empty one, so this row tests the status alone.
        QTest::newRow("nothing") << QList<QByteArray>{} << TParseStatus::NoArguments << QString();
        // Differs from --fra only in the case of one letter, so it shows that option names are
        // matched by case.
        QTest::newRow("unknown option") << Args({"--frA", "1", "12345678", "Hej"}) << TParseStatus::UsageError
                                        << QString("--frA");
        QTest::newRow("unknown short option") << Args({"-x", "12345678", "Hej"}) << TParseStatus::UsageError
                                              << QString("-x");
        QTest::newRow("value missing at the end") << Args({"12345678", "Hej", "--fra"}) << TParseStatus::UsageError
                                                  << QString("--fra mangler");
        // An argument that is itself an option is not taken as a value: --gruppe is reported as
        // lacking one, rather than a group called "--ja" being looked for.
        QTest::newRow("value swallowed by an option") << Args({"--gruppe", "--ja", "Hej"})
                                                      << TParseStatus::UsageError << QString("--gruppe mangler");
        // Nothing after the equals sign counts as a missing value, not as an empty one.
        QTest::newRow("empty value") << Args({"--standard=", "12345678"}) << TParseStatus::UsageError
                                     << QString("--standard mangler");
        QTest::newRow("flag with a value") << Args({"--ja=1", "12345678", "Hej"}) << TParseStatus::UsageError
                                           << QString("--ja");
        // --gruppe may be repeated, --fra may not. A second sender is refused instead of silently
        // replacing the first.
        QTest::newRow("sender twice") << Args({"--fra", "1", "--fra", "2", "12345678", "Hej"})
                                      << TParseStatus::UsageError << QString::fromUtf8("--fra må kun");
        // A single positional is read as the text, so what is lacking is the recipient. With no
        // positional at all, as in "options only" below, the message speaks of the text.
        QTest::newRow("text only: no recipient") << Args({"Hej"}) << TParseStatus::UsageError
                                                 << QString("modtager");
        QTest::newRow("standard without recipients") << Args({"--standard", "Møde"}) << TParseStatus::UsageError
                                                     << QString("modtager");
        QTest::newRow("options only: no text") << Args({"--ja", "--json"}) << TParseStatus::UsageError
                                               << QString("tekst");
        QTest::newRow("dash not last") << Args({"-", "12345678", "Hej"}) << TParseStatus::UsageError
                                       << QString("sidst");
        // The dash asks for a text from standard input and --standard names another one, so the
        // two together are refused.
        QTest::newRow("dash with standard") << Args({"--standard", "M", "12345678", "-"})
                                            << TParseStatus::UsageError << QString("--standard");
        // The bad byte has index 1 and the message counts from one, hence byte 2. Broken bytes are
        // BadInput, not UsageError, and so are bad moments further down.
        QTest::newRow("text not UTF-8") << QList<QByteArray>{"12345678", "H\xE6j"} << TParseStatus::BadInput
                                        << QString("UTF-8 (byte 2)");
        QTest::newRow("recipient not UTF-8") << QList<QByteArray>{"S\xF8ren", "Hej"} << TParseStatus::BadInput
                                             << QString("Modtageren");
        QTest::newRow("group not UTF-8") << QList<QByteArray>{"--gruppe", "V\xE6", "Hej"} << TParseStatus::BadInput
                                         << QString("--gruppe");
        QTest::newRow("moment in the past") << Args({"--senere", "2026-05-31T23:59", "12345678", "Hej"})
                                            << TParseStatus::BadInput << QString("ikke i fremtiden");
        // A moment equal to Now is refused as well; it must be strictly later. MomentGivenIsKept
        // has the other side of the limit, one second after Now.
        QTest::newRow("moment now") << Args({"--senere", "2026-06-01T12:00:00", "12345678", "Hej"})
                                    << TParseStatus::BadInput << QString("ikke i fremtiden");
        QTest::newRow("moment without T") << Args({"--senere", "2026-12-24 09:00", "12345678", "Hej"})
                                          << TParseStatus::BadInput << QString("2026-12-24 09:00");
        // Right in shape but not in the calendar. The message must repeat the moment as it was
        // typed.
        QTest::newRow("moment no such day") << Args({"--senere", "2026-02-30T09:00", "12345678", "Hej"})
                                            << TParseStatus::BadInput << QString("2026-02-30T09:00");
        // Both arguments are faulty, an unknown option and a missing value. The message must name
        // the one that stands first.
        QTest::newRow("first fault told") << Args({"--nej", "--fra"}) << TParseStatus::UsageError
                                          << QString("--nej");
    }
    void Refused()
    {
        QFETCH(QList<QByteArray>, Line);
        QFETCH(TParseStatus, Status);
        QFETCH(QString, Names);
        const TParseResult R = ParseSendOptions(Line, Now);
        // Compared as int so that a failure prints the two numbers.
        QCOMPARE(int(R.Status), int(Status));
        QVERIFY2(R.Error.contains(Names), qPrintable(R.Error));
    }

    // --help and --version win over faults given with them.
    void HelpAndVersionWin_data()
    {
        QTest::addColumn<QStringList>("Line");
        QTest::addColumn<TParseStatus>("Status");
        QTest::newRow("help alone") << QStringList{"--help"} << TParseStatus::Help;
        // The parser may not stop for good at the unknown option, or it would never see the -h
        // behind it.
        QTest::newRow("short help after a bad option") << QStringList{"--nej", "-h"} << TParseStatus::Help;
        QTest::newRow("version with a missing text") << QStringList{"--version", "12345678"}
                                                     << TParseStatus::Version;
        // Behind "--" the word is an ordinary positional, so the line is a valid send with the
        // text "--help".
        QTest::newRow("help after -- is text") << QStringList{"12345678", "--", "--help"} << TParseStatus::Ok;
    }
    void HelpAndVersionWin()
    {
        QFETCH(QStringList, Line);
        QFETCH(TParseStatus, Status);
        QCOMPARE(int(ParseSendOptions(Args(Line), Now).Status), int(Status));
    }

    void Moments_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QDateTime>("Moment");
        // Seconds may be left out and then count as zero. In the rows below, a default QDateTime
        // is invalid and means that the text is refused; two invalid ones compare equal.
        QTest::newRow("minutes") << "2026-12-24T09:00" << QDateTime(QDate(2026, 12, 24), QTime(9, 0));
        QTest::newRow("seconds") << "2026-12-24T09:00:30" << QDateTime(QDate(2026, 12, 24), QTime(9, 0, 30));
        QTest::newRow("leap day") << "2028-02-29T23:59:59" << QDateTime(QDate(2028, 2, 29), QTime(23, 59, 59));
        // Some notations allow 24:00 for the end of a day; here it is refused, not turned into
        // midnight of the 25th.
        QTest::newRow("hour 24") << "2026-12-24T24:00" << QDateTime();
        QTest::newRow("one-digit month") << "2026-1-24T09:00" << QDateTime();
        QTest::newRow("zone") << "2026-12-24T09:00Z" << QDateTime();
        QTest::newRow("fraction") << "2026-12-24T09:00:00.5" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void Moments()
    {
        QFETCH(QString, Text);
        QFETCH(QDateTime, Moment);
        QCOMPARE(ParseSendMoment(Text), Moment);
    }

    void MomentGivenIsKept()
    {
        // One second after Now is the earliest whole second that is accepted, and it must arrive
        // in Options unrounded.
        const TParseResult R = ParseSendOptions(Args({"--senere", "2026-06-01T12:00:01", "12345678", "Hej"}), Now);
        QVERIFY2(R.Status == TParseStatus::Ok, qPrintable(R.Error));
        QVERIFY(R.Options.Later);
        QCOMPARE(R.Options.Moment, QDateTime(QDate(2026, 6, 1), QTime(12, 0, 1)));
    }

    // A local time the clock skips (summer time begins) is no moment.
    void SkippedHourRefused()
    {
        // For a time the clock skips, QDateTime either becomes invalid or moves to another hour. A
        // probe that is valid and still reads 02:30 shows that this zone has no gap, so there is
        // nothing to test.
        const QDateTime Probe(QDate(2027, 3, 28), QTime(2, 30));
        if (Probe.isValid() && Probe.time() == QTime(2, 30))
            QSKIP("the time zone here has no spring gap at 02:00 on 28 March 2027");
        QVERIFY(!ParseSendMoment("2027-03-28T02:30").isValid());
        // An hour later the clock has passed the gap, so the refusal above concerns the skipped
        // time and not the whole day.
        QVERIFY(ParseSendMoment("2027-03-28T03:30").isValid());
    }

    void Utf8Check_data()
    {
        QTest::addColumn<QByteArray>("Bytes");
        // Zero-based index of the first byte of the first broken sequence, or -1 when the bytes
        // are valid throughout.
        QTest::addColumn<int>("Bad");
        QTest::newRow("ascii") << QByteArray("Hej") << -1;
        QTest::newRow("Danish") << QByteArray("bl\xC3\xA5") << -1;
        QTest::newRow("emoji") << QByteArray("a\xF0\x9F\x98\x80") << -1;
        QTest::newRow("latin-1 byte") << QByteArray("bl\xE5") << 2;
        // C0 AF would be "/" spelled in two bytes where one is enough. UTF-8 forbids such long
        // forms, so the fault lies at C0, index 1 after the "a".
        QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF") << 1;
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << 0;
        // ED A0 80 would decode to U+D800, a surrogate. The index is that of the lead byte ED, not
        // of the A0 that makes the sequence wrong.
        QTest::newRow("surrogate") << QByteArray("x\xED\xA0\x80") << 1;
        // Would decode to U+110000, one past the last code point.
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0;
        // E2 announces three bytes and only two are there. The answer is 2, where the unfinished
        // character starts, not the length 4 where the bytes run out.
        QTest::newRow("cut at the end") << QByteArray("ok\xE2\x9C") << 2;
        QTest::newRow("lone continuation") << QByteArray("\x80") << 0;
    }
    void Utf8Check()
    {
        QFETCH(QByteArray, Bytes);
        QFETCH(int, Bad);
        // The cast gives both sides the same type, which QCOMPARE requires.
        QCOMPARE(FirstInvalidUtf8(Bytes), qsizetype(Bad));
    }

    void HelpNamesEveryOptionAndStatus()
    {
        const QString Help = HelpText();
        for (const char* Option : {"--gruppe", "--fra", "--standard", "--senere", "--erstat", "--proev", "--ja", "--json",
                                   "--help", "--version"})
            QVERIFY2(Help.contains(QLatin1String(Option)), Option);
        // The single digits are searched with blanks around them, since a bare 0 or 1 could match
        // inside a longer number or a date.
        for (const char* Status : {" 0 ", " 1 ", "64", "65", "69", "75", "76", "77"})
            QVERIFY2(Help.contains(QLatin1String(Status)), Status);
    }
};

QTEST_GUILESS_MAIN(TSendOptionsTest)
#include "tst_SendOptions.moc"
