/*
 * Maps a file name's extension, in any case, to one of the audio kinds and back, and gathers the
 * music files below a folder with that same extension test.
 */
#include "AudioKind.h"

#include "Files.h"
#include "FolderSearch.h"
#include "SysUtils.h"

TAudioKind AudioKindOf(std::string_view path) {
    const std::string ext = LowerCase(ExtractFileExt(path));
    if (ext == ".mp3")
        return TAudioKind::Mp3;
    if (ext == ".m4a")
        return TAudioKind::M4a;
    return TAudioKind::Other;
}

std::string AudioKindExtension(TAudioKind kind) {
    switch (kind) {
    case TAudioKind::Mp3:
        return ".mp3";
    case TAudioKind::M4a:
        return ".m4a";
    case TAudioKind::Other:
        break;
    }
    // Other has no extension of its own, so it falls out of the switch to an empty string.
    return {};
}

void FindMusicFilesRecursive(std::string_view folder, TStrings& list) {
    FindFilesRecursive(folder, list, [](std::string_view name) { return IsAudioFile(name); });
}
