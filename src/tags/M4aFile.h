// Reads the playing time of an M4A (MP4) file from its own boxes: the movie header,
// or the sound track's media header when the movie gives no duration, and no more than
// the sound samples whose bytes the file holds (a cut or partly downloaded file plays
// only those). A fragmented file (a movie box that holds few samples or none, followed
// by movie fragments) plays the samples of all its fragments. A box that claims more
// than its container holds is read as reaching the container's end, as players do.
// Every read is checked against the bytes that remain, so a damaged file raises EM4aError
// with a clear message instead of reading past its end; a file that is no MP4 at all
// raises ENotM4aFile (ERawAacFile for raw AAC).
#pragma once

#include "Mp4HandlerBox.h"
#include "Mp4MediaHeader.h"
#include "Mp4MovieHeader.h"
#include "Mp4SampleTable.h"
#include "Mp4TrackExtends.h"
#include "SysUtils.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

BV_DECLARE_EXCEPTION(EM4aError, EBvException);
BV_DECLARE_EXCEPTION(ENotM4aFile, EM4aError);
// Raw AAC frames (ADTS) under an M4A name: audio, but not in the container the phone
// plays.
BV_DECLARE_EXCEPTION(ERawAacFile, ENotM4aFile);

class TM4aFile {
public:
    // The movie box is read whole; anything larger is not an audio file's.
    static constexpr uint64_t MaxMovieBoxSize = 64ull << 20;

    // Name is used in messages only; linuxPath is the file opened.
    void LoadFromFile(const std::string& linuxPath, const std::string& name);
    void LoadFromBytes(const std::string& bytes, const std::string& name);

    // Whole seconds, rounded; 0 when the file does not know its duration.
    int32_t LengthSeconds() const { return lengthSeconds_; }
    // The same, in milliseconds (truncated); 0 when unknown.
    int64_t LengthMilliseconds() const { return lengthMilliseconds_; }
    bool HasSoundTrack() const { return hasSoundTrack_; }
    // The movie is written in fragments after its movie box.
    bool Fragmented() const { return fragmented_; }
    // Kbit/s of the sound samples the file holds, over the time they play, rounded; 0
    // when the file has no sample table to tell.
    int32_t AudioBitrateKbps() const { return audioBitrateKbps_; }
    // The bitrate a track row lists: the audio's where the sample table tells it, else
    // the file's size over its playing time (in units of 1024 bytes); 0 without a time.
    int32_t RowBitrateKbps(int64_t fileBytes) const;

private:
    // Reads exactly length bytes at offset, or returns false.
    using TReadAt = std::function<bool(uint64_t offset, void* buffer, size_t length)>;
    void Load(uint64_t size, const TReadAt& readAt, const std::string& name);
    void ParseMovie(const uint8_t* data, size_t length);
    void ParseTrack(const uint8_t* data, size_t length);
    void ReadFragments(uint64_t offset, uint64_t size, const TReadAt& readAt);
    void ReadSampleTable(const uint8_t* data, size_t length, TMp4SampleTable& table);
    void Finish();
    [[noreturn]] void Damaged(const std::string& why) const;

    std::string name_;
    bool hasMovieHeader_ = false;
    bool hasSoundTrack_ = false;
    TMp4MovieHeader movieHeader_;
    TMp4MediaHeader soundHeader_;
    int32_t lengthSeconds_ = 0;
    int64_t lengthMilliseconds_ = 0;
    int32_t audioBitrateKbps_ = 0;
    uint64_t fileSize_ = 0;
    // A box claimed more than its container: the file is cut, or its writer erred.
    bool overran_ = false;
    bool hasSamples_ = false;
    TMp4SampleTable::TInside inside_;
    bool fragmented_ = false;
    int trackCount_ = 0;
    // The sound track's id, which its fragments name; 0 when its header did not say.
    uint32_t soundTrackId_ = 0;
    // The fragments' defaults, by track id.
    std::map<uint32_t, TMp4TrackExtends> trackDefaults_;
};
