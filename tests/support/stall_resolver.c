/* A name lookup that hangs, for tests only. Preloaded (LD_PRELOAD) into a
 * test process, it makes getaddrinfo block for the one host name given in
 * PV_STALL_HOST, for PV_STALL_SECONDS seconds (default 60), and then fail
 * as an unknown name; every other name goes to the system resolver. This is
 * what a dead name server looks like from inside libcurl's resolver thread,
 * which nothing can interrupt.
 *
 * pv_stalled_lookups() tells a test how many lookups have begun to hang, so
 * that it acts once a request is known to be stuck there, and shows that the
 * shim is loaded at all; pv_ended_lookups() how many have given up hanging,
 * so that a test can tell "returned while the lookup still hung" from
 * "waited for the lookup" without measuring time. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef int (*TGetAddrInfo)(const char*, const char*, const struct addrinfo*, struct addrinfo**);

static int StalledLookups;
static int EndedLookups;
static TGetAddrInfo Next;

int pv_stalled_lookups(void) { return __atomic_load_n(&StalledLookups, __ATOMIC_SEQ_CST); }
int pv_ended_lookups(void) { return __atomic_load_n(&EndedLookups, __ATOMIC_SEQ_CST); }

int getaddrinfo(const char* Node, const char* Service, const struct addrinfo* Hints, struct addrinfo** Res)
{
    const char* Stalled = getenv("PV_STALL_HOST");
    if (Node && Stalled && *Stalled && strcmp(Node, Stalled) == 0) {
        const char* S = getenv("PV_STALL_SECONDS");
        struct timespec Left = {S && *S ? atol(S) : 60, 0};
        __atomic_add_fetch(&StalledLookups, 1, __ATOMIC_SEQ_CST);
        while (nanosleep(&Left, &Left) != 0) {
        }
        __atomic_add_fetch(&EndedLookups, 1, __ATOMIC_SEQ_CST);
        return EAI_NONAME;
    }
    TGetAddrInfo F = __atomic_load_n(&Next, __ATOMIC_ACQUIRE);
    if (!F) {
        F = (TGetAddrInfo)dlsym(RTLD_NEXT, "getaddrinfo");
        if (!F) return EAI_SYSTEM;
        __atomic_store_n(&Next, F, __ATOMIC_RELEASE);
    }
    return F(Node, Service, Hints, Res);
}
