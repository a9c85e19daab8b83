// Searches of the file system by name: a folder's files of one extension, and every music
// file below a folder.
#pragma once

#include "Classes.h"

#include <functional>
#include <string_view>

// Clears the list and adds the names of the folder's entries with that
// extension; true when any matched.
bool FindFilesByExt(std::string_view folder, std::string_view ext, TStrings& list);
// Appends the path of every file below the folder whose name is wanted, depth first. The
// music files among them are told by the tag layer (FindMusicFilesRecursive, AudioKind.h).
void FindFilesRecursive(std::string_view folder, TStrings& list,
                        const std::function<bool(std::string_view name)>& wanted);
