/*
 * Implements the codec gate: M4A playing times read through TM4aFile, and WAV-to-M4A encoding and
 * decoding to WAV through the codec module's calls. Each path has one pair of enclosing quotes
 * stripped and is translated to a Linux path, and a path that cannot be translated raises
 * ECodecGateError. Encoding and decoding write into a temporary file beside the target, made by
 * mkstemp, which is renamed onto the target only after the work returns; any exception before that
 * leaves the temporary to be removed by TPartialFile's destructor.
 */
#include "CodecGate.h"

#include "AudioDecoder.h"
#include "Drives.h"
#include "M4aEncoder.h"
#include "M4aFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace CodecGate {

namespace {

// Native AAC encoder quality per position of the list, "lowest" to "ultra"; about
// 60 to 250 kbit/s for stereo music.
constexpr double VbrScales[VbrQualityCount] = {0.25, 0.4, 0.55, 0.7, 0.9, 1.2, 1.6, 2.0};

// Only a pair at both ends is removed, e.g. "\"a.wav\"" gives a.wav; a single quote, or a lone
// quote character, stays as it is.
std::string Unquote(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// Removes the file when the conversion did not complete.
class TPartialFile {
public:
    explicit TPartialFile(std::string path) : path_(std::move(path)) {}
    // An empty path means Keep was called after the rename, so the file now is the target and must
    // not be unlinked.
    ~TPartialFile() {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    TPartialFile(const TPartialFile&) = delete;
    TPartialFile& operator=(const TPartialFile&) = delete;
    const std::string& Path() const { return path_; }
    void Keep() { path_.clear(); }

private:
    std::string path_;
};

} // namespace

std::string CodecLinuxPath(const std::string& fileName) {
    return ToLinuxPath(Unquote(fileName));
}

double VbrQualityScale(int index) {
    // Out-of-range positions take the nearest end: index 9 gives 2.0, index -1 gives 0.25.
    return VbrScales[std::clamp(index, 0, VbrQualityCount - 1)];
}

namespace {

TM4aFile LoadM4a(const std::string& fileName) {
    std::string name = Unquote(fileName);
    std::string linux;
    try {
        linux = CodecLinuxPath(name);
    } catch (const EInOutError& e) {
        // A path that cannot be translated raises the same exception type as the codec's own
        // failures.
        throw ECodecGateError(e.Message());
    }
    TM4aFile file;
    file.LoadFromFile(linux, name);
    return file;
}

} // namespace

TM4aFile readm4a(const std::string& fileName) {
    return LoadM4a(fileName);
}

int32_t gettime(const std::string& fileName) {
    try {
        // Only here and in gettimems is EM4aError turned into ECodecGateError; readm4a lets it
        // through, as its declaration says.
        return LoadM4a(fileName).LengthSeconds();
    } catch (const EM4aError& e) {
        throw ECodecGateError(e.Message());
    }
}

int64_t gettimems(const std::string& fileName) {
    try {
        return LoadM4a(fileName).LengthMilliseconds();
    } catch (const EM4aError& e) {
        throw ECodecGateError(e.Message());
    }
}

namespace {

// Runs work(linuxSource, partialTarget) on the source's and the target's Linux paths and
// renames the partial target into place when it ends well: a caller that judges the call
// by the file's existence never takes a partial one.
void WriteThroughPartial(
    const std::string& source, const std::string& target,
    const std::function<void(const std::string&, const std::string&, const std::string&)>& work) {
    std::string sourceName = Unquote(source);
    std::string targetName = Unquote(target);
    std::string linuxSource, linuxTarget;
    try {
        linuxSource = CodecLinuxPath(sourceName);
        linuxTarget = CodecLinuxPath(targetName);
    } catch (const EInOutError& e) {
        throw ECodecGateError(e.Message());
    }
    // The source must exist and be a regular file before any temporary is made, so a missing
    // source or a folder leaves nothing beside the target.
    struct stat st {};
    if (stat(linuxSource.c_str(), &st) != 0)
        throw ECodecGateError(Format("Cannot open %s: %s", {sourceName, std::strerror(errno)}));
    if (!S_ISREG(st.st_mode))
        throw ECodecGateError(Format("%s is not a file", {sourceName}));
    // mkstemp replaces the six X's in place, so pattern then holds the temporary's name, e.g. a
    // target /x/a.m4a gives /x/a.m4a. with six new characters; being in the target's folder keeps
    // the later rename on one file system.
    std::string pattern = linuxTarget + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw ECodecGateError(Format("Cannot create %s: %s", {targetName, std::strerror(errno)}));
    // mkstemp creates the file with mode 0600; it is widened to 0644 so the renamed target reads
    // like any other file, and the descriptor is closed because the work opens the path itself.
    fchmod(fd, 0644);
    close(fd);
    // From here an exception from the work or the rename unlinks the temporary.
    TPartialFile partial(pattern);
    work(linuxSource, partial.Path(), sourceName);
    // rename puts the finished file in place in one step, replacing a target that already exists.
    if (rename(partial.Path().c_str(), linuxTarget.c_str()) != 0)
        throw ECodecGateError(Format("Cannot create %s: %s", {targetName, std::strerror(errno)}));
    partial.Keep();
}

} // namespace

void convert(const std::string& source, const std::string& target,
             const TCodecConvertOptions& options) {
    // A CBR bitrate outside 8 to 512 kbit/s is refused before any file is made, e.g. 600 gives
    // "Cannot convert a.wav: bitrate 600 kbps is out of range"; VBR does not look at BitrateKbps.
    if (options.Mode == TCodecBitrateMode::Cbr &&
        (options.BitrateKbps < 8 || options.BitrateKbps > 512))
        throw ECodecGateError(Format("Cannot convert %s: bitrate %d kbps is out of range",
                                     {Unquote(source), options.BitrateKbps}));
    WriteThroughPartial(source, target,
                        [&](const std::string& from, const std::string& to,
                            const std::string& name) { EncodeWavToM4a(from, to, name, options); });
}

void decode(const std::string& source, const std::string& target,
            const std::atomic<uint8_t>* cancel) {
    WriteThroughPartial(source, target,
                        [&](const std::string& from, const std::string& to,
                            const std::string& name) { DecodeToWav(from, to, name, cancel); });
}

} // namespace CodecGate
