/*
 * Runs one external encoder per call of Run and reports how it ended. Run clears the last result,
 * then starts the child on the GUI thread through Synchronize unless the run is stopped or the
 * manager is gone. It then blocks on changed_ until the terminate handler records the exit code
 * and last output, or until Kill or Notify wakes it while the cancel flag is set. Raw output
 * blocks are scanned by EncoderPercent, and each percent found goes to Progress.
 */
#include "EncoderRun.h"

#include "SysUtils.h"
#include "UpdateJob.h"

#include <algorithm>
#include <csignal>

TEncoderRun::TEncoderRun(const std::atomic<uint8_t>& cancel, std::shared_ptr<TTrackManager*> alive)
    : cancel_(cancel), alive_(std::move(alive)), process_(std::make_unique<TBvCreateProcess>()) {
    // The end is stored under lock_ before the notify, so Run's wait sees ended_ only with
    // exitCode_ and output_ already set.
    process_->OnTerminate = [this](TObject*, uint32_t exitCode) {
        // The last lines say why an encoder failed, without its progress bars and terminal
        // codes.
        TStringList& lines = process_->OutputLines();
        std::vector<std::string> said;
        // At most the last 40 lines are kept: with 100 lines, i runs from 60 to 99.
        for (int i = std::max(0, lines.Count() - 40); i < lines.Count(); ++i)
            said.push_back(lines[i]);
        const std::string output = EncoderFailureText(said);
        {
            std::lock_guard<std::mutex> guard(lock_);
            ended_ = true;
            exitCode_ = exitCode;
            output_ = output;
        }
        changed_.notify_all();
    };
}

TEncoderRun::~TEncoderRun() {
    // Kill runs before the reset, while process_ still exists to reach the process group.
    Kill();
    process_.reset();
}

void TEncoderRun::Kill() {
    if (!process_)
        return;
    // The signal goes to the whole group, so the programs the encoder started end with it.
    process_->KillProcessGroup(SIGKILL);
    process_->StopWaiting();
    Notify();
}

void TEncoderRun::Notify() {
    { std::lock_guard<std::mutex> guard(lock_); }
    changed_.notify_all();
}

uint32_t TEncoderRun::ExitCode() const {
    std::lock_guard<std::mutex> guard(lock_);
    return exitCode_;
}

std::string TEncoderRun::Output() const {
    std::lock_guard<std::mutex> guard(lock_);
    return output_;
}

TBvChildWatch TEncoderRun::LastChild() const {
    return process_->LastChild();
}

int TEncoderRun::ProcessId() const {
    return process_->ProcessId();
}

bool TEncoderRun::Run(const std::string& program, const std::vector<std::string>& arguments) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Reset so that a second Run on the same object does not see the previous end.
        ended_ = false;
        exitCode_ = 0;
        output_.clear();
    }
    bool started = false;
    TBvChildWatch child;
    Synchronize([&] {
        BV_ASSERT_GUI_THREAD();
        // started stays false here, so Run returns false without having started anything.
        if (cancel_ || !*alive_)
            return;
        TBvCreateProcess& p = *process_;
        p.OutputLines().Clear();
        p.ApplicationName = program;
        p.Arguments.clear();
        // The argument list begins with the program itself, as its argv[0].
        p.Arguments.push_back(program);
        p.Arguments.insert(p.Arguments.end(), arguments.begin(), arguments.end());
        p.ConsoleOptions = {TBvConsoleOption::coRedirect};
        p.OnRawRead = [this](TObject*, const std::string& block) {
            const int percent = EncoderPercent(block);
            if (percent >= 0 && Progress)
                Progress(percent);
        };
        p.Run();
        child = p.LastChild();
        started = true;
        if (Started)
            Started(p.ProcessId());
    });
    if (!started)
        return false;
    bool ended;
    {
        std::unique_lock<std::mutex> lock(lock_);
        // Wakes on the encoder's end or on the stop flag, after Notify or Kill.
        changed_.wait(lock, [&] { return ended_ || cancel_; });
        // A stop wins even when the encoder has also ended: the result is then false.
        ended = ended_ && !cancel_;
    }
    if (!ended) {
        // Stopped: the encoder's group ends with the run, and the run ends only once the
        // watcher has closed the encoder's descriptors and reaped it. The wait is bounded
        // so that a process the system cannot end at once never hangs the update.
        child.Kill(SIGKILL);
        child.WaitDone(10000);
    }
    return ended;
}

int EncoderPercent(std::string_view block) {
    int percent = -1;
    // Each "%)" is paired with the nearest "(" before it, and the last valid value wins: in "(12%)
    // ... (42%)" the result is 42, while "(150%)" or "(x%)" leaves the earlier value.
    for (size_t close = block.find("%)"); close != std::string_view::npos;
         close = block.find("%)", close + 2)) {
        const size_t open = block.rfind('(', close);
        if (open == std::string_view::npos)
            continue;
        int32_t value = 0;
        if (TryStrToInt(Trim(std::string(block.substr(open + 1, close - open - 1))), value) &&
            value >= 0 && value <= 100)
            percent = value;
    }
    return percent;
}
