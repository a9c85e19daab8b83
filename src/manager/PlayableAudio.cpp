#include "PlayableAudio.h"

#include "AudioDecoder.h"
#include "AudioKind.h"
#include "BvMpegFrameWalk.h"
#include "Drives.h"
#include "SysUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Whether an MP3's audio starts with frames enough that it plays, told from their headers
// alone: frames that follow one another where each header says the next one lies, holding
// more samples than the gaps an encoder may ask players to skip (two 12-bit counts) and a
// frame besides. Only such a file is passed without the decoder's look, which would load the
// codec libraries for a file that plainly plays; whatever else is asked of the decoder.
bool Mp3FramesPlay(int fd, int64_t minSamples) {
    constexpr int64_t MostSkipped = 2 * 4095;
    constexpr int64_t FewestFrames = 16;
    uint8_t tag[10];
    if (::pread(fd, tag, sizeof tag, 0) != ssize_t(sizeof tag))
        return false;
    off_t audio = 0;
    if (std::memcmp(tag, "ID3", 3) == 0 && tag[3] != 0xFF && tag[4] != 0xFF) {
        if ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80)
            return false;
        audio =
            10 +
            ((off_t(tag[6]) << 21) | (off_t(tag[7]) << 14) | (off_t(tag[8]) << 7) | off_t(tag[9])) +
            ((tag[5] & 0x10) ? 10 : 0);
    }
    std::vector<uint8_t> head(64 * 1024);
    const ssize_t got = ::pread(fd, head.data(), head.size(), audio);
    if (got <= 0)
        return false;
    TBvMpegFrameWalk walk;
    walk.Feed(head.data(), size_t(got));
    return !walk.SawFreeFormat() && walk.Frames() >= FewestFrames &&
           walk.Samples() >= minSamples + MostSkipped;
}

} // namespace

std::string NoPlayableAudioReason(const std::string& file) {
    std::string linuxPath;
    try {
        linuxPath = ToLinuxPath(file);
    } catch (const Exception& e) {
        return e.Message();
    }
    const int fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    const bool plays = statted && S_ISREG(st.st_mode) && st.st_size > 0 &&
                       AudioKindOf(linuxPath) == TAudioKind::Mp3 &&
                       Mp3FramesPlay(fd, PlayableMinSamples);
    ::close(fd);
    if (!statted || !S_ISREG(st.st_mode))
        return "it is not a file";
    if (st.st_size == 0)
        return "the file is empty";
    if (plays)
        return {};
    return DecodedAudioProblem(linuxPath, PlayableMinSamples);
}

std::string SourceReadProblem(const std::string& file) {
    std::string linuxPath;
    try {
        linuxPath = ToLinuxPath(file);
    } catch (const Exception& e) {
        return e.Message();
    }
    const int fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    char byte;
    const bool readable = ::read(fd, &byte, 1) >= 0;
    const int error = errno;
    ::close(fd);
    return readable ? std::string() : std::strerror(error);
}
