/*
 * Answers FileExists for many names by caching, per folder part as written, the folder's resolved
 * Linux prefix and, only after a name misses, a set of its folded entry names. Exists splits off
 * the last name and sends names that end in "." or are empty to FileExists. Other names go through
 * FolderOf once per folder, then an lstat of the name as written, and only then a single List of
 * the folder. Nothing is ever refreshed, so later changes to a listed folder are not seen.
 */
#include "FileExistsCache.h"

#include "Files.h"
#include "RtFileUtils.h"

#include <dirent.h>
#include <sys/stat.h>

TFileExistsCache::TFolder& TFileExistsCache::FolderOf(const std::string& windowsFolder) {
    auto [it, added] = folders_.try_emplace(windowsFolder);
    TFolder& folder = it->second;
    // A folder seen before keeps whatever FolderOf gave it the first time, including an empty
    // Prefix.
    if (!added)
        return folder;
    std::string dir(1, '.');
    try {
        std::string resolved = windowsFolder.empty() ? std::string() : ResolvePath(windowsFolder);
        if (!resolved.empty())
            dir = std::move(resolved);
    } catch (const EInOutError&) {
        // Prefix stays empty, so Exists answers false for every name under this folder part.
        return folder;
    }
    folder.Prefix = dir;
    // "/" already ends in the delimiter; any other path gets one, so Prefix plus a name is a full
    // path.
    if (dir != "/")
        folder.Prefix += '/';
    return folder;
}

void TFileExistsCache::List(TFolder& folder) {
    folder.Listed = true;
    DIR* d = ::opendir(folder.Prefix.c_str());
    if (!d)
        return;
    folder.Found = true;
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..")
            folder.Names.insert(FoldName(name));
    }
    ::closedir(d);
}

bool TFileExistsCache::Exists(std::string_view fileName) {
    const size_t cut = fileName.find_last_of("\\/:");
    const std::string folderPart(cut == std::string_view::npos ? std::string_view()
                                                               : fileName.substr(0, cut + 1));
    const std::string_view shownName =
        cut == std::string_view::npos ? fileName : fileName.substr(cut + 1);
    // The names the search treats in its own way take the long road. "?" and "*" are
    // characters of the name here, as they are for FileExists.
    if (shownName.empty() || shownName == "." || shownName == ".." || shownName.back() == '.')
        return FileExists(fileName);
    TFolder& folder = FolderOf(folderPart);
    if (folder.Prefix.empty())
        return false;
    // The folder holds Linux names; a colon or backslash of the name travels escaped.
    const std::string name = UnescapeWindowsName(shownName);
    struct stat st;
    // lstat, so a dangling symbolic link still counts as present.
    if (::lstat((folder.Prefix + name).c_str(), &st) == 0)
        return true;
    if (!folder.Listed)
        List(folder);
    // Found is false when opendir failed, and then no folded name can match.
    return folder.Found && folder.Names.count(FoldName(name)) != 0;
}
