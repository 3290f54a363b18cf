#include "app/StartupTrace.h"
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double Ms(clockid_t Clock)
{
    timespec T {};
    clock_gettime(Clock, &T);
    return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
}

struct TTrace {
    TTrace()
        : On(std::getenv("PV_STARTUP_TRACE") != nullptr)
        , Start(Ms(CLOCK_MONOTONIC))
    {
        // Made while the executable's own objects start, before main: the
        // loader's share is the CPU time the thread has used by now.
        if (On) Step("before main");
    }
    void Step(const char* Name) const
    {
        if (On)
            std::fprintf(stderr, "startup %7.1f ms CPU %7.1f ms  %s\n", Ms(CLOCK_THREAD_CPUTIME_ID),
                         Ms(CLOCK_MONOTONIC) - Start, Name);
    }
    const bool On;
    const double Start;
};

const TTrace Trace;
}

void StartupStep(const char* Step) { Trace.Step(Step); }
