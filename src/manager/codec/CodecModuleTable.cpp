// The codec module's one exported entry: its table of functions, each of which turns what
// the work raises into a result.
#include "FfmpegDecoding.h"
#include "FfmpegEncoding.h"

namespace {

using FfmpegParts::Guarded;

void DecodeToWavCall(const std::string& linuxSource, const std::string& linuxTarget,
                     const std::string& sourceName, const std::atomic<uint8_t>* cancel,
                     TCodecResult& result) {
    // Forwards the arguments unchanged to DecodeToWav and lets Guarded fill result with the
    // outcome.
    Guarded(result, [&] { DecodeToWav(linuxSource, linuxTarget, sourceName, cancel); });
}

void AudioProblemCall(const std::string& linuxSource, int64_t minSamples, bool asMp3,
                      std::string& problem) {
    TCodecResult result;
    Guarded(result, [&] { problem = DecodedAudioProblem(linuxSource, minSamples, asMp3); });
    // If Guarded reports any outcome but Done, its message takes the place of the problem text, so
    // the caller always reads one string. On Done, the text DecodedAudioProblem returned stands,
    // and empty means playable.
    if (result.Outcome != TCodecOutcome::Done)
        problem = result.Message;
}

void DecodedLengthCall(const std::string& linuxSource, const std::string& sourceName,
                       const std::atomic<uint8_t>* cancel, TCodecDecodedLength& length,
                       TCodecResult& result) {
    Guarded(result, [&] { length = DecodedLengthOf(linuxSource, sourceName, cancel); });
}

void EncodeWavToM4aCall(const std::string& linuxSource, const std::string& linuxTarget,
                        const std::string& sourceName, const TM4aEncodeSettings& settings,
                        TCodecResult& result) {
    Guarded(result, [&] { EncodeWavToM4a(linuxSource, linuxTarget, sourceName, settings); });
}

// The initializer follows TCodecModuleTable's member order, with the version before the four
// functions.
const TCodecModuleTable Table = {CodecModuleVersion, DecodeToWavCall, AudioProblemCall,
                                 DecodedLengthCall, EncodeWavToM4aCall};

} // namespace

// Exported unmangled and with default visibility, so the module can be searched for it by name.
// The table has static storage, so the pointer stays valid while the module is loaded.
extern "C" __attribute__((visibility("default"))) const TCodecModuleTable* BvCodecModuleTable() {
    return &Table;
}
