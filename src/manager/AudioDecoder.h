// Any audio file the FFmpeg libraries read (an M4A's AAC above all) to a 16-bit PCM WAV
// file, which the encoders take as their source.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Paths are Linux paths; the name is for messages. Writes linuxTarget directly; the
// caller handles temporary names. Keeps the sample rate and at most two channels.
// Failures raise ECodecGateError, a stop raises EAbort.
void DecodeToWav(const std::string& linuxSource, const std::string& linuxTarget,
                 const std::string& sourceName, const std::atomic<uint8_t>* cancel);

// Why the file at linuxSource plays nothing, or empty when it plays at least minSamples
// samples once decoded (after the gaps its encoder asked players to skip). Only as much
// of the file is decoded as it takes to find them; a frame that does not decode is
// passed over as a player would.
std::string DecodedAudioProblem(const std::string& linuxSource, int64_t minSamples);

// What a whole file plays once decoded, counted as a player plays it (the gaps its encoder
// asked players to skip are skipped).
struct TDecodedLength {
    int64_t Samples = 0; // per channel
    int SampleRate = 0;
    int FrameSamples = 0; // the longest frame's samples: the decoder's step
    int64_t Milliseconds() const { return SampleRate > 0 ? Samples * 1000 / SampleRate : 0; }
    // Milliseconds of one frame, 0 when nothing was decoded.
    int64_t FrameMilliseconds() const {
        return SampleRate > 0 ? int64_t(FrameSamples) * 1000 / SampleRate : 0;
    }
};

// Decodes the file at linuxSource to its end and counts its samples; a frame that does not
// decode is passed over as a player would. Raises ECodecGateError when the file cannot be
// opened as audio, EAbort when cancel is set.
TDecodedLength DecodedLengthOf(const std::string& linuxSource, const std::string& sourceName,
                               const std::atomic<uint8_t>* cancel = nullptr);
