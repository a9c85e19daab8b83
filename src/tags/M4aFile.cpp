/*
 * Loads an M4A file or byte string through one positioned-read callback and works out its playing
 * time and audio bitrate. LoadFromFile and LoadFromBytes each build a read function and hand it to
 * Load. Load resets all state, walks top-level boxes by header until the movie box, and reads that
 * box whole into ParseMovie. ParseMovie counts tracks, keeps fragment defaults from mvex and
 * passes tracks to ParseTrack, which keeps the first sound track's media header and measures its
 * sample table into inside_. After mvex, ReadFragments walks on from the movie box's end, and
 * Finish turns the gathered times into seconds, milliseconds and a bitrate, with every failure
 * thrown through Damaged.
 */
#include "M4aFile.h"

#include "Mp4MovieFragment.h"
#include "Mp4TrackHeader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Owns a descriptor and closes it on destruction, so a throw anywhere in LoadFromFile, including
// inside Load, still releases it; copying is deleted so two handles never close one descriptor.
class TFileHandle {
public:
    explicit TFileHandle(int fd) : fd_(fd) {}
    ~TFileHandle() {
        // A failed open leaves a negative value, which is held but never closed.
        if (fd_ >= 0)
            close(fd_);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

void TM4aFile::LoadFromFile(const std::string& linuxPath, const std::string& name) {
    // Without blocking, so a named pipe is refused below instead of waiting for a writer.
    TFileHandle file(open(linuxPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        throw EM4aError(Format("Cannot open %s: %s", {name, std::strerror(errno)}));
    struct stat st {};
    // Only regular files pass, so directories, devices and pipes are refused; st_size then bounds
    // every read made during the load.
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EM4aError(Format("%s is not a file", {name}));
    int fd = file.Get();
    // pread reads at an absolute offset and leaves the file position alone; the loop continues
    // after short reads and retries EINTR. It returns false on an error or on 0, which is end of
    // file, so a file that shrank after fstat fails here. Example: 16 bytes asked, pread gives 10,
    // the next pass asks 6 at offset + 10.
    auto readAt = [fd](uint64_t offset, void* buffer, size_t length) {
        auto* out = static_cast<uint8_t*>(buffer);
        while (length > 0) {
            ssize_t got = pread(fd, out, length, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            out += got;
            offset += static_cast<uint64_t>(got);
            length -= static_cast<size_t>(got);
        }
        return true;
    };
    Load(static_cast<uint64_t>(st.st_size), readAt, name);
}

void TM4aFile::LoadFromBytes(const std::string& bytes, const std::string& name) {
    auto readAt = [&bytes](uint64_t offset, void* buffer, size_t length) {
        // offset is checked first so size - offset cannot wrap, and comparing against that
        // difference keeps offset + length from overflowing. Example: size 100, offset 96, length
        // 16 gives 16 > 4, so false.
        if (offset > bytes.size() || length > bytes.size() - offset)
            return false;
        // A zero-length read, as for an empty movie payload, succeeds without memcpy, whose
        // pointer may then be an empty vector's null data().
        if (length == 0)
            return true;
        std::memcpy(buffer, bytes.data() + offset, length);
        return true;
    };
    Load(bytes.size(), readAt, name);
}

void TM4aFile::Load(uint64_t size, const TReadAt& readAt, const std::string& name) {
    // Every field is reset, so one object can be loaded again without keeping anything from an
    // earlier file.
    name_ = name;
    hasMovieHeader_ = false;
    hasSoundTrack_ = false;
    movieHeader_ = {};
    soundHeader_ = {};
    lengthSeconds_ = 0;
    lengthMilliseconds_ = 0;
    audioBitrateKbps_ = 0;
    fileSize_ = size;
    overran_ = false;
    hasSamples_ = false;
    inside_ = {};
    fragmented_ = false;
    trackCount_ = 0;
    soundTrackId_ = 0;
    trackDefaults_.clear();

    // Top-level boxes are walked by their headers alone, so the audio data is never read.
    if (size < TMp4BoxHeader::ShortLength)
        throw ENotM4aFile(Format("%s is not an M4A file", {name}));
    uint64_t offset = 0;
    bool first = true;
    bool movieFound = false;
    // The walk stops right after the movie box, leaving offset just past it, where ReadFragments
    // starts.
    while (offset < size && !movieFound) {
        uint8_t raw[TMp4BoxHeader::LongLength];
        // Up to a long header is read but never past the file's end; near the end fewer bytes come
        // and Parse decides whether they suffice.
        size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof raw, size - offset));
        if (!readAt(offset, raw, want))
            throw EM4aError(Format("Cannot read %s", {name}));
        TMp4BoxHeader header;
        // Passing the bytes left lets a size-0 box reach the file's end and clamps a box that
        // claims more; a failed parse is acted on only after the first-box test, so a file of junk
        // is reported as not M4A rather than damaged.
        bool parsed = header.Parse(raw, want, size - offset);
        if (first && !header.HasPrintableType()) {
            // Raw AAC frames begin with a 12-bit sync and layer 0; an .m4a name does
            // not make them an MP4 file, and the phone does not play them as one.
            if (want >= 2 && raw[0] == 0xFF && (raw[1] & 0xF6) == 0xF0)
                throw ERawAacFile(Format("%s holds raw AAC audio (ADTS), not an M4A file", {name}));
            throw ENotM4aFile(Format("%s is not an M4A file", {name}));
        }
        first = false;
        if (!parsed)
            Damaged(header.Error());
        // Sticky: once any top-level box overran, Finish requires counted samples.
        overran_ = overran_ || header.Overruns();
        if (header.Type() == "moov") {
            // Parse has already clamped an overrunning box to the file's end, so this length is
            // what the file holds; only then is it cut to MaxMovieBoxSize, while a box that fits
            // the file yet exceeds the limit is damage.
            uint64_t movieLength = header.PayloadLength();
            // A movie box that claims the rest of a long file holds its tables at its
            // start; what lies behind them is audio.
            if (header.Overruns())
                movieLength = std::min(movieLength, MaxMovieBoxSize);
            if (movieLength > MaxMovieBoxSize)
                Damaged("the movie box is implausibly large");
            std::vector<uint8_t> movie(static_cast<size_t>(movieLength));
            if (!readAt(offset + header.HeaderLength(), movie.data(), movie.size()))
                throw EM4aError(Format("Cannot read %s", {name}));
            ParseMovie(movie.data(), movie.size());
            movieFound = true;
        }
        // A parsed header's size is at least its header length even after clamping, so offset
        // always advances and never passes size.
        offset += header.BoxSize();
    }
    if (!movieFound)
        Damaged("it has no movie box");
    if (fragmented_)
        ReadFragments(offset, size, readAt);
    Finish();
}

void TM4aFile::ParseMovie(const uint8_t* data, size_t length) {
    // Adapts Mp4ForEachBox's error callback to Damaged, which throws.
    auto damaged = [this](const std::string& why) { Damaged(why); };
    Mp4ForEachBox(
        data, length, overran_,
        [&](const TMp4BoxHeader& header, const uint8_t* payload) {
            size_t payloadLength = static_cast<size_t>(header.PayloadLength());
            // Only the first mvhd counts; later ones are skipped.
            if (header.Type() == "mvhd" && !hasMovieHeader_) {
                if (!movieHeader_.Parse(payload, payloadLength))
                    Damaged(movieHeader_.Error());
                hasMovieHeader_ = true;
            } else if (header.Type() == "trak") {
                // Every trak is counted, since ReadFragments needs the count, but only tracks met
                // before a sound track is found are parsed.
                ++trackCount_;
                if (!hasSoundTrack_)
                    ParseTrack(payload, payloadLength);
            } else if (header.Type() == "mvex") {
                // An mvex box alone marks the movie fragmented, whatever it holds.
                fragmented_ = true;
                Mp4ForEachBox(
                    payload, payloadLength, overran_,
                    [&](const TMp4BoxHeader& box, const uint8_t* boxPayload) {
                        if (box.Type() != "trex")
                            return;
                        TMp4TrackExtends defaults;
                        if (!defaults.Parse(boxPayload, static_cast<size_t>(box.PayloadLength())))
                            Damaged(defaults.Error());
                        // std::map::emplace keeps the first trex for a track id; a repeat is
                        // dropped.
                        trackDefaults_.emplace(defaults.TrackId, defaults);
                    },
                    damaged);
            }
        },
        damaged);
}

void TM4aFile::ParseTrack(const uint8_t* data, size_t length) {
    auto damaged = [this](const std::string& why) { Damaged(why); };
    // The track's id matters only to find its fragments; a header that does not give it
    // leaves the id unknown.
    uint32_t trackId = 0;
    Mp4ForEachBox(
        data, length, overran_,
        [&](const TMp4BoxHeader& header, const uint8_t* payload) {
            // A tkhd that fails to parse is not damage; trackId stays 0. soundTrackId_ takes the
            // id seen when mdia is handled, so only a tkhd before mdia supplies it.
            if (header.Type() == "tkhd") {
                TMp4TrackHeader trackHeader;
                if (trackHeader.Parse(payload, static_cast<size_t>(header.PayloadLength())))
                    trackId = trackHeader.TrackId;
                return;
            }
            if (header.Type() != "mdia")
                return;
            // Parsed into locals so that a track that is not sound leaves the members untouched.
            bool hasMediaHeader = false;
            TMp4MediaHeader mediaHeader;
            TMp4HandlerBox handler;
            TMp4SampleTable table;
            Mp4ForEachBox(
                payload, static_cast<size_t>(header.PayloadLength()), overran_,
                [&](const TMp4BoxHeader& inner, const uint8_t* innerPayload) {
                    size_t innerLength = static_cast<size_t>(inner.PayloadLength());
                    if (inner.Type() == "mdhd") {
                        if (!mediaHeader.Parse(innerPayload, innerLength))
                            Damaged(mediaHeader.Error());
                        hasMediaHeader = true;
                    } else if (inner.Type() == "hdlr") {
                        if (!handler.Parse(innerPayload, innerLength))
                            Damaged(handler.Error());
                    } else if (inner.Type() == "minf") {
                        Mp4ForEachBox(
                            innerPayload, innerLength, overran_,
                            [&](const TMp4BoxHeader& box, const uint8_t* boxPayload) {
                                if (box.Type() == "stbl")
                                    ReadSampleTable(boxPayload,
                                                    static_cast<size_t>(box.PayloadLength()),
                                                    table);
                            },
                            damaged);
                    }
                },
                damaged);
            // The handler type decides the sound track; one without mdhd is passed over and a
            // later track may be chosen, and the flag also stops a second mdia in the same trak
            // from replacing the first.
            if (hasMediaHeader && handler.HandlerType == "soun" && !hasSoundTrack_) {
                soundHeader_ = mediaHeader;
                hasSoundTrack_ = true;
                soundTrackId_ = trackId;
                // An incomplete table leaves hasSamples_ false, so Finish relies on headers alone;
                // Measure is given the file size and gathers into inside_ the duration and bytes
                // Finish uses.
                if (table.Complete()) {
                    if (!table.Measure(fileSize_, inside_))
                        Damaged("its sample table is implausibly large");
                    hasSamples_ = true;
                }
            }
        },
        damaged);
}

void TM4aFile::ReadSampleTable(const uint8_t* data, size_t length, TMp4SampleTable& table) {
    // Each child of stbl goes to the table, which decides what it keeps; its error text becomes
    // the damage message.
    Mp4ForEachBox(
        data, length, overran_,
        [&](const TMp4BoxHeader& box, const uint8_t* payload) {
            std::string error;
            if (!table.TakeBox(box.Type(), payload, static_cast<size_t>(box.PayloadLength()),
                               error))
                Damaged(error);
        },
        [this](const std::string& why) { Damaged(why); });
}

void TM4aFile::ReadFragments(uint64_t offset, uint64_t size, const TReadAt& readAt) {
    // Without a sound track no fragment samples are counted.
    if (!hasSoundTrack_)
        return;
    TMp4MovieFragment::TTrackChoice choice;
    choice.TrackId = soundTrackId_;
    // A movie of one track whose header does not name it: its fragments are the sound's.
    choice.AnyTrack = soundTrackId_ == 0 && trackCount_ == 1;
    choice.Defaults = &trackDefaults_;
    // With several tracks and no known sound id, fragments cannot be attributed, so none are read.
    if (soundTrackId_ == 0 && !choice.AnyTrack)
        return;
    // Far more samples than an audio track of days has: the counts are damage.
    uint64_t walkBudget = uint64_t(1) << 26;
    // One buffer is reused across all moof boxes.
    std::vector<uint8_t> fragment;
    while (offset < size) {
        uint8_t raw[TMp4BoxHeader::LongLength];
        size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof raw, size - offset));
        if (!readAt(offset, raw, want))
            throw EM4aError(Format("Cannot read %s", {name_}));
        TMp4BoxHeader header;
        // What follows a header cut off by the file's end was never written: the
        // fragments before it play.
        if (!header.Parse(raw, want, size - offset)) {
            overran_ = true;
            break;
        }
        overran_ = overran_ || header.Overruns();
        // Other boxes, such as the media data, are skipped by their headers.
        if (header.Type() == "moof") {
            const uint64_t length = header.PayloadLength();
            if (length > MaxMovieBoxSize)
                Damaged("a movie fragment is implausibly large");
            fragment.resize(static_cast<size_t>(length));
            if (!readAt(offset + header.HeaderLength(), fragment.data(), fragment.size()))
                throw EM4aError(Format("Cannot read %s", {name_}));
            TMp4MovieFragment moof;
            std::string error;
            // Measure gets the fragment's file offset and the file size along with the track
            // choice and works on inside_; failure is damage.
            if (!moof.Measure(fragment.data(), fragment.size(), offset, size, choice, walkBudget,
                              inside_, overran_, error))
                Damaged(error);
            // Set once any fragment has met the chosen track.
            hasSamples_ = hasSamples_ || moof.MetTrack();
        }
        offset += header.BoxSize();
    }
}

void TM4aFile::Finish() {
    // A movie header is required even when the sound track's times end up used.
    if (!hasMovieHeader_)
        Damaged("it has no movie header");
    // Boxes cut off at the file's end leave no way to find the audio.
    if (overran_ && !hasSamples_)
        Damaged("a box runs past the end of the file");
    TMp4TimeFields chosen = movieHeader_.Times;
    // Checked before any fallback, so a zero movie scale is damage even when the sound track has
    // its own.
    if (chosen.TimeScale == 0)
        Damaged("the movie's time scale is 0");
    // A movie written in fragments leaves its own duration 0 or unknown; the sound
    // track may still know it.
    if ((chosen.Duration == 0 || !chosen.DurationKnown()) && hasSoundTrack_ &&
        soundHeader_.Times.TimeScale != 0)
        chosen = soundHeader_.Times;
    // Judged on the times after the fallback, and used below to decide whether counted samples
    // replace them.
    const bool headerKnown = chosen.Duration != 0 && chosen.DurationKnown();
    // The samples the file holds play no longer than their durations add up to; a
    // header that says more describes bytes the file does not have.
    if (hasSamples_ && soundHeader_.Times.TimeScale != 0) {
        const uint32_t scale = soundHeader_.Times.TimeScale;
        const long double counted = static_cast<long double>(inside_.Duration) / scale;
        // A fragmented movie's headers tell only of the samples in its movie box, if they
        // tell at all: its fragments' samples are what it plays.
        if (!headerKnown || fragmented_ ||
            counted < static_cast<long double>(chosen.Duration) / chosen.TimeScale) {
            chosen.TimeScale = scale;
            chosen.Duration = inside_.Duration;
        }
        if (inside_.Duration > 0) {
            // Bytes × 8 over seconds × 1000, rounded half up and capped at the int32 maximum.
            // Example: 1,000,000 bytes over 100 s gives 80. counted is above 0 here because
            // Duration and scale are.
            const long double kbps = inside_.Bytes * 8.0L / (counted * 1000.0L);
            audioBitrateKbps_ = kbps >= std::numeric_limits<int32_t>::max()
                                    ? std::numeric_limits<int32_t>::max()
                                    : static_cast<int32_t>(kbps + 0.5L);
        }
    } else if (!headerKnown) {
        return;
    }
    // Counted samples may have set Duration to 0, which reads as unknown.
    if (chosen.Duration == 0 || !chosen.DurationKnown())
        return;
    const TMp4TimeFields* times = &chosen;
    uint64_t seconds = times->Duration / times->TimeScale;
    uint64_t rest = times->Duration % times->TimeScale;
    // Rounds half up without computing 2 × rest, which could overflow. Example: scale 1000,
    // duration 2500 gives 2 rest 500, and 500 ≥ 500 makes 3 s.
    if (rest >= times->TimeScale - rest)
        ++seconds;
    if (seconds > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        Damaged("its playing time is implausibly long");
    lengthSeconds_ = static_cast<int32_t>(seconds);
    // Whole seconds and the remainder are scaled apart so Duration × 1000 never overflows; the
    // result is truncated. Example: 2500 at 1000 gives 2 × 1000 + 500 × 1000 / 1000 = 2500 ms.
    lengthMilliseconds_ = static_cast<int64_t>(times->Duration / times->TimeScale * 1000 +
                                               rest * 1000 / times->TimeScale);
}

int32_t TM4aFile::RowBitrateKbps(int64_t fileBytes) const {
    if (audioBitrateKbps_ > 0)
        return audioBitrateKbps_;
    if (lengthSeconds_ <= 0)
        return 0;
    // Integer arithmetic on 1024-byte units. Example: 5,242,880 bytes over 300 s is 5120 × 8 / 300
    // = 136.
    return static_cast<int32_t>(std::min<int64_t>((fileBytes / 1024) * 8 / lengthSeconds_,
                                                  std::numeric_limits<int32_t>::max()));
}

// Always throws, adding the file name to every message.
void TM4aFile::Damaged(const std::string& why) const {
    throw EM4aError(Format("%s is damaged: %s", {name_, why}));
}
