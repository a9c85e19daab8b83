/*
 * Rewrites a user-facing text so that drive-C paths appear under the Linux directory ToLinuxPath
 * gives for the drive's root, with their backslashes turned into slashes, then passes the whole
 * result through ShownName.
 */
#include "ShownPaths.h"

#include "Drives.h"
#include "SysUtils.h"

std::string ComputerPathsShown(std::string_view text) {
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto pathStart = [&](size_t i) {
        // A drive letter right after a letter or digit is part of a word, so "XC:\" starts no
        // path.
        return i + 2 < text.size() && isLetter(text[i]) && text[i + 1] == ':' &&
               (text[i + 2] == '\\' || text[i + 2] == '/') &&
               (i == 0 || !(isLetter(text[i - 1]) || (text[i - 1] >= '0' && text[i - 1] <= '9')));
    };
    std::string root;
    try {
        root = ToLinuxPath("C:\\");
    } catch (const Exception&) {
        return ShownName(text);
    }
    if (root.empty() || root.back() != '/')
        root += '/';
    std::string out;
    out.reserve(text.size());
    bool inComputerPath = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (pathStart(i)) {
            inComputerPath = c == 'C' || c == 'c';
            if (inComputerPath) {
                out += root;
                // Skips the colon and separator too, since root already ends with a slash.
                i += 2;
                continue;
            }
        }
        if (c == '\r' || c == '\n')
            inComputerPath = false;
        out += inComputerPath && c == '\\' ? '/' : c;
    }
    // A name's own colon or backslash travels escaped in a path; the user reads it as it is.
    return ShownName(out);
}
