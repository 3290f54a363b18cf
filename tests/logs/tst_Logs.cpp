/*
 * Checks the text the program leaves behind: time stamps, the activity log, the records of sent
 * messages, the status label and the names of the data files. Expected values are mostly spelled
 * out byte by byte, so a changed space, separator or line break fails a test. Where a test has a
 * slot of the same name ending in _data, Qt Test runs that first and then the test once per row,
 * with QFETCH taking the columns by name. Tests that touch the disk make their own TTestDir, so no
 * row sees another's files.
 */
#include "logs/Logs.h"
#include "messages/SendRequest.h"
#include "platform/Errors.h"
#include "support/TestDir.h"
#include <QSignalSpy>
#include <QtTest>

class TstLogs : public QObject {
    Q_OBJECT
private slots:
    void Stamps()
    {
        // Hour, minute and second are all below ten, so a missing leading zero would show. The two
        // stamps differ only at the end: the log's has a separator before its space, the sent
        // record's has not.
        const QDateTime When(QDate(2011, 12, 14), QTime(9, 5, 3));
        QCOMPARE(LogStamp(When, ':'), QByteArray("14-12-2011 09:05:03: "));
        QCOMPARE(SentStamp(When, ':'), QByteArray("14-12-2011 09:05:03 "));
        // Every ':' of the pattern is the regional time separator, the last one too.
        QCOMPARE(LogStamp(When, '.'), QByteArray("14-12-2011 09.05.03. "));
        // 2 January tells day from month: it must read 02-01, not 01-02.
        QCOMPARE(LogStamp(QDateTime(QDate(2026, 1, 2), QTime(23, 59, 59)), ':'), QByteArray("02-01-2026 23:59:59: "));
    }

    // Each line goes to the end of the file as it stands, stamped, in code
    // page 1252, CR LF after it; the file is made when missing. The views
    // hear of each line.
    void ActivityLogAppendsStampedLines_data()
    {
        QTest::addColumn<QByteArray>("Before"); // the file before, "-" for none
        // A mark of its own, since an empty array already stands for a file that exists with
        // nothing in it.
        QTest::newRow("no file yet") << QByteArray("-");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("earlier lines") << QByteArray("14-12-2026 09:00:00: Program start\r\n");
        // Whatever the file holds stays as it is, its last line unended too.
        QTest::newRow("last line unended") << QByteArray("a\r\nb");
    }
    void ActivityLogAppendsStampedLines()
    {
        QFETCH(QByteArray, Before);
        TTestDir Dir;
        if (Before != "-") Dir.Write("Log.txt", Before);
        QDateTime Now(QDate(2026, 12, 15), QTime(10, 0, 0));
        // The clock captures Now by reference, so moving Now below moves the time of the next
        // line.
        TActivityLog Log(Dir.File("Log.txt"), [&] { return Now; });
        QSignalSpy Written(&Log, &TActivityLog::Written);
        const AnsiString Second = QStringToAnsi(QString::fromUtf8("Saldoen er under kr. 50 - æøå"));
        // Built before Now moves, so it holds both times: 10:00:00, and 61 seconds later 10:01:01.
        // In the row "a\r\nb" the first stamp follows directly behind the b.
        const AnsiString Expected = (Before == "-" ? QByteArray() : Before) + LogStamp(Now) + "Program start\r\n"
            + LogStamp(Now.addSecs(61)) + Second + "\r\n";
        Log.Write("Program start");
        QCOMPARE(Written.size(), 1);
        Now = Now.addSecs(61);
        Log.Write(Second);
        QCOMPARE(Written.size(), 2);
        QCOMPARE(Dir.Read("Log.txt"), Expected);
    }

    void ActivityLogThatCannotBeWrittenSaysWhich()
    {
        TTestDir Dir;
        // The folder ikke-her is never made, so the file cannot be created in it. The log must
        // report that with the full path and not make the folder itself.
        const QString Missing = Dir.File("ikke-her/Log.txt");
        TActivityLog Log(Missing, [] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)); });
        QSignalSpy Written(&Log, &TActivityLog::Written);
        try {
            Log.Write("Program start");
            QFAIL("the line was written");
        } catch (const EInOutError& E) {
            QVERIFY2(E.Message().contains(Missing), qPrintable(E.Message()));
        }
        // Written stands for a line that reached the file, so a failed write must not send it.
        QCOMPARE(Written.size(), 0);
        QVERIFY(!QFileInfo::exists(Missing));
    }

    void SentRecordHoldsTheTextAsSent_data()
    {
        QTest::addColumn<QByteArray>("Text");
        QTest::addColumn<QByteArray>("Lines"); // the record after "Sendt til: ..."
        QTest::addColumn<int>("LineCount");
        // LineCount covers the whole record: three lines of heading, the text's lines and the
        // hyphens. Two lines of text give 3 + 2 + 1 = 6. A final line break counts as an empty
        // line more, so "Hej\r\n" gives 6 too.
        QTest::newRow("two lines") << QByteArray("Hej\r\nVi ses i morgen") << QByteArray("Hej\r\nVi ses i morgen\r\n----------")
                                   << 6;
        QTest::newRow("final line break kept") << QByteArray("Hej\r\n") << QByteArray("Hej\r\n\r\n----------") << 6;
        QTest::newRow("two final line breaks") << QByteArray("Hej\r\n\r\n") << QByteArray("Hej\r\n\r\n\r\n----------")
                                               << 7;
        QTest::newRow("a standard message") << QByteArray("Hej, du\r\nses\r\n")
                                            << QByteArray("Hej, du\r\nses\r\n\r\n----------") << 7;
        QTest::newRow("only a line break") << QByteArray("\r\n") << QByteArray("\r\n\r\n----------") << 6;
    }
    void SentRecordHoldsTheTextAsSent()
    {
        QFETCH(QByteArray, Text);
        QFETCH(QByteArray, Lines);
        const QByteArray R = SentRecord("14-12-2011 09:05:03 ", "12345678", {"87654321 > Poul Andersen", "12345678"}, Text);
        QCOMPARE(R, "14-12-2011 09:05:03 \r\nFra nummer: 12345678\r\n"
                    "Sendt til: \"87654321 > Poul Andersen\"-12345678\r\n" + Lines);
        // No line break follows the hyphens, so there is one line more than there are breaks.
        QTEST(int(R.count("\r\n") + 1), "LineCount");
    }

    void SentRecordQuotesRecipients_data()
    {
        QTest::addColumn<QList<QByteArray>>("Recipients");
        QTest::addColumn<QByteArray>("Line");
        QTest::newRow("plain") << QList<QByteArray>{"1", "2"} << QByteArray("Sendt til: 1-2");
        // A hyphen joins the recipients, so one that holds a hyphen is quoted to stay apart from
        // two numbers; a quote inside is doubled.
        QTest::newRow("hyphen") << QList<QByteArray>{"12-34"} << QByteArray("Sendt til: \"12-34\"");
        QTest::newRow("quote") << QList<QByteArray>{"a\"b"} << QByteArray("Sendt til: \"a\"\"b\"");
        QTest::newRow("none") << QList<QByteArray>{} << QByteArray("Sendt til: ");
    }
    void SentRecordQuotesRecipients()
    {
        QFETCH(QList<QByteArray>, Recipients);
        QFETCH(QByteArray, Line);
        // Splitting at LF leaves the CR on each line. Index 2 is the recipients' line, after the
        // stamp and the sender.
        const QList<QByteArray> Lines = SentRecord("s ", "1", Recipients, "x").split('\n');
        QCOMPARE(Lines.at(2), Line + '\r');
    }

    // A send that did not go gets a record of its own below its record: the
    // stamp line, one line, the hyphens. Whatever the service's text holds,
    // it stays on that line and cannot end the record or fake another.
    void OutcomeRecordKeepsTheRecordStyle()
    {
        // CR, LF and tab each become one space, so "Nej\r\n---" reads "Nej", two spaces, then the
        // hyphens. The space ending the send's stamp gives way to a colon.
        const QByteArray Line = SentOutcomeLine(TSendFailure::Refused, "14-12-2011 09:05:03 ",
                                                "Nej\r\n----------\r\n14-12-2011 09:05:09 \tFra nummer: 1");
        const QByteArray R = SentOutcomeRecord("14-12-2011 09:05:08 ", Line);
        // The literal is split after \xB4 because the e that follows is a hex digit and would be
        // read into the escape.
        QCOMPARE(R, QByteArray("14-12-2011 09:05:08 \r\n"
                               "IKKE SENDT - SMS\xB4" "en af 14-12-2011 09:05:03: Pelko afviste den. Fejl: Nej  ----------  "
                               "14-12-2011 09:05:09  Fra nummer: 1\r\n"
                               "----------"));
    }

    void StatusPrefix_data()
    {
        QTest::addColumn<QByteArray>("Text");
        QTest::addColumn<int>("State");
        QTest::addColumn<QByteArray>("Shown");
        // Only the logged-on state puts "Klar - " in front. The text "Klar" is left alone to avoid
        // "Klar - Klar", and that comparison heeds case.
        QTest::newRow("logged on") << QByteArray("SMS afsendt") << int(lsLoggedOn) << QByteArray("Klar - SMS afsendt");
        QTest::newRow("Klar itself") << QByteArray("Klar") << int(lsLoggedOn) << QByteArray("Klar");
        QTest::newRow("klar other case") << QByteArray("klar") << int(lsLoggedOn) << QByteArray("Klar - klar");
        QTest::newRow("checking") << QByteArray("Henter saldo") << int(lsChecking) << QByteArray("Henter saldo");
        QTest::newRow("none") << QByteArray("Klar") << int(lsNone) << QByteArray("Klar");
    }
    void StatusPrefix()
    {
        QFETCH(QByteArray, Text);
        QFETCH(int, State);
        QFETCH(QByteArray, Shown);
        QCOMPARE(StatusLabelText(Text, TLogonState(State)), Shown);
    }

    void LoadLogLinesAcceptsAnyLineEnd()
    {
        TTestDir Dir;
        // CR LF, LF and a lone CR each end one line, and the break at the end adds no empty fifth
        // line. Byte E6 is æ in code page 1252.
        Dir.Write("Log.txt", "a\r\nb\nc\r\xE6\r\n");
        QCOMPARE(LoadLogLines(Dir.File("Log.txt")), (QStringList{"a", "b", "c", QString::fromUtf8("æ")}));
        // A missing log reads as no lines, not as an error.
        QCOMPARE(LoadLogLines(Dir.File("missing.txt")), QStringList());
    }

    void DataFilesBesideTheFolder()
    {
        // The folder is given without a slash at its end; each name is the folder, one slash and a
        // fixed file name. The page tests write some of these files by literal name, so a rename
        // must be made there too.
        const TDataFiles F("/opt/pv");
        QCOMPARE(F.IniFileName, QString("/opt/pv/PelkoVivozav.ini"));
        QCOMPARE(F.LogFileName, QString("/opt/pv/Log.txt"));
        QCOMPARE(F.PersonFileName, QString("/opt/pv/Personer.txt"));
        QCOMPARE(F.SentFileName, QString("/opt/pv/SendteSMS.txt"));
        QCOMPARE(F.StdTextFileName, QString("/opt/pv/StdTekster.ini"));
        QCOMPARE(F.VersionLogFileName, QString("/opt/pv/Versionslog.txt"));
    }
};

// Needs no display, as nothing here makes a widget. The moc output is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TstLogs)
#include "tst_Logs.moc"
