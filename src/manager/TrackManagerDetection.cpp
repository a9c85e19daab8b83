// Card detection: the detection library's two calls over the drive table, and the
// timer tick that sets the phone drive and reads the card once per insertion.
#include "PhoneCard.h"
#include "TrackManager.h"

#include "Drives.h"
#include "RtFileUtils.h"
#include "ScopeExit.h"

#include <algorithm>

namespace {

// The drive whose folder is the file system's root.
bool IsSystemDrive(char letter) {
    for (const TDriveEntry& d : GetDriveTable())
        if (d.Letter == letter)
            return d.Root == "/";
    return false;
}

} // namespace

char DetectCardDrive() {
    std::vector<char> removable;
    for (const TDriveEntry& d : GetDriveTable())
        if (d.Type == DRIVE_REMOVABLE && d.Letter != 'A' && d.Letter != 'B' &&
            TPhoneCard::DriveThere(d.Letter))
            removable.push_back(d.Letter);
    for (char letter : removable)
        if (TPhoneCard::HoldsPhoneFolders(letter))
            return letter;
    return removable.size() == 1 ? removable[0] : 0;
}

uint8_t InitTFCConnect(uint8_t) {
    RefreshDriveTable();
    return DetectCardDrive() != 0 ? 1 : 0;
}

char InitTFCDisk(char) {
    const char letter = DetectCardDrive();
    return letter ? letter : '0';
}

void TTrackManager::TransFlashTimerTimer() {
    BV_ASSERT_GUI_THREAD();
    TCardDetection& st = Detection;
    // Ticks go on arriving while a read or a message box pumps; none runs inside another.
    if (st.InTick)
        return;
    st.InTick = true;
    TScopeExit scope([&flag = st.InTick] { flag = false; });

    if (!Options.cbAutoDetect)
        return;
    // The last valid interval, kept within sensible bounds.
    const int32_t interval = std::clamp(Applied.TransFlashDetectInterval, DetectIntervalRange.Min,
                                        DetectIntervalRange.Max);
    try {
        const auto connect = st.Connect ? st.Connect : InitTFCConnect;
        const auto disk = st.Disk ? st.Disk : InitTFCDisk;
        if (connect(0) == 1) {
            const char letter =
                static_cast<char>(std::toupper(static_cast<unsigned char>(disk('0'))));
            // The system drive is never taken for the phone's; a letter the selector
            // cannot list is said, not replaced by whatever drive it shows.
            // A run keeps its drive: a card found meanwhile is taken on a tick after it.
            if (letter >= 'A' && letter <= 'Z' && letter != Model.PhoneDrive && !IsBusy()) {
                if (IsSystemDrive(letter)) {
                    if (st.RefusedDetected != letter)
                        Log.AddLog(
                            Messages.Fmt(MessageName::CardSystemDrive, {std::string(1, letter)}));
                    st.RefusedDetected = letter;
                } else if (ui_.SelectPhoneDrive(letter)) {
                    SetPhoneDrive(letter);
                    st.RefusedDetected = 0;
                } else {
                    if (st.RefusedDetected != letter)
                        Log.AddLog(
                            Messages.Fmt(MessageName::CardNotListed, {std::string(1, letter)}));
                    st.RefusedDetected = letter;
                }
            }
            TransFlashTimer.Interval = 3 * interval;
            if (Options.cbAutoReadDB && Model.TransFlashHandled == 0 &&
                Model.PhoneDrive == letter && !IsBusy()) {
                Model.TransFlashHandled = 1;
                btnScanClick();
            }
        }
        if (connect(0) == 0) {
            TransFlashTimer.Interval = interval;
            Model.TransFlashHandled = 0;
        }
    } catch (const Exception& e) {
        // Shown once: further ticks are held off while the box is open.
        ui_.ShowWarning(e.Message());
    }
}

bool TTrackManager::SetPhoneDrive(char letter) {
    BV_ASSERT_GUI_THREAD();
    if (IsBusy())
        return false;
    Model.PhoneDrive = letter;
    return true;
}
