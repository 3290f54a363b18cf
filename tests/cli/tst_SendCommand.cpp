/*
 * Starts the built pelkovivozav-send as a child process and judges it from outside, by exit
 * status, standard output and standard error. Each test goes through Run, which prepares the
 * environment, starts a copy of the program, hands it standard input and gathers a TRun. The help,
 * version and usage cases come from a table, while the two dry runs call Run with arguments of
 * their own. The home folder and the copied program are made on the first call and shared by later
 * ones, so what one run leaves there the next may find.
 */
#include "support/TestDir.h"
#include "PvConfig.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct TRun {
    // Stays -1 when the copy, the start or the wait fails, and is set to -1 for a crash. The tests
    // expect 0, 64 or 65, so none of these can pass for a real exit status.
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

// The program as cron starts it: LANG=C, no terminal to ask on, a home of
// its own so that nothing of the user's is read.
TRun Run(const QList<QByteArray>& Arguments, const QByteArray& Input = {})
{
    // Static, so the folder outlives each call and is removed when the test process ends.
    static QTemporaryDir Home;
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // LC_ALL and LC_CTYPE would override the LANG set below, and the XDG folders would lead the
    // program away from the HOME given to it.
    for (const char* Var : {"LANGUAGE", "LC_ALL", "LC_CTYPE", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        Env.remove(QString::fromLatin1(Var));
    Env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    Env.insert(QStringLiteral("HOME"), Home.path());
    P.setProcessEnvironment(Env);
    QStringList Args;
    // QProcess hands arguments over as the local 8-bit encoding of the
    // test, which is UTF-8 here; bytes that are no UTF-8 go through a file.
    for (const QByteArray& A : Arguments)
        Args.append(QString::fromUtf8(A));
    // A copy in a data folder of its own: the program keeps its data beside
    // itself, and the build folder is shared with every other test.
    static QTemporaryDir Data;
    // Copied once, on the first call. QFile::copy refuses to overwrite, so copying again on each
    // call would fail from the second one on.
    static const bool Copied = QFile::copy(BinaryDir() + QStringLiteral("/pelkovivozav-send"),
                                           Data.filePath(QStringLiteral("pelkovivozav-send")));
    if (!Copied) return TRun{};
    P.start(Data.filePath(QStringLiteral("pelkovivozav-send")), Args);
    TRun R;
    if (!P.waitForStarted(60000))
        return R;
    P.write(Input);
    // Ends the child's standard input once Input is written. Without it a program told to read the
    // text from "-" would wait for more until the time limit.
    P.closeWriteChannel();
    if (!P.waitForFinished(120000)) {
        P.kill();
        // Waits for the killed child to go, so that P is not destroyed while its process still
        // runs.
        P.waitForFinished();
        return R;
    }
    // The exit code of a crashed process means nothing, so a crash is kept apart as -1.
    R.Status = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    R.Out = P.readAllStandardOutput();
    R.Err = P.readAllStandardError();
    return R;
}

} // namespace

class TSendCommandTest : public QObject {
    Q_OBJECT

private slots:
    void HelpVersionUsage_data()
    {
        QTest::addColumn<QList<QByteArray>>("Arguments");
        QTest::addColumn<int>("Status");
        QTest::addColumn<QByteArray>("Out");
        QTest::addColumn<QByteArray>("Err");
        // An empty Out or Err demands that the stream is empty; other values need only occur
        // somewhere in it.
        QTest::newRow("no arguments: usage on stderr") << QList<QByteArray>{} << 64 << QByteArray()
                                                       << QByteArray("Brug: pelkovivozav-send [VALG] MODTAGER... TEKST");
        QTest::newRow("help") << QList<QByteArray>{"--help"} << 0 << QByteArray("Afslutningskoder:") << QByteArray();
        QTest::newRow("short help") << QList<QByteArray>{"-h"} << 0 << QString::fromUtf8("  76  uvist").toUtf8()
                                    << QByteArray();
        QTest::newRow("version") << QList<QByteArray>{"--version"} << 0 << QByteArray("pelkovivozav-send " PV_VERSION "\n")
                                 << QByteArray();
        QTest::newRow("unknown option") << QList<QByteArray>{"--hurtigt", "12345678", "Hej"} << 64 << QByteArray()
                                        << QByteArray("Ukendt valg \"--hurtigt\"");
        QTest::newRow("no recipient") << QList<QByteArray>{"Hej"} << 64 << QByteArray()
                                      << QByteArray("mangler en modtager");
        QTest::newRow("moment gone") << QList<QByteArray>{"--senere", "2001-01-01T09:00", "12345678", "Hej"} << 65
                                     << QByteArray() << QByteArray("ikke i fremtiden");
        // The check mark is character 8, counted from one: b, l, å, b, æ, r, blank, then the mark.
        // Counted in bytes it would be 10. The literal is split after \xA5 because the b behind it
        // would be read as another hex digit.
        QTest::newRow("character outside the code page, under LANG=C")
            << QList<QByteArray>{"--proev", "12345678", "bl\xC3\xA5" "b\xC3\xA6r \xE2\x9C\x93"} << 65 << QByteArray()
            << QByteArray("Tegnet \"\xE2\x9C\x93\" (U+2713) p\xC3\xA5 plads 8");
    }
    void HelpVersionUsage()
    {
        QFETCH(QList<QByteArray>, Arguments);
        QFETCH(int, Status);
        QFETCH(QByteArray, Out);
        QFETCH(QByteArray, Err);
        const TRun R = Run(Arguments);
        QVERIFY2(R.Status == Status, qPrintable(QString::number(R.Status) + "\n" + R.Out + R.Err));
        if (Out.isEmpty())
            QVERIFY2(R.Out.isEmpty(), R.Out.constData());
        else
            QVERIFY2(R.Out.contains(Out), R.Out.constData());
        if (Err.isEmpty())
            QVERIFY2(R.Err.isEmpty(), R.Err.constData());
        else
            QVERIFY2(R.Err.contains(Err), R.Err.constData());
    }

    // The text from standard input, shown with the window's figures; the
    // Danish letters of the output are UTF-8 whatever the locale.
    void DryRunFromInput()
    {
        // The two visible lines hold 3 and 9 characters, æ counting as one although it is two
        // bytes; the line breaks bring the sum to 14. One part to two recipients makes 2 messages.
        const TRun R = Run({"--proev", "12 34 56 78", "+4612345678", "-"}, "Hej\nmed dig \xC3\xA6\n");
        QVERIFY2(R.Status == 0, R.Err.constData());
        QVERIFY2(R.Out.contains("  12 34 56 78\n  +4612345678\n"), R.Out.constData());
        QVERIFY2(R.Out.contains("Tekst: 14 tegn, 2 beskeder, pris ukendt\n"), R.Out.constData());
        QVERIFY2(R.Out.contains("Intet sendt (--proev)."), R.Out.constData());
        QVERIFY(R.Err.isEmpty());
    }

    void DryRunJson()
    {
        // The whole of standard output must parse as one JSON document, so a stray line before or
        // after it makes the test fail.
        const TRun R = Run({"--proev", "--json", "12345678", "Hej"});
        QCOMPARE(R.Status, 0);
        QJsonParseError Error;
        const QJsonObject J = QJsonDocument::fromJson(R.Out, &Error).object();
        QVERIFY2(Error.error == QJsonParseError::NoError, R.Out.constData());
        QCOMPARE(J["outcome"].toString(), QStringLiteral("dry_run"));
        QCOMPARE(J["characters"].toInt(), 3);
        QCOMPARE(J["messages"].toInt(), 1);
        // isNull is false for a key that is absent, so the price must be there and be null.
        QVERIFY(J["price"].isNull());
    }
};

QTEST_GUILESS_MAIN(TSendCommandTest)
#include "tst_SendCommand.moc"
