// A long day of sending through the real window against the local operator
// stand-in, printing the process's resident memory every so many sends, so
// that growth can be seen and run under heaptrack or valgrind.
//   ./bench/pv_long_day [sends] [report every]
#include "support/MainWindow.h"
#include "desktop/DesktopIntegration.h"
#include "service/SOAPThread.h"
#include "support/FakeOperator.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cstdio>

namespace {
long RssKb()
{
    QFile Status(QStringLiteral("/proc/self/status"));
    if (!Status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& Line : Status.readAll().split('\n'))
        if (Line.startsWith("VmRSS:")) return Line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Runs the event loop until Done is true or a minute has passed.
template <class F> bool Await(F Done)
{
    QElapsedTimer T;
    T.start();
    while (!Done()) {
        if (T.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(1);
    }
    return true;
}
}

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    Q_INIT_RESOURCE(pv);
    const int Sends = argc > 1 ? atoi(argv[1]) : 10000;
    const int Every = argc > 2 ? atoi(argv[2]) : 500;
    TFakeOperator Op;
    if (!Op.Started()) {
        fprintf(stderr, "stand-in: %s\n", qPrintable(Op.Error()));
        return 1;
    }
    Op.Control(R"({"balance": "100000000"})");
    TTestDir Dir;
    Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=0.30\r\nMobilnummer=" + QByteArray(TFakeOperator::Mobile)
                                      + "\r\nAdgangskode=" + TFakeOperator::PasswordMd5() + "\r\n");
    Dir.Write("Personer.txt", "Nummer;Fornavn;Efternavn;Gruppe\r\n87654321;Poul;Andersen;Familie\r\n");
    TScriptedPrompter P;
    TMainForm F(Dir.Path(), P, Op.Endpoint());
    F.Desktop().SetMakerHost("127.0.0.1:1");
    F.show();
    F.ApplicationEventsActivate();
    if (!Await([&] { return F.Account().LogonState() == lsLoggedOn && F.Account().DomesticPrice() > 0; })) return 2;
    F.AddressBook().ToggleNodeCheck(F.AddressBook().FindGroup("Familie"));
    Controls(F).Composer.EditEkstraNumre->setText("12345678, +46701234567");
    printf("sends rss_kb\n0 %ld\n", RssKb());
    fflush(stdout);
    for (int I = 1; I <= Sends; ++I) {
        Controls(F).Composer.MemoBeskedTekst->setPlainText(QStringLiteral("Besked nummer %1 om mødet i morgen").arg(I));
        F.Composer().BtnSendSMSClick();
        // One send in flight at a time, and its quick balance poll done.
        if (!Await([&] { return TSOAPThread::LiveCount() == 0; })) return 3;
        // Op.Control clears the record of requests now and then: the
        // stand-in keeps them, the program must not.
        if (I % 200 == 0) Op.Control(R"({"clear_requests": true})");
        if (I % Every == 0) {
            printf("%d %ld\n", I, RssKb());
            fflush(stdout);
        }
    }
    return P.Texts("Error").isEmpty() ? 0 : 4;
}
