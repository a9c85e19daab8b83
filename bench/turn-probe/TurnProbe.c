// Measures the turns of a program's event loop from outside it, for the program as a user
// runs it: preloaded (LD_PRELOAD), it wraps the waits for events (poll, ppoll) and times what
// the main thread does between one wait and the next, as wall time and as the thread's own
// processor time (which a loaded machine does not stretch).
//
//   SIGUSR1  forgets the turns so far (start measuring now)
//   SIGUSR2  writes the report (also written when the program ends)
//
// The report goes to the file BV_TURN_PROBE names (stderr without it): the number of turns,
// how many took 16 and 50 ms or more of processor time, and the ten longest by processor
// time with the wall-clock time they began (seconds since the epoch).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { Kept = 10 };

typedef struct {
    double Begin; // wall clock, seconds since the epoch
    double WallMs;
    double CpuMs;
} TTurn;

static TTurn longest[Kept];
static long turns, over16, over50;
static int inTurn;
static double beganWall, beganCpu, beganEpoch;
static volatile sig_atomic_t resetAsked, reportAsked;

static double Clock(clockid_t id) {
    struct timespec t;
    clock_gettime(id, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static int MainThread(void) {
    return syscall(SYS_gettid) == getpid();
}

static void Report(void) {
    const char* path = getenv("BV_TURN_PROBE");
    FILE* out = path ? fopen(path, "w") : stderr;
    if (!out)
        return;
    fprintf(out, "turns %ld, 16 ms or more of processor time %ld, 50 ms or more %ld\n", turns,
            over16, over50);
    for (int i = 0; i < Kept && longest[i].CpuMs > 0; ++i)
        fprintf(out, "began %.3f  cpu %.1f ms  wall %.1f ms\n", longest[i].Begin,
                longest[i].CpuMs, longest[i].WallMs);
    if (out != stderr)
        fclose(out);
}

static void Forget(void) {
    memset(longest, 0, sizeof longest);
    turns = over16 = over50 = 0;
}

static void Keep(double wallMs, double cpuMs, double begin) {
    ++turns;
    over16 += cpuMs >= 16;
    over50 += cpuMs >= 50;
    int at = Kept;
    while (at > 0 && longest[at - 1].CpuMs < cpuMs)
        --at;
    if (at == Kept)
        return;
    memmove(&longest[at + 1], &longest[at], sizeof(TTurn) * (size_t)(Kept - 1 - at));
    longest[at] = (TTurn){begin, wallMs, cpuMs};
}

// A wait begins: the turn before it has ended.
static void WaitBegins(void) {
    if (!MainThread())
        return;
    if (resetAsked) {
        resetAsked = 0;
        Forget();
        inTurn = 0;
    }
    if (inTurn)
        Keep(Clock(CLOCK_MONOTONIC) - beganWall, Clock(CLOCK_THREAD_CPUTIME_ID) - beganCpu,
             beganEpoch);
    inTurn = 0;
    if (reportAsked) {
        reportAsked = 0;
        Report();
    }
}

// A wait ended: a turn begins.
static void WaitEnded(void) {
    if (!MainThread())
        return;
    inTurn = 1;
    beganWall = Clock(CLOCK_MONOTONIC);
    beganCpu = Clock(CLOCK_THREAD_CPUTIME_ID);
    beganEpoch = Clock(CLOCK_REALTIME) / 1e3;
}

int poll(struct pollfd* fds, nfds_t n, int timeout) {
    static int (*real)(struct pollfd*, nfds_t, int);
    if (!real)
        real = (int (*)(struct pollfd*, nfds_t, int))dlsym(RTLD_NEXT, "poll");
    WaitBegins();
    const int result = real(fds, n, timeout);
    WaitEnded();
    return result;
}

int ppoll(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask) {
    static int (*real)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);
    if (!real)
        real = (int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*))dlsym(
            RTLD_NEXT, "ppoll");
    WaitBegins();
    const int result = real(fds, n, timeout, mask);
    WaitEnded();
    return result;
}

static void OnSignal(int signal) {
    if (signal == SIGUSR1)
        resetAsked = 1;
    else
        reportAsked = 1;
}

__attribute__((constructor)) static void Begin(void) {
    signal(SIGUSR1, OnSignal);
    signal(SIGUSR2, OnSignal);
}

__attribute__((destructor)) static void End(void) {
    Report();
}
