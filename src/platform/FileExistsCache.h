// FileExists for many files of the same folders in a row: each folder is
// listed once instead of once per missing file, with the same answers. A folder
// is listed only when a name is not found as it is written: a card of a hundred
// thousand files that are all there is never held in memory as a list of names.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

class TFileExistsCache {
public:
    // What FileExists(fileName) answers, a folder's names as they were when it was listed.
    bool Exists(std::string_view fileName);

private:
    struct TFolder {
        bool Listed = false;                      // a listing was tried
        bool Found = false;                       // the folder could be resolved and listed
        std::string Prefix;                       // its Linux path with a trailing "/"
        std::unordered_set<std::u32string> Names; // folded names of its entries
    };
    TFolder& FolderOf(const std::string& windowsFolder);
    static void List(TFolder& folder);

    std::map<std::string, TFolder> folders_;
};
