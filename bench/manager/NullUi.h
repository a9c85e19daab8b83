// A user interface that answers nothing, for benchmarks that drive the track manager alone.
#pragma once

#include "Dispatcher.h"
#include "ManagerUi.h"
#include "TrackManager.h"

#include <string>
#include <vector>

class TNullUi : public TManagerUi {
public:
    void ShowMessage(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
    TQuestionResult AskYesNoCancel(const std::string&) override { return TQuestionResult::Cancel; }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    bool OpenFiles(const std::string&, std::vector<std::string>&) override { return false; }
    bool SelectFolder(std::string&) override { return false; }
    bool ShowOptionsDialog() override { return false; }
    void Beep() override {}
};

// Pumps the GUI thread until the manager's run has ended, as the program's event loop does:
// posted calls and the timers that fall due. A loop that only ran posted calls would spin once
// a timer is due, as the wait ends at once for a due timer that nobody fires.
inline void PumpWhileBusy(TTrackManager& m) {
    while (m.IsBusy()) {
        CheckSynchronize(20);
        FireDueTimers();
    }
    while (CheckSynchronize(0)) {
    }
}
