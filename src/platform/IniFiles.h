// INI files with the profile functions' rules: section and key names compare
// without regard to case, values are trimmed and lose one pair of enclosing
// quotes on reading, and a write changes its one line and keeps every other
// line as it was. Lines end in CR LF; each write replaces the file atomically.
// The file is read once and indexed by section and key; it is read again only when it
// changed on the disk since, so a read costs a lookup, not a walk through the file.
#pragma once

#include "Classes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

BV_DECLARE_EXCEPTION(EIniFileException, Exception);

class TIniFile : public TObject {
public:
    // The file's Windows-form name; it need not exist yet.
    // Far above any settings file: a larger one, or one that is no regular file (a named
    // pipe, a device), is not read, and every key gives its default.
    static constexpr int64_t MaxFileBytes = 8 * 1024 * 1024;

    explicit TIniFile(std::string fileName);
    ~TIniFile() override;
    const std::string& FileName() const { return fileName_; }

    // Why the file was not read at the last read (it is no regular file, or too large); empty
    // when it was read or is missing. Such a file is never written over: a write raises.
    std::string Refusal() const;

    std::string ReadString(std::string_view section, std::string_view ident,
                           std::string_view fallback) const;
    // A decimal or "0x"/"$" hexadecimal value; anything else gives the default.
    int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t fallback) const;
    // An integer other than 0 is true; stored as "1" or "0".
    bool ReadBool(std::string_view section, std::string_view ident, bool fallback) const;

    // Raise EIniFileException "Unable to write to %s" when the file cannot be written.
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
    void WriteBool(std::string_view section, std::string_view ident, bool value);

    // The keys of a section in file order (Strings is cleared first).
    void ReadSection(std::string_view section, TStrings& strings) const;
    // The names of every section in file order.
    void ReadSections(TStrings& strings) const;
    // "key=value" lines of a section, values as ReadString gives them.
    void ReadSectionValues(std::string_view section, TStrings& strings) const;
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view ident);
    // A section exists when it holds at least one key, as the framework decides.
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view ident) const;
    // Every write already reaches the file; kept for callers that flush.
    void UpdateFile() {}

private:
    struct TParsed;
    // The file's lines and index, read again when the file changed on the disk.
    TParsed& Load() const;
    void Save(TParsed& parsed, std::vector<std::string> lines);
    std::string fileName_;
    mutable std::unique_ptr<TParsed> parsed_;
};
