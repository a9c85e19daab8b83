// Block-wise copy of a track file onto the card with progress, cancel and the source's
// modification time. The source is only read. The copy is written under a temporary
// name beside the destination and renamed over it when complete, so a destination
// that is already there keeps its bytes until then; a copy that is stopped or fails
// removes only its temporary file.
#pragma once

#include "ManagerLog.h"
#include "SafeFiles.h"
#include "SysUtils.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct TFileCopyOptions {
    // Percent done after every block, 0 to 100.
    std::function<void(int percent)> Progress;
    // Sees every block of the source as it is copied, in order, so a look at the bytes
    // (the walk over an MP3's frames) costs no second read of the file.
    std::function<void(const uint8_t* data, size_t size)> Block;
    // The run's stop flag, checked after every block; when non-zero the copy stops there.
    const std::atomic<uint8_t>* Cancel = nullptr;
    // The destination's folder is opened from its drive's root without following a
    // link (a card's folders): a link on the way raises ELinkRefused, and a link at
    // the destination is replaced, never written through.
    bool StayOnDrive = false;
    // The run's names of the card folders it writes into (with StayOnDrive): the
    // destination's entry is found there instead of by listing its folder, and an entry
    // that appeared there from elsewhere during the run is never replaced.
    TKnownNames* Names = nullptr;
    // Set, once the copy is complete, to the destination's name as it is in its folder: an
    // entry there in another letter case keeps its own.
    std::string* EntryName = nullptr;
};

enum class TFileCopyResult { Completed, Cancelled };

constexpr size_t FileCopyBlockSize = 0x20000;
// A copy in progress is named this prefix and 16 hex digits, beside its destination.
inline constexpr std::string_view CopyTemporaryPrefix = ".bvcopy-";

// The source could not be opened or read: the card is not to blame, and the caller can go
// on with other files.
BV_DECLARE_EXCEPTION(ESourceUnreadable, EInOutError);

// The destination's file system has no room left for the copy (its partial copy is gone).
BV_DECLARE_EXCEPTION(EDestinationFull, EInOutError);

// Copies source to destination (Windows-form paths). Copying a file onto itself (the same
// text or the same file by identity) raises EInOutError "Copy error"; every other failure
// raises EInOutError naming the file: ESourceUnreadable for the source's side,
// EDestinationFull when the destination has no room. A destination that was not there when
// the copy began is never replaced: a file another program puts there meanwhile is kept, and
// the copy fails.
TFileCopyResult CopyConvertedFile(const std::string& source, const std::string& destination,
                                  const TFileCopyOptions& options);

// The same copy; a completed one logs the destination followed by copiedText.
TFileCopyResult CopyTrackFile(const std::string& source, const std::string& destination,
                              const TFileCopyOptions& options, const TManagerLog& log,
                              const std::string& copiedText = " was successfully copied");
