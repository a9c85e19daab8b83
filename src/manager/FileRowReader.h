// Reads the rows of music files (their tags, length and size) on a worker of its own, in
// the order given, while the GUI thread takes the rows as they are ready. A large file, or
// one that holds no audio and is searched through for its first frame, then delays only
// its own row: the window never waits for a file's bytes.
#pragma once

#include "TrackModel.h"
#include "iTunesDB.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TFileRowReader {
public:
    // Rows for the track list skip other extensions, folders and (with a set of listed
    // names) files already listed or met before; rows for the library skip other
    // extensions only, and an M4A file gets no bitrate there.
    enum class TFor { TrackList, MediaDB };

    struct TRead {
        std::string Path;
        bool Read = false; // false: the file could not be read, for the reason in Error
        TTrackRowSnapshot Row;
        std::string Error;
    };

    // Starts the worker. It holds only the reader, never the caller, so it may end after
    // the caller has gone.
    static std::shared_ptr<TFileRowReader> Start(std::vector<std::string> paths, TFor kind,
                                                 std::optional<TFileNameSet> listed);
    TFileRowReader(const TFileRowReader&) = delete;
    TFileRowReader& operator=(const TFileRowReader&) = delete;

    // Moves the rows read since the last call to the end of out, waiting until `until`
    // for one when none is ready. True once every file was read and taken.
    bool Take(std::vector<TRead>& out, std::chrono::steady_clock::time_point until);
    // No file is read after the current one; the worker then ends by itself.
    void Stop();

    // The rows of one file as the reader makes them; false for a file it skips.
    static bool ReadOne(const std::string& path, TFor kind, TFileNameSet* listed, TRead& read);

private:
    TFileRowReader() = default;
    void Run(std::vector<std::string> paths, TFor kind, std::optional<TFileNameSet> listed);

    std::mutex lock_;
    std::condition_variable ready_;
    std::vector<TRead> rows_;
    bool done_ = false;
    std::atomic<bool> stop_{false};
};
