// The phone's database file read from the disk: whole, or piece by piece into the
// database scan as it is read.
#pragma once

#include "DatabaseReader.h"
#include "LargeBuffers.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A database larger than this is no phone's: its tracks would not fit any card
// the phone takes. Reading one whole would only exhaust memory.
constexpr int64_t MaxDatabaseFileSize = 256 * 1024 * 1024;

// The whole file, read-only, read straight into a buffer of its size (not mapped:
// a card pulled or a file cut short while it is scanned would end the program).
// Raises EInOutError when it is no regular file, is larger than MaxDatabaseFileSize,
// or cannot be read whole.
TLargeBuffer ReadDatabaseFile(const std::string& fileName);

// What a look at the file, without reading its tracks, finds: its size, its fingerprint
// (TContentHash, as a scan's ContentHash) and whether its records fit together.
struct TDatabaseFileCheck {
    uint64_t Size = 0;
    uint64_t ContentHash = 0;
    TDatabaseVerdict Structure;
};
// Reads the file piece by piece; raises what ReadDatabaseFile raises.
TDatabaseFileCheck CheckDatabaseFile(const std::string& fileName);

// The piece of the file read at a time: small enough to stay in the processor's cache
// while it is scanned, large enough that the reads cost little (each read is a call
// into the system, which on a virtual machine costs many microseconds).
constexpr size_t DatabasePieceBytes = 256 * 1024;

// The same file scanned piece by piece as it is read, never held whole; the result is
// the reader's Scan of the whole file. Raises what ReadDatabaseFile raises, at the
// latest when the piece that cannot be read is reached, with the outputs cleared.
// `pieceBytes` is the read's first piece; never less than the reader takes.
TScanResult ScanDatabaseFile(const std::string& fileName, TDatabaseReader& reader,
                             TBvMultiStringHolder& temp, TPlaylistLists& uids,
                             const TReaderContext& context, bool withReport,
                             size_t pieceBytes = DatabasePieceBytes);
TScanResult ScanDatabaseFile(const std::string& fileName, TDatabaseReader& reader,
                             TCardTables& tables, const TReaderContext& context, bool withReport,
                             size_t pieceBytes = DatabasePieceBytes);
