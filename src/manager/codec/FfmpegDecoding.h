// Decoding with the FFmpeg libraries, inside the codec module. Paths are Linux paths; names
// are for messages. Failures raise FfmpegParts::TFailure, a stop FfmpegParts::TStopped.
#pragma once

#include "FfmpegParts.h"

#include <atomic>
#include <cstdint>
#include <string>

// Writes linuxTarget directly (the caller handles temporary names), keeping the sample rate
// and at most two channels.
void DecodeToWav(const std::string& linuxSource, const std::string& linuxTarget,
                 const std::string& sourceName, const std::atomic<uint8_t>* cancel);

// Why the file plays nothing, or empty when it plays at least minSamples samples once
// decoded (after the gaps its encoder asked players to skip). Raises nothing.
std::string DecodedAudioProblem(const std::string& linuxSource, int64_t minSamples, bool asMp3);

// Decodes the file to its end and counts its samples.
TCodecDecodedLength DecodedLengthOf(const std::string& linuxSource, const std::string& sourceName,
                                    const std::atomic<uint8_t>* cancel);
