#pragma once
// What the benchmarks read of their own process: a steady clock, the
// resident size and its peak, and the heap in use.
#include <QByteArray>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

// Seconds on a steady clock.
inline double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when unread.
inline long StatusKb(const char* Field)
{
    QFile Status(QStringLiteral("/proc/self/status"));
    if (!Status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& Line : Status.readAll().split('\n'))
        if (Line.startsWith(Field)) return Line.mid(qsizetype(strlen(Field)) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

// The peak (VmHWM) starts again from the resident size now.
inline void ResetPeak()
{
    // Written plainly: the file takes no truncation, which QFile asks for.
    const int F = ::open("/proc/self/clear_refs", O_WRONLY);
    if (F < 0) return;
    if (::write(F, "5", 1) != 1) perror("clear_refs");
    ::close(F);
}

// The heap in use (malloc's count, all arenas), MB: what the resident size
// holds of live data, without what the allocator keeps for later.
inline double HeapInUse()
{
    return double(mallinfo2().uordblks) / (1024 * 1024);
}
