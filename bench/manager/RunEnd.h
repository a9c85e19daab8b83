// The end of a run on a headless loop: an add reads its files on a worker and goes on in
// pieces on a timer's ticks, an update ends when its workers do.
#pragma once

#include "Dispatcher.h"
#include "TrackManager.h"

inline void WaitForTheRun(TTrackManager& m) {
    while (m.IsBusy()) {
        CheckSynchronize(5);
        FireDueTimers();
    }
    while (CheckSynchronize(0) || FireDueTimers() > 0) {
    }
}
