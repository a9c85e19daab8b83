// Searches of the file system by name: a folder's files of one extension, and every music
// file below a folder.
#pragma once

#include "Classes.h"

#include <string_view>

// Clears the list and adds the names of the folder's entries with that
// extension; true when any matched.
bool FindFilesByExt(std::string_view folder, std::string_view ext, TStrings& list);
// Appends the path of every .mp3 and .m4a file below the folder, depth first.
void FindMusicFilesRecursive(std::string_view folder, TStrings& list);
