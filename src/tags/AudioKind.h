// The audio formats the program handles, and which of them a file is. A file's format is
// told by its name alone, the way the phone tells it; what the file really holds is for
// the readers of each format to find out.
#pragma once

#include "Classes.h"

#include <string>
#include <string_view>

enum class TAudioKind {
    Other, // not a music file the program handles
    Mp3,   // MPEG audio, read by the ID3 and MPEG readers
    M4a,   // AAC in an MP4 file, read by the M4A box reader
};

// The format of the file at path (or a bare name), by its extension without regard to
// case: ".mp3" or ".m4a".
TAudioKind AudioKindOf(std::string_view path);

// Whether the file at path is one of the formats the program handles.
inline bool IsAudioFile(std::string_view path) {
    return AudioKindOf(path) != TAudioKind::Other;
}

// The extension a file of the kind carries (".mp3", ".m4a"); empty for Other.
std::string AudioKindExtension(TAudioKind kind);

// Appends the path of every music file (of a kind above) below the folder, depth first.
void FindMusicFilesRecursive(std::string_view folder, TStrings& list);
