#include "platform/QuitOnSignal.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int SignalPipe[2] = {-1, -1};
bool Ending = false;

void OnSignal(int)
{
    // Only async-signal-safe work here: wake the event loop through the pipe.
    const char Byte = 1;
    [[maybe_unused]] const ssize_t N = ::write(SignalPipe[0], &Byte, 1);
}
}

void QuitOnTerminationSignals()
{
    if (SignalPipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0) return;
    auto* Notifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(Notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char Byte;
        [[maybe_unused]] const ssize_t N = ::read(SignalPipe[1], &Byte, 1);
        Ending = true;
        // The quit first, so that whoever watches for it learns that a box
        // closed by it was not closed by the user; it may be refused (a
        // window that will not close) and does nothing before the program's
        // own loop runs. Leaving every loop cannot be refused: a box that is
        // up returns, later ones return at once.
        QCoreApplication::quit();
        QCoreApplication::exit(0);
    });
    struct sigaction Action = {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    for (int Signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(Signal, &Action, nullptr);
}

bool EndingOnSignal() { return Ending; }

void ForgetEndingOnSignal() { Ending = false; }

void IgnoreFileSizeSignal()
{
    struct sigaction Action = {};
    Action.sa_handler = SIG_IGN;
    sigemptyset(&Action.sa_mask);
    ::sigaction(SIGXFSZ, &Action, nullptr);
}
