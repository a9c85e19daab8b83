// WAV to M4A (AAC-LC in an MP4 container) with the FFmpeg libraries, inside the codec module.
#pragma once

#include "FfmpegParts.h"

#include <string>

// Paths are Linux paths; names are for messages. Writes linuxTarget directly; the caller
// handles temporary names. Failures raise FfmpegParts::TFailure, a stop TStopped.
void EncodeWavToM4a(const std::string& linuxSource, const std::string& linuxTarget,
                    const std::string& sourceName, const TM4aEncodeSettings& options);
