// The media library's eight files as one set: the manifest, and the saver that writes a set
// on its worker or at once.
#include "LibraryFiles.h"

#include "Dispatcher.h"
#include "Drives.h"
#include "Files.h"
#include "RtFileUtils.h"
#include "SafeFiles.h"
#include "TrackManager.h"

#include <algorithm>
#include <sstream>

// ---- The manifest -------------------------------------------------------------------------
//
// The eight library files keep their format (other programs read them); a small manifest
// beside them, renamed into place before the eight, names each file's size and checksum
// for the set just written and for the set it replaces, which is kept as "MediaDB.db<i>.bak".
// A kill between the renames, or another save at the same moment, then leaves a set that
// matches neither, and the previous set is there to be loaded instead.

namespace {

constexpr std::string_view ManifestHeader = "Brisvane media library set 1";

// A file's description made as its bytes go by.
class TDescriber {
public:
    void Add(std::string_view bytes) {
        entry_.Size += static_cast<int64_t>(bytes.size());
        for (unsigned char c : bytes) {
            entry_.Hash ^= c;
            entry_.Hash *= 1099511628211ull;
        }
    }
    const TSetEntry& Entry() const { return entry_; }

private:
    TSetEntry entry_{0, 14695981039346656037ull};
};

TSetEntry DescribeFile(const std::optional<std::string>& bytes) {
    if (!bytes)
        return {};
    TDescriber d;
    d.Add(*bytes);
    return d.Entry();
}

std::string RenderSet(std::string_view name, const TSetDescription& d) {
    std::string text = std::string(name) + "\r\n";
    for (size_t i = 0; i < 8; ++i)
        text += "MediaDB.db" + IntToStr(static_cast<int>(i)) + " " + IntToStr(d[i].Size) + " " +
                Format("%.16x", {static_cast<int64_t>(d[i].Hash)}) + "\r\n";
    return text;
}

std::string RenderManifest(const TSetDescription& current,
                           const std::optional<TSetDescription>& previous) {
    std::string text = std::string(ManifestHeader) + "\r\n" + RenderSet("current", current);
    if (previous)
        text += RenderSet("previous", *previous);
    return text;
}

bool Whole(const TSetDescription& d) {
    return std::all_of(d.begin(), d.end(), [](const TSetEntry& e) { return e.Size >= 0; });
}

// The column's file as it is written, handed to `write` in pieces of about a megabyte.
void RenderColumn(const TTextColumn& column, const std::function<void(std::string_view)>& write) {
    constexpr size_t Piece = size_t(1) << 20;
    std::string piece;
    piece.reserve(Piece + 4096);
    for (int r = 0; r < column.Count(); ++r) {
        const size_t at = piece.size();
        piece += column.View(r);
        // A line break inside a value would split it into two rows on reading.
        std::replace(piece.begin() + static_cast<std::ptrdiff_t>(at), piece.end(), '\r', ' ');
        std::replace(piece.begin() + static_cast<std::ptrdiff_t>(at), piece.end(), '\n', ' ');
        piece += "\r\n";
        if (piece.size() >= Piece) {
            write(piece);
            piece.clear();
        }
    }
    if (!piece.empty())
        write(piece);
}

} // namespace

TSetDescription DescribeSet(const TSetFiles& files) {
    TSetDescription d;
    for (size_t i = 0; i < 8; ++i)
        d[i] = DescribeFile(files[i]);
    return d;
}

TManifest ParseManifest(const std::string& text) {
    TManifest m;
    TStringList lines;
    lines.SetText(text);
    if (lines.Count() < 1 || Trim(lines[0]) != ManifestHeader)
        return m;
    auto parseSet = [&](int first, TSetDescription& d) {
        if (first + 8 > lines.Count())
            return false;
        for (int i = 0; i < 8; ++i) {
            std::istringstream words(Trim(lines[first + i]));
            std::vector<std::string> parts;
            for (std::string w; words >> w;)
                parts.push_back(w);
            int64_t size = 0;
            if (parts.size() != 3 || parts[0] != "MediaDB.db" + IntToStr(i) ||
                !TryStrToInt64(parts[1], size) || parts[2].size() != 16)
                return false;
            d[static_cast<size_t>(i)].Size = size;
            d[static_cast<size_t>(i)].Hash = std::stoull(parts[2], nullptr, 16);
        }
        return true;
    };
    try {
        if (lines.Count() < 10 || Trim(lines[1]) != "current" || !parseSet(2, m.Current))
            return m;
        if (lines.Count() >= 19 && Trim(lines[10]) == "previous") {
            TSetDescription previous;
            if (!parseSet(11, previous))
                return m;
            m.Previous = previous;
        }
    } catch (const std::exception&) {
        return m;
    }
    m.Valid = true;
    return m;
}

TSetFiles ReadSet(const std::function<std::string(int)>& name) {
    TSetFiles files;
    for (int i = 0; i < 8; ++i) {
        try {
            if (FileExists(name(i)))
                files[static_cast<size_t>(i)] = RegularFileToString(name(i), MaxLibraryFileBytes);
        } catch (const Exception&) {
            // Unreadable counts as missing: it matches no description.
        }
    }
    return files;
}

bool WholeSet(const TSetFiles& files) {
    return std::all_of(files.begin(), files.end(), [](const auto& f) { return f.has_value(); });
}

TLibraryColumns CopyLibraryColumns(const TPackedTable& db) {
    TLibraryColumns columns;
    for (size_t i = 0; i < 8; ++i)
        columns[i] = TrackColumn(db, MediaDBColumns[i]);
    return columns;
}

// ---- The saver ----------------------------------------------------------------------------

TLibrarySaver::TLibrarySaver(std::string dataFolder)
    : dataFolder_(std::move(dataFolder)), alive_(std::make_shared<TLibrarySaver*>(this)) {}

TLibrarySaver::~TLibrarySaver() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
    alive_.reset();
}

void TLibrarySaver::SaveInBackground(TLibraryColumns columns) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        waiting_ = std::make_unique<TLibraryColumns>(std::move(columns));
        if (!worker_.joinable())
            worker_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
}

void TLibrarySaver::Wait() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !waiting_ && !writing_; });
}

bool TLibrarySaver::Saving() const {
    std::lock_guard<std::mutex> hold(lock_);
    return waiting_ || writing_;
}

void TLibrarySaver::SaveNow(const TPackedTable& db) {
    // The saves keep their order: the one given to the worker is written first.
    Wait();
    TColumnRefs columns;
    for (size_t i = 0; i < 8; ++i)
        columns[i] = &TrackColumn(db, MediaDBColumns[i]);
    WriteSet(columns);
}

void TLibrarySaver::Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        // A saver that goes writes what it was given first.
        changed_.wait(hold, [this] { return waiting_ || stopping_; });
        if (!waiting_)
            return;
        std::unique_ptr<TLibraryColumns> columns = std::move(waiting_);
        writing_ = true;
        hold.unlock();
        std::string failure;
        try {
            TColumnRefs refs;
            for (size_t i = 0; i < 8; ++i)
                refs[i] = &(*columns)[i];
            WriteSet(refs);
        } catch (const Exception& e) {
            failure = e.Message();
        } catch (const std::exception& e) {
            failure = "The media library was not saved: " + std::string(e.what());
        }
        columns.reset();
        if (!failure.empty())
            Queue([alive = std::weak_ptr<TLibrarySaver*>(alive_), failure] {
                if (const auto saver = alive.lock(); saver && (*saver)->Failed)
                    (*saver)->Failed(failure);
            });
        hold.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

std::string TLibrarySaver::FileName(int index, std::string_view suffix) const {
    return dataFolder_ + "MediaDB.db" + IntToStr(index) + std::string(suffix);
}

TSetEntry TLibrarySaver::DescribeOnDisk(const std::string& file) {
    const std::optional<TRegularFileStamp> stamp = RegularFileStamp(file);
    if (!stamp) {
        known_.erase(file);
        return {};
    }
    if (const auto it = known_.find(file); it != known_.end() && it->second.first == *stamp)
        return it->second.second;
    known_.erase(file);
    TDescriber read;
    try {
        const TRegularFileStamp opened = ReadRegularFileInPieces(
            file, MaxLibraryFileBytes, [&read](std::string_view piece) { read.Add(piece); });
        // Kept only when the file stayed as it was while it was read.
        if (opened == *stamp && RegularFileStamp(file) == opened)
            known_[file] = {opened, read.Entry()};
    } catch (const Exception&) {
        // Unreadable counts as missing: it matches no description.
        return {};
    }
    return read.Entry();
}

void TLibrarySaver::Remember(const std::string& file, const TSetEntry& entry) {
    if (const std::optional<TRegularFileStamp> stamp = RegularFileStamp(file);
        stamp && stamp->Size == entry.Size)
        known_[file] = {*stamp, entry};
    else
        known_.erase(file);
}

void TLibrarySaver::WriteSet(const TColumnRefs& columns) {
    std::lock_guard<std::mutex> one(writeLock_);
    // One save at a time, also across processes: two at once would interleave their renames.
    TFolderLock saving;
    bool locked = false;
    try {
        locked = saving.Lock(ToLinuxPath(dataFolder_), 10000);
    } catch (const Exception& e) {
        // A folder that cannot even be opened: the user needs to hear which files were lost.
        throw EInOutError("The media library (MediaDB.db0 to MediaDB.db7) was not saved in " +
                          dataFolder_ + ": " + e.Message());
    }
    if (!locked)
        throw EInOutError("The media library was not saved: another Brisvane is saving it.");
    TSetDescription next;
    for (size_t i = 0; i < 8; ++i) {
        TDescriber d;
        RenderColumn(*columns[i], [&d](std::string_view piece) { d.Add(piece); });
        next[i] = d.Entry();
    }
    const std::string manifestFile = dataFolder_ + std::string(MediaDBManifestName);
    TManifest manifest;
    if (FileExists(manifestFile)) {
        try {
            manifest = ParseManifest(RegularFileToString(manifestFile, MaxManifestBytes));
        } catch (const EFileRefused&) {
            // Something else took the manifest's name since the start: it is not the
            // manifest, and it is kept.
            if (KeepFileAside(manifestFile, ".damaged").empty())
                throw EInOutError("The media library was not saved: " + manifestFile +
                                  " is not its manifest and could not be moved aside.");
        }
    }
    TSetDescription mainSet, keptSet;
    for (int i = 0; i < 8; ++i) {
        mainSet[static_cast<size_t>(i)] = DescribeOnDisk(FileName(i));
        keptSet[static_cast<size_t>(i)] = DescribeOnDisk(FileName(i, ".bak"));
    }
    // The set being replaced becomes the previous one when it is whole; otherwise the
    // previous one stays what it was.
    const bool mainWhole = Whole(mainSet) && (!manifest.Valid || mainSet == manifest.Current ||
                                              (manifest.Previous && mainSet == *manifest.Previous));
    std::optional<TSetDescription> previous;
    if (mainWhole) {
        if (!(Whole(keptSet) && keptSet == mainSet)) {
            std::vector<std::pair<std::string, TContentsProducer>> backups;
            for (int i = 0; i < 8; ++i)
                backups.emplace_back(FileName(i, ".bak"), [this, i, &mainSet](const auto& write) {
                    // The copy is the set the manifest is told of, or none is made.
                    TDescriber copied;
                    ReadRegularFileInPieces(FileName(i), MaxLibraryFileBytes,
                                            [&](std::string_view piece) {
                                                copied.Add(piece);
                                                write(piece);
                                            });
                    if (!(copied.Entry() == mainSet[static_cast<size_t>(i)]))
                        throw EInOutError(FileName(i) + " changed while it was being kept as " +
                                          ExtractFileName(FileName(i, ".bak")) + ".");
                });
            for (int i = 0; i < 8; ++i)
                known_.erase(FileName(i, ".bak"));
            try {
                AtomicReplaceFiles(backups);
            } catch (const Exception& e) {
                throw EInOutError("The media library was not saved: " + e.Message());
            }
            for (int i = 0; i < 8; ++i)
                Remember(FileName(i, ".bak"), mainSet[static_cast<size_t>(i)]);
        }
        previous = mainSet;
    } else if (manifest.Previous && Whole(keptSet) && keptSet == *manifest.Previous) {
        previous = keptSet;
    }
    // The manifest goes first: until the last of the eight is renamed, the files on the
    // disk match its previous set, or none.
    const std::string manifestText = RenderManifest(next, previous);
    std::vector<std::pair<std::string, TContentsProducer>> files;
    files.emplace_back(manifestFile, [&manifestText](const auto& write) { write(manifestText); });
    for (size_t i = 0; i < 8; ++i)
        files.emplace_back(FileName(static_cast<int>(i)), [column = columns[i]](const auto& write) {
            RenderColumn(*column, write);
        });
    for (int i = 0; i < 8; ++i)
        known_.erase(FileName(i));
    try {
        AtomicReplaceFiles(files);
    } catch (const Exception& e) {
        throw EInOutError("The media library was not saved: " + e.Message());
    }
    for (int i = 0; i < 8; ++i)
        Remember(FileName(i), next[static_cast<size_t>(i)]);
}
