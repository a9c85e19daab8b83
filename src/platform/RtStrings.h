// String routines of the runtime on the program's byte strings (UTF-8 text).
// Positions are 1-based. Case-insensitive search and replace compare whole
// characters by Unicode case; the single-byte case tables fold ASCII only,
// since a byte above 0x7F is part of a UTF-8 sequence here.
#pragma once

#include "Classes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

enum TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = std::set<TReplaceFlag>;

// Replaces Search by Replace in S; matches never overlap and replaced text is
// not searched again. An empty Search turns an empty S into Replace and raises
// ERtError "Search string cannot be blank" for any other S.
void StrReplace(std::string& s, std::string_view search, std::string_view replace,
                const TReplaceFlags& flags);
std::string StrReplaceChar(std::string_view s, char source, char replace);
std::string StrTrimCharLeft(std::string_view s, char c);
std::string StrTrimCharRight(std::string_view s, char c);
int StrCharCount(std::string_view s, char c);
// Position of the first case-insensitive occurrence at or after index; 0 when none.
int StrFind(std::string_view subStr, std::string_view s, int index = 1);
std::string StrAfter(std::string_view subStr, std::string_view s);
std::string StrBefore(std::string_view subStr, std::string_view s);
std::string StrLeft(std::string_view s, int count);
std::string StrRestOf(std::string_view s, int n);
std::string StrChopRight(std::string_view s, int n);
int PCharLength(const char* p);
void StrCutAtZero(std::string& s);
bool CharIsUpperCase(char c);
bool CharIsLowerCase(char c);
char CharToUpper(char c);

// The zero-separated block: every entry and a zero byte, then one more zero.
// Raises ERtError for an empty entry. Release it with ReleaseMultiSz.
char* StringsToMultiSz(char*& dest, const TStrings& source);
void AllocMultiSz(char*& dest, int len);
void ReleaseMultiSz(char*& dest);

void StrToStrings(std::string s, std::string_view sep, TStrings& list, bool allowEmpty = true);
std::string StringsToStr(const TStrings& list, std::string_view sep, bool allowEmpty = true);

// The whole file as bytes / a new file holding exactly these bytes. Raise the
// file stream's EFOpenError, EFCreateError, EReadError or EWriteError.
std::string FileToString(std::string_view fileName);
void StringToFile(std::string_view fileName, std::string_view contents);

// A file the program keeps beside itself that turned out to be something it must not read:
// not a regular file (a named pipe, a device, a folder), or larger than any it writes.
BV_DECLARE_EXCEPTION(EFileRefused, EFOpenError);

// The whole regular file, when it holds at most maxBytes. Anything else raises EFileRefused
// naming the file and why, without waiting: a named pipe is never waited on, and no byte of
// a file above the bound is read. A file that cannot be opened raises EFOpenError, and a
// read error EReadError, as FileToString does.
std::string RegularFileToString(std::string_view fileName, int64_t maxBytes);
// What tells one state of a file from another without reading it: which file it is, its size
// and when it last changed. A file replaced by a rename, or written again, stamps otherwise.
struct TRegularFileStamp {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = -1;
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;
    bool operator==(const TRegularFileStamp&) const = default;
};
// The stamp of the regular file; nothing when it is missing or no regular file.
std::optional<TRegularFileStamp> RegularFileStamp(std::string_view fileName);
// Reads the regular file as RegularFileToString does (the same refusals and errors), a piece
// at a time, each handed to `piece`; returns the file's stamp when it was opened.
TRegularFileStamp ReadRegularFileInPieces(std::string_view fileName, int64_t maxBytes,
                                          const std::function<void(std::string_view)>& piece);
// Why RegularFileToString would refuse the file, without reading it; empty when it would
// not (a file that is missing or cannot be opened is no refusal).
std::string FileRefusal(std::string_view fileName, int64_t maxBytes);
// The refusal of a file of `size` bytes where at most maxBytes are read.
EFileRefused TooLargeFile(const std::string& name, int64_t size, int64_t maxBytes);
// "8 GB", "3.5 MB", "700 KB", "12 bytes": a size as the messages name it.
std::string ByteSizeText(int64_t bytes);
