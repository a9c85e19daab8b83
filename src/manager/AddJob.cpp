// A file add cut into pieces, as a job: the commands that make it, where it begins
// (Start), its pieces on a timer's ticks, the folder search of "Add directory..." on a
// worker, where it ends (Finish), its reader (the worker that reads the files' rows) and
// the rows it makes of a music file. An add that takes one piece is no run at all.
#include "AddJob.h"

#include "AudioKind.h"
#include "BvID3v1.h"
#include "BvID3v2.h"
#include "BvReadStream.h"
#include "CodecGate.h"
#include "Drives.h"
#include "Files.h"
#include "M4aFile.h"
#include "RtFileUtils.h"
#include "ScopeExit.h"
#include "SysUtils.h"
#include "iTunesDB.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr std::string_view MediaFilter = "Media files (*.mp3;*.m4a)|*.mp3;*.m4a";

} // namespace

// ---- The commands that make an add (GUI thread) -----------------------------------------

void TTrackManager::btnAddFileClick() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    std::vector<std::string> files;
    if (!ui_.OpenFiles(std::string(MediaFilter), files))
        files.clear();
    AddFilesToTrackList(files, true);
}

void TTrackManager::BvDragDrop1Drop(const std::vector<std::string>& paths) {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    AddFilesToTrackList(paths, false);
}

void TTrackManager::AddFilesToTrackList(const std::vector<std::string>& paths, bool skipListed) {
    auto job = std::make_shared<TAddJob>(RunsOf(*this), false, SelectedPlaylist(), skipListed);
    job->TakeFiles(paths);
    job->Start();
}

void TTrackManager::AddFilesToMediaDBInPieces(const std::vector<std::string>& paths) {
    auto job = std::make_shared<TAddJob>(RunsOf(*this), true, -1, false);
    job->TakeFiles(paths);
    job->Start();
}

void TTrackManager::btnAddDIRClick() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    std::string folder;
    if (!ui_.SelectFolder(folder))
        return;
    AddFolderInPieces(folder, SelectedPlaylist(), false);
}

void TTrackManager::AddFolderInPieces(const std::string& folder, int playlist, bool library) {
    // The files go to the playlist chosen now, or to the library, which takes every file it
    // is given.
    auto job = std::make_shared<TAddJob>(RunsOf(*this), library, playlist, !library);
    job->SearchFolder(folder);
    job->Start();
}

void TTrackManager::ShowAddFailures(const std::vector<std::string>& failed) {
    if (failed.empty())
        return;
    std::string list;
    for (const std::string& f : failed)
        list += "\r\n" + f;
    ui_.ShowWarning(Messages.Text(MessageName::FilesNotAdded) + list);
}

// ---- Start ------------------------------------------------------------------------------

TAddJob::TAddJob(TTrackManager::TRuns& runs, bool library, int playlist, bool skipListed)
    : TRunJob(TTrackManager::TRunKind::Add), Runs(runs), Owner(runs.Owner), Library(library),
      Playlist(playlist), SkipListed(skipListed) {}

void TAddJob::TakeFiles(const std::vector<std::string>& paths) {
    Paths = paths;
    if (SkipListed)
        Listed = TFileNameSet(TrackColumn(Owner.Model.TrackListHolder, TTrackColumn::FileName));
}

void TAddJob::SearchFolder(const std::string& folder) {
    // A large folder takes long to search: it is searched on a worker while the window
    // answers.
    static uint64_t searches = 0;
    auto search = std::make_shared<TFolderSearch>();
    search->Serial = ++searches;
    search->Worker =
        std::thread([raw = search.get(), serial = search->Serial, folder, alive = Runs.Alive] {
            try {
                TStringList found;
                FindMusicFilesRecursive(folder, found);
                raw->Found = found.Items();
            } catch (const Exception& e) {
                raw->Error = e.Message();
            } catch (const std::exception& e) {
                raw->Error = e.what();
            }
            raw->Done.set_value();
            Queue([alive, serial] {
                if (*alive)
                    SearchEnded(**alive, serial);
            });
        });
    Search = std::move(search);
}

void TAddJob::Start() {
    // A search that ends within half a piece goes on at once, as a search on this thread
    // would; a longer one ends on a later turn, as part of the add's run.
    if (Search) {
        if (Search->Searched.wait_for(std::chrono::milliseconds(Owner.PieceMs() / 2)) !=
            std::future_status::ready) {
            BeginRun();
            return;
        }
        TakeSearchResult();
    }
    Started = true;
    if (!AddSome(Owner.PieceMs())) {
        Finish(false);
        return;
    }
    // The rest goes on the next turns, as a run: held commands wait for its end, and Stop
    // ends it after its current file.
    BeginRun();
    PieceOnEachTick();
}

void TAddJob::SearchEnded(TTrackManager& m, uint64_t serial) {
    BV_ASSERT_GUI_THREAD();
    // The end of a search that went on at once, or of one a closing window waited for, finds
    // nothing to do.
    TAddJob* running = m.Runs ? m.Runs->JobAs<TAddJob>() : nullptr;
    if (!running || !running->Search || running->Search->Serial != serial)
        return;
    std::shared_ptr<TAddJob> job = running->shared_from_this();
    bool goneOn = false;
    // The run ends here unless the add goes on with it.
    TScopeExit ended([&job, &goneOn] {
        if (!goneOn)
            job->EndRun();
    });
    job->TakeSearchResult();
    goneOn = true;
    // An add that goes on from a finished search takes its first piece on a tick, as every
    // later one: the search's end came on a turn of its own.
    if (!job->Paths.empty()) {
        job->PieceOnEachTick();
        return;
    }
    job->Started = true;
    job->Finish(false);
}

void TAddJob::TakeSearchResult() {
    std::shared_ptr<TFolderSearch> search = std::move(Search);
    search->Worker.join();
    if (!search->Error.empty())
        Owner.Ui().ShowWarning(search->Error);
    TakeFiles(search->Found);
}

// ---- The pieces -------------------------------------------------------------------------

void TAddJob::BeginRun() {
    Owner.Model.CancelRequested = 0;
    IsRun = true;
    Runs.BeginRun(shared_from_this());
}

void TAddJob::EndRun() {
    Runs.EndRun();
}

void TAddJob::PieceOnEachTick() {
    // A timer's tick runs one piece per turn of the event loop; calls posted from a posted
    // call may all run in the same turn.
    Timer.SetInterval(1);
    Timer.SetOnTimer([weak = weak_from_this()] {
        if (auto held = weak.lock())
            held->Piece();
    });
    Timer.SetEnabled(true);
}

void TAddJob::Piece() {
    if (Finished)
        return;
    TTrackModel& model = Owner.Model;
    // Stop keeps what was added and adds no more. The last piece leaves the refresh of the
    // view to the next turns: the two together would hold the loop for twice as long.
    if ((model.CancelRequested == 0 || !Started) && !AllTried) {
        WantOne = model.CancelRequested != 0 && !Started;
        Started = true;
        AllTried = !AddSome(Owner.PieceMs());
        return;
    }
    Timer.SetEnabled(false);
    Finished = true;
    // Stop leaves the rest unread; the file being read ends on the worker by itself.
    if (Reader)
        Reader->Stop();
    // The timer goes on the next pump, not inside its own tick.
    Queue([held = shared_from_this()] {});
    Finish(true);
}

bool TAddJob::AddSome(int pieceMs) {
    // The files are read on the add's worker; a piece adds the rows read so far and waits
    // for more until its time is up.
    if (!Reader) {
        std::optional<TFileNameSet> listed;
        if (SkipListed)
            listed = std::move(Listed);
        Reader = TFileRowReader::Start(
            Paths, Library ? TFileRowReader::TFor::MediaDB : TFileRowReader::TFor::TrackList,
            std::move(listed));
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pieceMs);
    const int before = Added + static_cast<int>(Failed.size());
    const auto latest = until + std::chrono::seconds(2);
    for (;;) {
        std::vector<TFileRowReader::TRead> rows;
        const bool waitMore = WantOne && Added + int(Failed.size()) == before;
        const bool all = Reader->Take(rows, waitMore ? latest : until);
        for (TFileRowReader::TRead& read : rows)
            AddRow(read);
        if (all)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= latest || (now >= until && !(WantOne && Added + int(Failed.size()) == before)))
            return true;
    }
}

void TAddJob::AddRow(TFileRowReader::TRead& read) {
    TTrackModel& model = Owner.Model;
    int row = -1;
    if (read.Read) {
        if (Library) {
            read.Row.UID = IntToStr(TableRowCount(model.MediaDB));
            row = AppendTableRow(model.MediaDB, read.Row);
        } else {
            read.Row.UID = IntToStr(model.TrackCount());
            row = model.AppendTrack(read.Row);
        }
    } else {
        Owner.Log.AddLog(Owner.Messages.Fmt(MessageName::CouldNotAdd, {read.Path, read.Error}));
    }
    if (row < 0) {
        Failed.push_back(read.Path);
        return;
    }
    ++Added;
    if (!Library && Playlist >= 1 && Playlist < MaxPlaylists)
        model.PlaylistTracks[static_cast<size_t>(Playlist)].Add(IntToStr(row));
}

// ---- The finish -------------------------------------------------------------------------

void TAddJob::Finish(bool viewInPieces) {
    if (Library) {
        FinishLibrary(viewInPieces);
        return;
    }
    TTrackManager& m = Owner;
    const bool run = IsRun;
    bool filling = false;
    // The run ends however the finish ends: with the view's fill, or here if it never began.
    TScopeExit ended([this, run, &filling] {
        if (run && !filling)
            EndRun();
    });
    m.Model.UpdateAllMusic();
    if (!viewInPieces) {
        m.RefreshTrackView();
        m.ShowAddFailures(Failed);
        return;
    }
    filling = true;
    m.RefreshTrackViewInPieces([job = shared_from_this()] {
        TScopeExit runEnded([&job] {
            // A Stop during the fill stops nothing, and is not left for the next run.
            job->Owner.Model.CancelRequested = 0;
            job->EndRun();
        });
        job->Owner.ShowAddFailures(job->Failed);
    });
}

void TAddJob::FinishLibrary(bool viewInPieces) {
    // The run ends once the list shows the rows, however that ends.
    Owner.RefreshMediaDBListInPieces([job = shared_from_this(), run = IsRun, viewInPieces] {
        TTrackManager& m = job->Owner;
        TScopeExit ended([&job, run, viewInPieces] {
            // A Stop of the last piece, or during the list's fill, is not left for the next
            // run.
            if (viewInPieces)
                job->Owner.Model.CancelRequested = 0;
            if (run)
                job->EndRun();
        });
        // What a long add gathered is kept at once, not only when the program closes; the
        // files are written on the library's own worker.
        if (job->Added > 0) {
            try {
                m.SaveMediaDBInBackground();
            } catch (const Exception& e) {
                m.Ui().ShowWarning(e.Message());
            }
        }
        m.ShowAddFailures(job->Failed);
    });
}

// ---- The reader: the rows of the files, on the add's worker -----------------------------

std::shared_ptr<TFileRowReader> TFileRowReader::Start(std::vector<std::string> paths, TFor kind,
                                                      std::optional<TFileNameSet> listed) {
    std::shared_ptr<TFileRowReader> reader(new TFileRowReader());
    std::thread([reader, paths = std::move(paths), kind, listed = std::move(listed)]() mutable {
        reader->Run(std::move(paths), kind, std::move(listed));
    }).detach();
    return reader;
}

bool TFileRowReader::ReadOne(const std::string& requested, TFor kind, TFileNameSet* listed,
                             TRead& read) {
    // A name given in another case than its file's is taken as the file's own, so the file
    // is listed once, under the name it has.
    const std::string path = ExistingFileName(requested);
    const TAudioKind audio = AudioKindOf(path);
    if (audio == TAudioKind::Other)
        return false;
    if (kind == TFor::TrackList) {
        if (DirectoryExists(path))
            return false;
        if (listed && listed->Contains(path))
            return false;
    }
    read.Path = path;
    try {
        read.Row = audio == TAudioKind::Mp3
                       ? TTrackManager::BuildMp3Row(path)
                       : TTrackManager::BuildM4aRow(path, kind == TFor::MediaDB);
        read.Read = true;
    } catch (const Exception& e) {
        read.Error = e.Message();
    } catch (const std::exception& e) {
        read.Error = e.what();
    }
    if (read.Read && listed)
        listed->Add(path);
    return true;
}

void TFileRowReader::Run(std::vector<std::string> paths, TFor kind,
                         std::optional<TFileNameSet> listed) {
    for (const std::string& path : paths) {
        if (stop_)
            break;
        TRead read;
        if (!ReadOne(path, kind, listed ? &*listed : nullptr, read))
            continue;
        {
            std::lock_guard<std::mutex> guard(lock_);
            rows_.push_back(std::move(read));
        }
        ready_.notify_one();
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        done_ = true;
    }
    ready_.notify_one();
}

bool TFileRowReader::Take(std::vector<TRead>& out, std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> guard(lock_);
    ready_.wait_until(guard, until, [this] { return done_ || !rows_.empty(); });
    if (out.empty()) {
        out.swap(rows_);
    } else {
        std::move(rows_.begin(), rows_.end(), std::back_inserter(out));
        rows_.clear();
    }
    return done_ && rows_.empty();
}

void TFileRowReader::Stop() {
    stop_ = true;
}

// ---- A music file's row -----------------------------------------------------------------

namespace {

std::string Underscores(std::string s) {
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

// Drops the last four characters (the extension with its dot).
std::string Cut(const std::string& s) {
    size_t end = s.size();
    for (int n = 0; n < 4 && end > 0; ++n) {
        --end;
        while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
            --end;
    }
    return s.substr(0, end);
}

std::string TimeText(int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    std::string text = IntToStr(seconds / 60);
    text.push_back(':');
    text.append(IntToStr(seconds % 60));
    return text;
}

std::string FirstStringTrimmed(const TStrings& list) {
    return list.Count() > 0 ? Trim(list[0]) : std::string();
}

} // namespace

void TTrackManager::ParseTrackFileName(const std::string& fileName, bool m4aVariant,
                                       std::string& artist, std::string& title) {
    // A ":" in a file's name travels escaped in the path; the title shows it as it is.
    const std::string n = ShownName(ExtractFileName(fileName));
    const size_t dash = n.find('-');
    if (dash != std::string::npos) {
        const std::string before = n.substr(0, dash);
        const std::string after = n.substr(dash + 1);
        if (m4aVariant) {
            artist = Trim(Underscores(before));
            title = Trim(Underscores(Cut(after)));
        } else {
            artist = Underscores(Trim(before));
            title = Underscores(Trim(Cut(after)));
        }
        return;
    }
    artist = "Unknown Artist";
    title = m4aVariant ? Underscores(Trim(Cut(Trim(n)))) : Trim(Cut(Underscores(Trim(n))));
}

TTrackRowSnapshot TTrackManager::BuildMp3Row(const std::string& fileName) {
    TTrackRowSnapshot row;
    row.FileName = fileName;
    // One open for everything: the ID3v2 tag and the audio behind it come from the
    // head of the file, the ID3v1 trailer from its end. Raises for a file that is
    // gone or is not a regular file, which the caller skips with the message.
    const std::unique_ptr<TBvReadStream> file = OpenTagFile(fileName);
    bool tagged = false;
    // A damaged stream still gives a row with its size.
    row.Size = IntToStr(file->Size());
    row.Time = TimeText(0);
    row.BitRate = IntToStr(0);
    // A tag that cannot be read leaves the file to the file-name rule.
    try {
        TBvID3v2 v2;
        v2.OpenStream(*file);
        const TBvID3FileInfo& fi = v2.FileInfo();
        row.Time = TimeText(fi.LengthSeconds);
        row.Size = IntToStr(fi.FileByteSize);
        row.BitRate = IntToStr(std::max(0, fi.BitrateKbps));
        if (v2.Header().HasTag()) {
            const std::string artist = FirstStringTrimmed(v2.Texts().LeadArtist());
            const std::string title = Trim(v2.Texts().Title());
            if (!artist.empty() || !title.empty()) {
                row.Artist = artist;
                row.Title = title;
                row.Album = Trim(v2.Texts().Album());
                tagged = true;
            }
        }
        v2.Close();
        if (!tagged) {
            TBvID3v1 v1;
            v1.ReadFromStream(*file);
            if (v1.HasTag() && (!Trim(v1.Artist).empty() || !Trim(v1.SongName).empty())) {
                row.Artist = Trim(v1.Artist);
                row.Title = Trim(v1.SongName);
                row.Album = Trim(v1.Album);
                tagged = true;
            }
        }
    } catch (const Exception&) {
        tagged = false;
    }
    if (!tagged) {
        ParseTrackFileName(fileName, false, row.Artist, row.Title);
        row.Album = "Unknown Album";
    }
    return row;
}

TTrackRowSnapshot TTrackManager::BuildM4aRow(const std::string& fileName, bool forMediaDB) {
    // Asked without opening: a named pipe would block the open, a device never ends.
    struct stat st {};
    const std::string path = ResolvePath(fileName);
    if (!path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw EFOpenError(Format("%s is not a file", {fileName}));
    TTrackRowSnapshot row;
    ParseTrackFileName(fileName, !forMediaDB, row.Artist, row.Title);
    row.Album = "Unknown Album";
    // Raises for a file that is gone, which the caller skips.
    const int64_t bytes = GetSizeOfFile(fileName);
    int64_t seconds = 0;
    int64_t bitrate = 0;
    try {
        std::string quoted(1, '"');
        quoted.append(fileName).push_back('"');
        const TM4aFile file = CodecGate::readm4a(quoted);
        seconds = file.LengthSeconds();
        bitrate = file.RowBitrateKbps(bytes);
    } catch (const ERawAacFile&) {
        // Raw AAC under an .m4a name: the phone would get a file it cannot play, listed
        // at no length. Refused, and the message says what the file is.
        throw;
    } catch (const Exception&) {
        // A damaged file keeps its row, without a playing time.
        seconds = 0;
        bitrate = 0;
    }
    row.Time = TimeText(seconds);
    row.Size = IntToStr(bytes);
    row.FileName = fileName;
    // The library keeps no bitrate for M4A files; a file without a time gets none.
    row.BitRate = IntToStr(forMediaDB || seconds <= 0 ? 0 : bitrate);
    return row;
}

int TTrackManager::AddMp3ToTrackList(const std::string& fileName) {
    try {
        TTrackRowSnapshot row = BuildMp3Row(fileName);
        row.UID = IntToStr(Model.TrackCount());
        return Model.AppendTrack(row);
    } catch (const Exception& e) {
        Log.AddLog(Messages.Fmt(MessageName::CouldNotAdd, {fileName, e.Message()}));
        return -1;
    }
}

int TTrackManager::AddM4aToTrackList(const std::string& fileName) {
    try {
        TTrackRowSnapshot row = BuildM4aRow(fileName, false);
        row.UID = IntToStr(Model.TrackCount());
        return Model.AppendTrack(row);
    } catch (const Exception& e) {
        Log.AddLog(Messages.Fmt(MessageName::CouldNotAdd, {fileName, e.Message()}));
        return -1;
    }
}
