// Whether a track's file holds audio a player can play, asked before the file goes onto
// the card: a file without it would be listed on the phone as a track of no length.
#pragma once

#include <cstdint>
#include <string>

// A track must play at least this many samples (one AAC frame; less than one MP3 frame).
inline constexpr int64_t PlayableMinSamples = 1024;

// Why the file (Windows or Linux path) holds no playable audio: it is empty, it holds no
// audio frame or movie with samples, its audio does not decode, or it plays less than one
// frame. Empty when it plays. A file that cannot be opened gives the reason it cannot.
// An MP3 whose first frames plainly play is told from their headers; every other file is
// decoded as far as it takes, which loads the codec module. Runs on a worker: it reads only
// the file.
std::string NoPlayableAudioReason(const std::string& file);

// Why the file cannot be read (permission denied, a folder, a read error), or empty when
// its first byte can be read. A file that is not there gives the system's words for that.
std::string SourceReadProblem(const std::string& file);
