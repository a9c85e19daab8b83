// The manager's side of the codec module's calls (AudioDecoder.h, M4aEncoder.h): each loads the
// module when first needed and raises what its call ended in.
#include "AudioDecoder.h"

#include "AudioKind.h"
#include "CodecGate.h"
#include "CodecModule.h"
#include "M4aEncoder.h"

namespace {

// Raises what the module's call ended in.
void Raise(const TCodecResult& result) {
    // A stop becomes EAbort and a failure becomes ECodecGateError, so a cancelled run can be told
    // apart from a failed one; Done raises nothing and the caller returns normally.
    if (result.Outcome == TCodecOutcome::Stopped)
        throw EAbort(result.Message);
    if (result.Outcome == TCodecOutcome::Failed)
        throw ECodecGateError(result.Message);
}

// Loads the module on the first call, then gives its table; when it cannot load, raises with the
// verb and the file named, e.g. doing "decode" gives "Cannot decode <name>: " followed by the
// reason CodecModule gave.
const TCodecModuleTable& Module(const char* doing, const std::string& name) {
    std::string why;
    const TCodecModuleTable* module = CodecModule(why);
    if (!module)
        throw ECodecGateError(Format("Cannot %s %s: %s", {doing, name, why}));
    return *module;
}

} // namespace

void DecodeToWav(const std::string& linuxSource, const std::string& linuxTarget,
                 const std::string& sourceName, const std::atomic<uint8_t>* cancel) {
    TCodecResult result;
    Module("decode", sourceName).DecodeToWav(linuxSource, linuxTarget, sourceName, cancel, result);
    Raise(result);
}

// Unlike the other calls this never raises when the module is missing: the reason it cannot load
// is returned as the problem text.
std::string DecodedAudioProblem(const std::string& linuxSource, int64_t minSamples) {
    std::string why;
    const TCodecModuleTable* module = CodecModule(why);
    if (!module)
        return why;
    std::string problem;
    // A file whose kind is MP3 is read as an MP3 without the module guessing its format.
    module->AudioProblem(linuxSource, minSamples, AudioKindOf(linuxSource) == TAudioKind::Mp3,
                         problem);
    return problem;
}

TDecodedLength DecodedLengthOf(const std::string& linuxSource, const std::string& sourceName,
                               const std::atomic<uint8_t>* cancel) {
    TCodecDecodedLength decoded;
    TCodecResult result;
    Module("decode", sourceName).DecodedLength(linuxSource, sourceName, cancel, decoded, result);
    Raise(result);
    // Copied field by field from the module's type into the manager's TDecodedLength; a field
    // added to one must be added here too.
    TDecodedLength length;
    length.Samples = decoded.Samples;
    length.SampleRate = decoded.SampleRate;
    length.FrameSamples = decoded.FrameSamples;
    return length;
}

void EncodeWavToM4a(const std::string& linuxSource, const std::string& linuxTarget,
                    const std::string& sourceName, const TCodecConvertOptions& options) {
    TM4aEncodeSettings settings;
    settings.Vbr = options.Mode == TCodecBitrateMode::Vbr;
    settings.BitrateKbps = options.BitrateKbps;
    // The list position becomes the encoder's quality value here, clamped to the list, so an
    // out-of-range index still gives a value.
    settings.VbrQuality = CodecGate::VbrQualityScale(options.VbrQualityIndex);
    settings.HighQuality = options.HighQuality;
    settings.Cancel = options.Cancel;
    TCodecResult result;
    Module("convert", sourceName)
        .EncodeWavToM4a(linuxSource, linuxTarget, sourceName, settings, result);
    Raise(result);
}
