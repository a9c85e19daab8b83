/*
 * Forwards each record kind to its own record type's Build and adds small byte helpers, so tests
 * can put records together by hand. A whole snapshot is rendered by TDatabaseImageWriter in one of
 * two ways: streamed to a sink, or measured with Size and then written by WriteInto into one
 * buffer of exactly that size.
 */
#include "DatabaseImages.h"

#include "DataSetRecord.h"
#include "DbBytes.h"
#include "DbHeaderRecord.h"
#include "ListRecord.h"
#include "PlaylistDataRecords.h"
#include "PlaylistItemRecord.h"
#include "PlaylistRecord.h"
#include "StringRecord.h"
#include "TrackRecord.h"

// Reverses the byte order, so 0x11223344 becomes 0x44332211; the masks keep the two middle bytes
// from spilling into their neighbours.
uint32_t SwapBytes32(uint32_t x) {
    return (x >> 24) | ((x >> 8) & 0xFF00) | ((x << 8) & 0xFF0000) | (x << 24);
}

std::string IntToBytesBE(int32_t x) {
    // The cast keeps the value's bits, so -1 reaches Put32 as 0xFFFFFFFF.
    return DbBytes::Built(4, [&](char* r) { DbBytes::Put32(r, 0, static_cast<uint32_t>(x)); });
}

std::string ZeroBytes(int32_t n) {
    // A zero or negative count gives an empty string rather than a huge size_t length.
    return n > 0 ? std::string(static_cast<size_t>(n), '\0') : "";
}

std::string BuildDbHeaderRecord(int32_t totalLength) {
    return TDbHeaderRecord::Build(totalLength);
}

std::string BuildDataSetRecord(int32_t totalLength, int32_t type) {
    return TDataSetRecord::Build(totalLength, type);
}

std::string BuildTrackListRecord(int32_t trackCount) {
    return TListRecord::Build(TListRecord::TrackListTag, trackCount);
}

std::string BuildTrackRecord(int32_t totalLength, int32_t stringCount, int32_t trackId,
                             uint32_t size, int32_t timeMs, int32_t year, int32_t bitRate,
                             int32_t sampleRate, int32_t dbId, uint32_t typeCode) {
    // The braced list must follow the order of the builder's fields.
    return TTrackRecord::Build({totalLength, stringCount, trackId, size, timeMs, year, bitRate,
                                sampleRate, dbId, typeCode});
}

std::string BuildStringRecord(int32_t type, std::string_view text) {
    return TStringRecord::Build(type, text);
}

std::string BuildPlaylistFixedRecords() {
    return TPlaylistFixedRecords::Build();
}

std::string BuildPositionRecord(int32_t position) {
    return TPositionRecord::Build(position);
}

std::string BuildPlaylistListRecord(int32_t playlistCount) {
    return TListRecord::Build(TListRecord::PlaylistListTag, playlistCount);
}

std::string BuildPlaylistRecord(int32_t totalLength, int32_t itemCount, int32_t master) {
    return TPlaylistRecord::Build(totalLength, itemCount, master);
}

std::string BuildPlaylistItemRecord(int32_t trackId) {
    return TPlaylistItemRecord::Build(trackId);
}

void WriteDatabaseImage(const TDatabaseSnapshot& s, const TImagePieceSink& write) {
    TDatabaseImageWriter(s).Write(write);
}

TLargeBuffer BuildDatabaseImage(const TDatabaseSnapshot& s) {
    const TDatabaseImageWriter writer(s);
    // The buffer takes its size from Size before WriteInto fills it, so both must describe the
    // same snapshot.
    TLargeBuffer image(writer.Size());
    writer.WriteInto(image.Data());
    return image;
}

std::string BuildDatabase(const TDatabaseSnapshot& s) {
    const TDatabaseImageWriter writer(s);
    std::string image(writer.Size(), '\0');
    writer.WriteInto(image.data());
    return image;
}
