// A whole process that does what a user does to put a folder of music on the card, for
// timing it from start to exit against cp of the same files:
//   bv_update_process MUSIC CARD PROGRAM
// starts the track manager with its settings and library in the folder PROGRAM, adds every
// music file below MUSIC to the track list (their tags read, as Add directory does), and
// updates the card, the folder CARD mapped as drive E:, with the re-encoding limit at 128
// kbit/s. It exits 0 once the card holds every track and its database, 1 otherwise.
// BV_PHASES=1 also says whether the codec module was loaded (a copy of MP3s needs it not).
#include "TrackManager.h"

#include "AudioKind.h"
#include "CodecModule.h"
#include "Drives.h"
#include "NullUi.h"
#include "RunEnd.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MUSIC CARD PROGRAM\n", argv[0]);
        return 2;
    }
    const std::string music = argv[1], card = argv[2], program = argv[3];
    // BV_PHASES=1 says on stderr when each step ended, in milliseconds from the start.
    const bool phases = std::getenv("BV_PHASES") != nullptr;
    const auto begin = std::chrono::steady_clock::now();
    auto said = [&](const char* step) {
        if (phases)
            std::fprintf(
                stderr, "%s %.1f\n", step,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count());
    };
    setenv("BRISVANE_DRIVES", ("E=" + card + ":removable").c_str(), 1);
    RefreshDriveTable();
    TNullUi ui;
    TTrackManager m(ui, TManagerPaths{ToWindowsPath(program) + "\\", {}});
    m.Start();
    said("start");
    m.Model.PhoneDrive = 'E';
    m.Options.cbAutoEncode = true;
    m.Options.cbBitrate = "128";
    m.Options.comboConverters = "lame";
    m.ListBoxPlayLists.Items.Add("All music");
    m.ListBoxPlayLists.ItemIndex = 0;
    TStringList files;
    FindMusicFilesRecursive(ToWindowsPath(music), files);
    m.AddFilesToTrackList(files.Items(), true);
    said("found");
    WaitForTheRun(m);
    said("added");
    m.btnUpdateMobileClick();
    PumpWhileBusy(m);
    said("updated");
    if (phases)
        std::fprintf(stderr, "codec module loaded: %s\n", CodecModuleLoaded() ? "yes" : "no");

    int onCard = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(card, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        onCard += it->path().extension() == ".mp3";
    const bool database =
        std::filesystem::exists(card + "/iTunes/iTunes_Control/iTunes/iTunesDB", error);
    if (onCard != files.Count() || !database) {
        std::fprintf(stderr, "%d of %d tracks on the card, %s database\n", onCard, files.Count(),
                     database ? "a" : "no");
        return 1;
    }
    return 0;
}
