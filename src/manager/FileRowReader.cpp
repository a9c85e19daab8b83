/*
 * Reads file rows on a detached thread while the GUI thread takes them in batches. Start makes the
 * reader and a thread that shares its ownership and runs Run over the paths. Run reads each path
 * with ReadOne, appends the result to rows_ under lock_ and notifies ready_; Take moves those rows
 * into the caller's vector. Stop only makes Run break before its next path, and done_ marks the
 * end.
 */
#include "FileRowReader.h"

#include "AudioKind.h"
#include "Files.h"
#include "RtFileUtils.h"
#include "SysUtils.h"
#include "TrackManager.h"

#include <thread>

std::shared_ptr<TFileRowReader> TFileRowReader::Start(std::vector<std::string> paths, TFor kind,
                                                      std::optional<TFileNameSet> listed) {
    // new is used because the constructor is private and make_shared could not call it.
    std::shared_ptr<TFileRowReader> reader(new TFileRowReader());
    // The thread owns a copy of the shared pointer, so the reader outlives the caller if it has
    // to.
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
        // Duplicates are only checked for the track list; the library takes every file.
        if (listed && listed->Contains(path))
            return false;
    }
    read.Path = path;
    try {
        read.Row = audio == TAudioKind::Mp3
                       ? TTrackManager::BuildMp3Row(path)
                       : TTrackManager::BuildM4aRow(path, kind == TFor::MediaDB);
        // Read is set only once a row was built; a failure still returns true, so the file is
        // listed with its Error.
        read.Read = true;
    } catch (const Exception& e) {
        read.Error = e.Message();
    } catch (const std::exception& e) {
        read.Error = e.what();
    }
    // Only files that were read join the set, so a failed file named again is tried again.
    if (read.Read && listed)
        listed->Add(path);
    return true;
}

void TFileRowReader::Run(std::vector<std::string> paths, TFor kind,
                         std::optional<TFileNameSet> listed) {
    for (const std::string& path : paths) {
        // The stop flag is checked between files: the file being read is always finished.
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
    // Also returns at the deadline with nothing ready, and then hands over no rows.
    ready_.wait_until(guard, until, [this] { return done_ || !rows_.empty(); });
    // When out is empty, a swap hands over the whole vector without moving each row.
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
