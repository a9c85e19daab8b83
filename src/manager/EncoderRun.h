// The external encoder as the convert pass runs it, one track at a time: the child process,
// its end as the runner's terminate event tells it, its exit code and last words, and its
// own progress. Everything of the encoder is here, so a convert pass that encodes several
// tracks at once needs only one of these per track.
#pragma once

#include "BvCreateProcess.h"
#include "Dispatcher.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TTrackManager;

class TEncoderRun {
public:
    // cancel is the run's stop flag; alive the manager's liveness token: the encoder is
    // started on the GUI thread only while both allow it.
    TEncoderRun(const std::atomic<uint8_t>& cancel, std::shared_ptr<TTrackManager*> alive);
    ~TEncoderRun();
    TEncoderRun(const TEncoderRun&) = delete;
    TEncoderRun& operator=(const TEncoderRun&) = delete;

    // Worker: starts the encoder on the GUI thread and waits for its end or for Stop. False
    // when stopped (the encoder and everything it started end then); raises EOSError when it
    // cannot be started.
    bool Run(const std::string& program, const std::vector<std::string>& arguments);
    // GUI thread, Stop: the encoder and everything it started end, and a wait ends.
    void Kill();
    // Wakes the wait, which then looks at the stop flag.
    void Notify();

    // How the last run ended: its exit code and the last lines it wrote.
    uint32_t ExitCode() const;
    std::string Output() const;
    // The last child, to wait for while the program closes.
    TBvChildWatch LastChild() const;
    int ProcessId() const;

    // GUI thread: the encoder started (its process id); its progress in percent.
    std::function<void(int pid)> Started;
    std::function<void(int percent)> Progress;

private:
    const std::atomic<uint8_t>& cancel_;
    std::shared_ptr<TTrackManager*> alive_;
    std::unique_ptr<TBvCreateProcess> process_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool ended_ = false;
    uint32_t exitCode_ = 0;
    std::string output_;
};

// The encoder writes its progress as "(42%)" again and again; the last one in a block of its
// output is where it stands. -1 when the block holds none.
int EncoderPercent(std::string_view block);
