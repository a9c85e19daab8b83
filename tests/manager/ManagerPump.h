// The headless program's loop for the manager's tests: posted calls and timers, turned until
// what a test waits for holds. An add reads its files on a worker and goes on in pieces on a
// timer's ticks, and an update or a card read ends when its workers do, so a test waits for
// the run to end, bounded generously, never for a set number of turns.
#pragma once

#include "Dispatcher.h"
#include "TrackManager.h"

#include <chrono>

namespace BvTest {

// One turn: the posted calls (waiting up to waitMs for one or for a timer) and the due timers.
inline void Turn(int waitMs) {
    CheckSynchronize(waitMs);
    FireDueTimers();
}

// Turns until `done` holds, for at most `seconds`; true when it held.
template <class Done> bool WaitFor(Done done, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        Turn(10);
    }
    return true;
}

// Runs everything pending now and what that posts in turn.
inline void Drain() {
    while (CheckSynchronize(0) || FireDueTimers() > 0) {
    }
}

// Waits for the run that is on (an add, an update, a card read) to end and runs what it
// left pending; false when it did not end in time.
inline bool WaitIdle(TTrackManager& m, int seconds = 60) {
    const bool ended = WaitFor([&m] { return !m.IsBusy(); }, seconds);
    Drain();
    return ended;
}

} // namespace BvTest
