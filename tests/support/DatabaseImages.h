// Phone databases made whole for tests, benchmarks and fuzz seeds: each record built on its
// own, and the image of a snapshot in one buffer. The program writes an image only piece by
// piece through TDatabaseImageWriter; these put the same records and bytes together.
#pragma once

#include "LargeBuffers.h"
#include "iTunesDB.h"

#include <cstdint>
#include <string>
#include <string_view>

uint32_t SwapBytes32(uint32_t x);
std::string IntToBytesBE(int32_t x);
std::string ZeroBytes(int32_t n);

std::string BuildDbHeaderRecord(int32_t totalLength);
std::string BuildDataSetRecord(int32_t totalLength, int32_t type);
std::string BuildTrackListRecord(int32_t trackCount);
std::string BuildTrackRecord(int32_t totalLength, int32_t stringCount, int32_t trackId,
                             uint32_t size, int32_t timeMs, int32_t year, int32_t bitRate,
                             int32_t sampleRate, int32_t dbId, uint32_t typeCode);
std::string BuildStringRecord(int32_t type, std::string_view text);
std::string BuildPlaylistFixedRecords();
std::string BuildPositionRecord(int32_t position);
std::string BuildPlaylistListRecord(int32_t playlistCount);
std::string BuildPlaylistRecord(int32_t totalLength, int32_t itemCount, int32_t master);
std::string BuildPlaylistItemRecord(int32_t trackId);

// The image of a snapshot handed to `write` piece by piece; raises as the writer does,
// before the first piece.
void WriteDatabaseImage(const TDatabaseSnapshot& snapshot, const TImagePieceSink& write);
// The whole database image at once, in a buffer on large pages. Raises as the writer does;
// no partial image.
TLargeBuffer BuildDatabaseImage(const TDatabaseSnapshot& snapshot);
// The same image as a string, for callers that keep or edit it as one.
std::string BuildDatabase(const TDatabaseSnapshot& snapshot);
