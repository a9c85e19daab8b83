// The program's work with the FFmpeg libraries lives in a module of its own, loaded the first
// time a track needs it: those libraries and the many they pull in cost a process tens of
// milliseconds to load, which a run that only copies MP3 files never needs. This is what the
// module and the manager share; no exception crosses between them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Raised by a change of the functions below, so a module of another build is refused.
inline constexpr int CodecModuleVersion = 1;
// The one symbol the module exports: a function that gives its table.
inline constexpr const char* CodecModuleEntry = "BvCodecModuleTable";
// The module's file, beside the program; BRISVANE_CODEC_MODULE names another.
inline constexpr const char* CodecModuleFileName = "brisvane-codec.so";

enum class TCodecOutcome { Done, Failed, Stopped };

struct TCodecResult {
    TCodecOutcome Outcome = TCodecOutcome::Done;
    // The whole message of a failure or a stop, naming the file.
    std::string Message;
};

struct TM4aEncodeSettings {
    bool Vbr = false;
    int BitrateKbps = 128;
    double VbrQuality = 0.9; // the native encoder's quality value
    bool HighQuality = false;
    const std::atomic<uint8_t>* Cancel = nullptr;
};

struct TCodecDecodedLength {
    int64_t Samples = 0;
    int SampleRate = 0;
    int FrameSamples = 0;
};

// Paths are Linux paths; names are for messages.
struct TCodecModuleTable {
    int Version;
    void (*DecodeToWav)(const std::string& linuxSource, const std::string& linuxTarget,
                        const std::string& sourceName, const std::atomic<uint8_t>* cancel,
                        TCodecResult& result);
    // Why the file plays nothing (empty when it plays minSamples); asMp3 reads it as an MP3
    // without guessing its format.
    void (*AudioProblem)(const std::string& linuxSource, int64_t minSamples, bool asMp3,
                         std::string& problem);
    void (*DecodedLength)(const std::string& linuxSource, const std::string& sourceName,
                          const std::atomic<uint8_t>* cancel, TCodecDecodedLength& length,
                          TCodecResult& result);
    void (*EncodeWavToM4a)(const std::string& linuxSource, const std::string& linuxTarget,
                           const std::string& sourceName, const TM4aEncodeSettings& settings,
                           TCodecResult& result);
};

using TCodecModuleEntryFunction = const TCodecModuleTable* (*)();

// The manager's side. The module's table, loaded on the first call (once for the process);
// null when the module cannot be loaded, with why it cannot in the words
// "the FFmpeg libraries cannot be loaded (...)".
const TCodecModuleTable* CodecModule(std::string& why);
// Whether the module is loaded in this process now (nothing is loaded to tell).
bool CodecModuleLoaded();
