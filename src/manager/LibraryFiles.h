// The media library's eight files, kept as one set: the manifest that vouches for the set on
// the disk and for the one it replaced (kept as "MediaDB.db<i>.bak"), and the saver that
// writes a set, on a worker of its own while the window goes on, or at once when the
// program closes.
#pragma once

#include "PackedTable.h"
#include "RtStrings.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// The library files' column order: file i holds column MediaDBColumns[i].
inline constexpr std::array<TTrackColumn, 8> MediaDBColumns = {
    TTrackColumn::Artist, TTrackColumn::Title,   TTrackColumn::Album, TTrackColumn::Size,
    TTrackColumn::Time,   TTrackColumn::BitRate, TTrackColumn::UID,   TTrackColumn::FileName};

// The library's manifest, written after the eight files.
inline constexpr std::string_view MediaDBManifestName = "MediaDB.manifest";

// Far above any real library file (a column of a million rows is some tens of MB) and any
// manifest: a larger file is not read, nor is anything that is not a file, such as a named
// pipe, which would keep the start waiting for ever.
inline constexpr int64_t MaxLibraryFileBytes = int64_t(1) << 30;
inline constexpr int64_t MaxManifestBytes = int64_t(1) << 20;

// One file of a set: its size (-1 when it is missing) and its FNV-1a checksum.
struct TSetEntry {
    int64_t Size = -1;
    uint64_t Hash = 0;
    bool operator==(const TSetEntry&) const = default;
};
using TSetDescription = std::array<TSetEntry, 8>;
using TSetFiles = std::array<std::optional<std::string>, 8>;

struct TManifest {
    bool Valid = false;
    TSetDescription Current;
    std::optional<TSetDescription> Previous;
};

TSetDescription DescribeSet(const TSetFiles& files);
TManifest ParseManifest(const std::string& text);
// The eight files named name(0)..name(7); one that is missing or cannot be read is nothing.
TSetFiles ReadSet(const std::function<std::string(int)>& name);
bool WholeSet(const TSetFiles& files);

// The library's eight columns, in file order, as a save reads them.
using TLibraryColumns = std::array<TTextColumn, 8>;
TLibraryColumns CopyLibraryColumns(const TPackedTable& db);

// Writes the library's sets into one data folder, one save at a time. A save writes the set
// being replaced as the ".bak" set first when it is whole, then the manifest, then the eight
// files, each file renamed into place when it is complete: a process killed at any moment
// leaves a set the manifest vouches for (the new one, or the previous one beside it).
class TLibrarySaver {
public:
    // dataFolder in Windows form, ending in "\".
    explicit TLibrarySaver(std::string dataFolder);
    // Waits for the save on the worker and the one waiting after it: nothing is lost.
    ~TLibrarySaver();
    TLibrarySaver(const TLibrarySaver&) = delete;
    TLibrarySaver& operator=(const TLibrarySaver&) = delete;

    // GUI thread: the columns are written on the worker, after the save it is busy with. A
    // save that still waits its turn is replaced: the newer columns hold all it held. A
    // failure reaches `failed` on the GUI thread, with its message.
    void SaveInBackground(TLibraryColumns columns);
    // Writes the table's columns now, on the calling thread, once the worker has written
    // what it was given. Raises EInOutError when the set is not written.
    void SaveNow(const TPackedTable& db);
    // Waits until the worker has written everything it was given.
    void Wait();
    // Whether a save is on the worker or waiting for it.
    bool Saving() const;
    const std::string& Folder() const { return dataFolder_; }

    // GUI thread: told what a save on the worker could not do.
    std::function<void(const std::string& message)> Failed;

private:
    using TColumnRefs = std::array<const TTextColumn*, 8>;
    void Run();
    void WriteSet(const TColumnRefs& columns);
    std::string FileName(int index, std::string_view suffix = "") const;
    // The file's description, read from the disk unless the file is, by its stamp, the one
    // this saver last wrote or read under that name.
    TSetEntry DescribeOnDisk(const std::string& file);
    void Remember(const std::string& file, const TSetEntry& entry);

    const std::string dataFolder_;

    // Between the GUI thread and the worker.
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::unique_ptr<TLibraryColumns> waiting_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread worker_;

    // One set written at a time, from the worker or from SaveNow; guards known_.
    std::mutex writeLock_;
    // What this saver knows of files by their stamps: a set it just wrote is not read back.
    std::map<std::string, std::pair<TRegularFileStamp, TSetEntry>> known_;

    // The posted reports of failures run only while the saver lives.
    std::shared_ptr<TLibrarySaver*> alive_;
};
