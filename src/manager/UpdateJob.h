// "Update mobile" as a job: its state and its steps, in the order they run.
//   TrackManagerUpdate.cpp  the command: refuses, plans, starts the two passes
//   UpdatePlan.cpp          planning: the space check, the card made ready; each pass then
//                           makes its own jobs from the rows
//   UpdateCopyPass.cpp      the copy pass: its jobs, then on its worker the tracks put on
//                           the card as they are
//   UpdateConvertPass.cpp   the convert pass: its jobs and settings, then on its worker the
//                           tracks re-encoded and put on the card
//   UpdateEncoder.cpp       the encoder's command lines and its run, for the convert pass
//   UpdateBuild.cpp         the build (a worker, once both passes are done): the database
//                           written from a snapshot of what lies on the card, and the run's end
//   UpdatePlacing.cpp       the run's files named in the card's journal, and the card's own
//                           copies of the rows that may stay
//   UpdateFiles.cpp         what the passes read of the files they put on the card
// Everything done to the card goes through the run's card (PhoneCard.h): its names
// (CardNames.h) and putting a file there (CardFiles.h) among them.
// The passes run side by side and meet only here: each says it is done, and the build starts
// once both are.
#pragma once

#include "CardFiles.h"
#include "CardNames.h"
#include "DatabaseReader.h"
#include "EncoderRun.h"
#include "PhoneCard.h"
#include "SafeFiles.h"
#include "TrackManagerRuns.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// One track the copy pass puts on the card.
struct TCopyJob {
    uint64_t Serial = 0;
    std::string Source;      // FileName on the PC
    std::string OwnName;     // the file's own name
    std::string UploadName;  // the name wanted on the card: its own or the rename template's
    std::string Dest;        // the card file, given by the copy worker before it copies
    int64_t ListedSize = -1; // the row's Size when the run started; -1 when no number
    // The card's own copy of this track, as the card's database lists it, in the upload
    // folder under the name the row wants: it stays when no better copy can be placed.
    std::optional<TTrackRowSnapshot> CardCopy;
};

// One track the convert pass re-encodes.
struct TConvertJob {
    uint64_t Serial = 0;
    std::string Source;
    std::string Artist, Title, Album;
    std::string Dest; // with ".m4a" for the M4A format
    int64_t ListedSize = -1;
    // An M4A source is decoded through the codec library first; when that or the encoding
    // fails, the file is copied as it is, here (its own extension).
    bool DecodeFirst = false;
    std::string AsIsDest;
    // As TCopyJob's: the card's copy at Dest or AsIsDest that its database lists for it.
    std::optional<TTrackRowSnapshot> CardCopy;
};

// What the convert pass needs of the options, fixed when the run starts.
struct TConvertSettings {
    int Format = 0; // 0 MP3, 1 M4A
    std::string Encoder;
    std::string EncodeTemplate;
    std::string DecodeTemplate;
    std::string BitrateText; // comboM4ABitrate
    bool Cbr = true;
    bool Vbr = false;
    int VbrQuality = 4;
    bool HighQuality = false;
    std::string TempFolder; // Windows form, private to this run
};

class TUpdateJob : public TRunJob {
public:
    explicit TUpdateJob(TTrackManager::TRuns& runs);
    ~TUpdateJob() override;

    // The busy guard's questions (TrackManagerRuns.h).
    void Stop() override;
    bool WorkersRunning() const override;
    std::vector<std::string> StillRunning(int waitMs) const override;

    // ---- Planning (UpdatePlan.cpp), GUI thread ---------------------------------------
    // Everything before the workers start: false (said in the log and, where the user must
    // act, in a box) when the run does not start.
    bool Plan();
    // Starts both passes; the build follows when both are done.
    void Start();

    // ---- The copy pass (UpdateCopyPass.cpp) --------------------------------------------
    void CopyPass();       // worker
    void CopyPassFinish(); // GUI thread

    // ---- The convert pass (UpdateConvertPass.cpp) ------------------------------------
    void ConvertPass();       // worker
    void ConvertPassFinish(); // GUI thread

    // ---- The build (UpdateBuild.cpp) -------------------------------------------------
    // GUI thread: once both passes are done, the snapshot of what lies on the card goes
    // to the build's worker.
    void StartBuildWhenDone();
    void BuildPass(); // worker
    void BuildFinish();
    // The run's end, whichever way it ends.
    void FinishRun();
    // A run that failed after it started: the end, then the log brought into view and
    // the reason in a box.
    void FinishFailedRun();

    TTrackManager::TRuns& Runs;
    TTrackManager& Owner;
    // The seams of tests, as they were when the job was made.
    const TTrackManager::TRunSeams Seams;

    // ---- The job's workers, started by the job and ended with it ---------------------
    // The convert pass's encoders, one for each track it encodes at once (as many as the
    // machine has cores; their state is the pass's alone), and the three workers: the copy
    // pass, the convert pass (which starts its helpers itself) and the database build.
    std::vector<std::unique_ptr<TEncoderRun>> Encoders;
    std::unique_ptr<TBvThread> ThreadCopy, ThreadConvert, ThreadBuildDB;

    // ---- Fixed before the workers start ------------------------------------------------
    std::vector<TCopyJob> CopyJobs;
    std::vector<TConvertJob> ConvertJobs;
    TConvertSettings Convert;
    // The card of the run, on the drive the run started on, whatever drive is chosen
    // meanwhile. Its upload folder's names already taken by rows and by the convert pass's
    // tracks are claimed before the workers start; the copy pass claims the rest, so a card
    // file belongs to one row at most.
    std::unique_ptr<TPhoneCard> Card;
    // The message texts of the run, so a language change never races a worker.
    TManagerMessages Texts;
    // The card's lock, held from the start of a run until it has ended: one card, one run,
    // also across processes.
    TFolderLock CardLock;
    // The convert pass's private folder, locked while the run uses it.
    TFolderLock ConvertFolderLock;
    // The rows of the jobs as they were, for the rows whose copies go again at the end.
    std::map<uint64_t, TTrackRowSnapshot> RowsBefore;
    // How many tracks kept the copy already on the card when theirs could not be placed.
    int KeptCardCopies = 0;

    // ---- Shared by the passes ------------------------------------------------------------
    // Logs the skip and, on the GUI thread, moves the row with that serial to the deleted
    // list: the track did not fit on the card.
    void PostSkippedForSpace(const std::string& name, uint64_t serial);
    // The same without the log line, which the caller writes itself.
    void PostRowSkippedForSpace(uint64_t serial);
    // The convert pass's workers: the track each is on (its index in ConvertJobs; -1 when
    // none), so that only the first of them in list order moves the file bar.
    void SetSlotTrack(size_t slot, int64_t track);
    bool LeadingSlot(size_t slot) const;
    // Why a track's file is left out of the run, as its log line: it cannot be read, or it
    // holds no playable audio. Empty when it can go onto the card. Either pass asks it
    // before a file is copied or encoded; the caller counts the track missing.
    std::string LeftOutText(const std::string& file) const;
    // Where a track's new copy cannot be placed (gone, unreadable, no room): when the card
    // already holds its copy at dest, listed by the card's database, that copy and its
    // entry stay, and the row points at it. True then; `why` (the reason the new copy
    // was not placed) is logged before. False when there is no such copy.
    bool KeepCardCopy(const std::optional<TTrackRowSnapshot>& cardCopy, const std::string& dest,
                      uint64_t serial, const std::string& why);

    // ---- GUI thread: how the run goes ------------------------------------------------------
    // From the start of the passes until the run's end.
    bool Running = false;
    // The Stop button ends the encoder too while this is 1.
    int StopTag = 0;
    // Each pass says here that it is done; the build waits for both.
    bool CopyDone = false;
    bool ConvertDone = false;
    bool CopyPassFailed = false;
    bool ConvertPassFailed = false;
    // Tracks each pass could not put on the card (missing source, failed encoding),
    // while it went on with the others; out of how many it was given.
    int CopyFilesFailed = 0, CopyFilesTotal = 0;
    int ConvertFilesFailed = 0, ConvertFilesTotal = 0;
    // Tracks the phone does not get: moved to the deleted list for want of space, and
    // left out of the database (not on the card, gone from it, too large).
    int SkippedForSpace = 0, MissingTracks = 0;
    std::string FailureText; // the first reason a pass failed
    bool BuildFailed = false;
    bool BuildWritten = false;
    // The card's database did not read whole and the user chose to replace it: the build
    // keeps the old file aside on the card first.
    bool KeepDamagedAside = false;
    // What the build wrote, for the next update to know the card's database as this list's.
    TDatabaseWritten Written;
    TDatabaseSnapshot BuildSnapshot;

private:
    // Planning's steps (UpdatePlan.cpp).
    void TellNotStarted(const std::string& text);
    bool EnoughSpace(int64_t free);
    bool UploadFolderAndEncoderUsable();
    bool CardReadOrAsked();
    void KeepRoomForTheDatabase();
    bool MakeCardReady();
    void PlanJobs();
    // The row's Size when the run is planned; -1 when it is no number.
    int64_t ListedSizeOf(int row) const;
    // Each pass's own jobs, made from the rows while they are planned (UpdateCopyPass.cpp,
    // UpdateConvertPass.cpp); positions are the rows' master playlist positions.
    void PlanCopyJobs(const TCardNaming& naming, const std::vector<int>& positions);
    void PlanConvertJobs(const TCardNaming& naming, const std::vector<int>& positions);
    bool MakeConvertFolder();
    // The placing of the run's files (UpdatePlacing.cpp): begun once the card is locked and
    // what killed runs left is gone; ended (the run's unlisted files removed, their rows
    // pointed at the PC again, the card's journal cleared) before the card is let go.
    void StartPlacing();
    void EndPlacing();
    // The card's copies the rows of the jobs may keep (UpdatePlacing.cpp).
    void FindCardCopies();
    // The build's steps (UpdateBuild.cpp).
    TDatabaseSnapshot SnapshotOfTheCard();
    mutable std::mutex slotLock_;
    std::vector<int64_t> slotTracks_;
};

// How many tracks the convert pass encodes at once: the machine's cores, at least one.
size_t ConvertWorkerCount();

// Why putting a file on the card failed, in the message table's words where the card's own
// finding has one (UpdateCopyPass.cpp).
std::string PutFailure(const TManagerMessages& msg, const TPutResult& put);

// ---- The card's own copies of the list's tracks (UpdatePlacing.cpp) -----------------------

// Whether a track the card's database lists (entry) is the card's own copy of a row of the
// list that would be uploaded under the same name: listed under the row's artist and title
// (a re-encoded copy is another file), or the very file of the row's source. A name alone
// is not enough: another track of the same file name would take its place.
bool IsOwnCardCopy(const TPhoneCard& card, const TTrackRowSnapshot& entry,
                   const TTrackRowSnapshot& row);

// ---- What the passes read of the files (UpdateFiles.cpp) ---------------------------------

// What the card file of a row says now, read again when the file on the card is not the
// size the row lists (its source changed since it was added). False when the file is no
// readable MP3 or M4A any more. Runs on a worker: it reads only the file.
bool ReadCardFileAgain(const std::string& cardFile, TTrackRowSnapshot& row);

// The playing time of an MP3 or M4A file in milliseconds; -1 when it is no readable
// MP3 or M4A. Runs on a worker: it reads only the file.
int64_t PlayingTimeMs(const std::string& file);

// The Time column's text for a playing time: whole seconds, rounded, and at least one
// second for any audio at all.
std::string PlayingTimeText(int64_t milliseconds);

// Whether a file the encoder wrote is audio: an MP3 begins with an ID3 tag or an MPEG
// frame and holds at least one frame; a WAV begins as one. Empty when it is; else why not.
std::string EncoderOutputProblem(const std::string& file, bool wav);

// What the encoder said before it failed, for its failure line (EncoderFailureText.cpp): the
// last maxLines lines that hold words, without its progress bar, its tables or a terminal's
// control codes, at most maxBytes long.
std::string EncoderFailureText(const std::vector<std::string>& lines, size_t maxLines = 3,
                               size_t maxBytes = 300);

// ---- The encoder's command lines (UpdateEncoder.cpp) -------------------------------------

// Splits an argument template by the command-line rules: blanks separate, double
// quotes group and are removed.
std::vector<std::string> SplitArgumentTemplate(const std::string& text);

struct TEncoderValues {
    std::string Bitrate; // " -b 96", " -v 4" or ""
    std::string InFile, OutDir, OutFile;
    std::string Artist, Title, Album;
};

// The argument vector (without the program) for a template: split first, then each
// placeholder replaced inside its own argument (any letter case), so a value can
// never add an option. An argument that is "<bitrate>" alone becomes the bitrate's
// own words. Arguments naming a file are turned into Linux paths.
std::vector<std::string> BuildEncoderArguments(const std::string& argumentTemplate,
                                               const TEncoderValues& values);

// The encoder's bitrate words: " -b 96" for CBR, " -V n" for a VBR quality, else empty.
std::string EncoderBitrateText(const TConvertSettings& settings);

// The encoder program as the child runner takes it: the file the setting's text names
// (FileNameFromText: an existing path as it stands, else its first parameter, quotes removed). The
// default "lame.exe" of the program folder, when it is not there, is the "lame" found in PATH.
std::string EncoderProgramPath(const std::string& converter);
