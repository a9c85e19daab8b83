/*
 * String helpers for words, command-line parameters and file names. WordPosition finds where the
 * nth word starts and ExtractWord cuts it out. GetParamStr is the tokenizer that ParamCountOf,
 * ParamAt and SplitCommandLine call in a loop; each call hands back the position after its token,
 * and an empty token means no more. FileNameFromText uses ResolvePath and stat to accept text that
 * names an existing entry, and otherwise falls back to the first parameter.
 */
#include "BvCoreUtils.h"

#include "Files.h"
#include "SysUtils.h"

#include <sys/stat.h>

namespace {

bool IsDelim(char c, std::string_view delims) {
    return delims.find(c) != std::string_view::npos;
}

} // namespace

// Returns the 1-based start of word n, or 0 when n is not positive or there are fewer words; e.g.
// n=2 in "  ab,cd" with delimiters " ," gives 6.
int WordPosition(int n, std::string_view s, std::string_view wordDelims) {
    int count = 0;
    size_t i = 0;
    while (i < s.size() && count != n) {
        while (i < s.size() && IsDelim(s[i], wordDelims))
            ++i;
        if (i < s.size())
            ++count;
        if (count != n) {
            while (i < s.size() && !IsDelim(s[i], wordDelims))
                ++i;
        } else {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

std::string ExtractWord(int n, std::string_view s, std::string_view wordDelims) {
    int start = WordPosition(n, s, wordDelims);
    if (start == 0)
        return std::string();
    // Back to 0-based; for the example above i=5, and the scan stops at the end, giving "cd".
    size_t i = static_cast<size_t>(start) - 1, end = i;
    while (end < s.size() && !IsDelim(s[end], wordDelims))
        ++end;
    return std::string(s.substr(i, end - i));
}

bool HasAnyChar(std::string_view s, std::string_view chars) {
    return s.find_first_of(chars) != std::string_view::npos;
}

bool ValidFileName(std::string_view fileName) {
    // Backslash and ":" are allowed here because they separate the folder from the name.
    if (fileName.empty() || HasAnyChar(fileName, "/<>\"?*|"))
        return false;
    // The name part follows the folder, which ends at the last backslash or ":".
    auto sep = fileName.find_last_of("\\:");
    std::string_view name = sep == std::string_view::npos ? fileName : fileName.substr(sep + 1);
    return name.find('\\') == std::string_view::npos;
}

// Skips bytes 1..32 and empty "" pairs, then gathers up to the next whitespace, dropping quotes
// but keeping spaces inside them; e.g. `  "a b"c d` gives `a bc`. A NUL byte reads like the end of
// the text.
size_t GetParamStr(std::string_view text, size_t pos, std::string& param) {
    auto at = [&](size_t i) -> unsigned char {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    };
    param.clear();
    for (;;) {
        while (at(pos) >= 1 && at(pos) <= 32)
            ++pos;
        // An empty quoted argument would come back empty, which callers read as the end, so it is
        // skipped.
        if (at(pos) == '"' && at(pos + 1) == '"')
            pos += 2;
        else
            break;
    }
    while (at(pos) > 32) {
        if (at(pos) == '"') {
            ++pos;
            while (at(pos) != 0 && at(pos) != '"')
                param += text[pos++];
            // An unclosed quote takes the rest of the text.
            if (at(pos) != 0)
                ++pos;
        } else {
            param += text[pos++];
        }
    }
    return pos;
}

int ParamCountOf(std::string_view text) {
    int count = 0;
    size_t pos = 0;
    std::string param;
    for (;;) {
        pos = GetParamStr(text, pos, param);
        if (param.empty())
            return count;
        ++count;
    }
}

// The index is 0-based; past the last parameter the result is empty.
std::string ParamAt(std::string_view text, int index) {
    size_t pos = 0;
    std::string param;
    for (int i = 0;; ++i) {
        pos = GetParamStr(text, pos, param);
        if (param.empty() || i == index)
            return param;
    }
}

// E.g. `prog  "a b"  c` gives exeName "prog" and params `"a b" c`.
void SplitCommandLine(std::string_view cmdLine, std::string& exeName, std::string& params) {
    exeName.clear();
    params.clear();
    size_t pos = GetParamStr(cmdLine, 0, exeName);
    std::string param;
    for (;;) {
        pos = GetParamStr(cmdLine, pos, param);
        if (param.empty())
            return;
        if (!params.empty())
            params += ' ';
        if (param.find(' ') != std::string::npos)
            params += '"' + param + '"';
        else
            params += param;
    }
}

// Text with "*?\"<>|" skips the lookup; e.g. `"my file" -x` yields "my file" through ParamAt.
std::string FileNameFromText(std::string_view text) {
    // A mask names no file here, whatever it would match.
    if (!text.empty() && !HasAnyChar(text, "*?\"<>|")) {
        try {
            const std::string local = ResolvePath(text);
            struct stat st;
            if (!local.empty() && ::stat(local.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode))
                    return std::string(text);
                // Trailing separators are dropped: "C:\Data\\" becomes "C:\Data", while "C:\" and
                // "/" stay as they are.
                std::string folder(text);
                // A drive's root and "/" keep their one separator.
                while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') &&
                       !(folder.size() == 3 && folder[1] == ':'))
                    folder.pop_back();
                return folder;
            }
        } catch (const Exception&) {
            // A drive that is not there or a path that leaves its drive names nothing.
        }
    }
    return ParamAt(text, 0);
}

std::string GetLongFileName(std::string_view name) {
    TSearchRec rec;
    // Empty when FindFile reports no match.
    if (FindFile(name, faAnyFile, rec) != 0)
        return std::string();
    std::string found = rec.Name;
    FindClose(rec);
    return found;
}

std::string GetShortFileName(std::string_view name) {
    return GetLongFileName(name);
}
