/*
 * Reads an INI file into a list of lines and answers reads from an index of section and key names
 * that is built lazily and folded to lower case. Load stats the file on every call and parses it
 * again only when its stamp has changed. Section and Key hand out line numbers into that parse, so
 * a caller must not keep a span or a reference across another Load. Each write copies the lines,
 * edits the copy, and passes it to Save. Save replaces the whole file and then adopts the copy as
 * the new parse, marked for indexing again.
 */
#include "IniFiles.h"
#include "Files.h"
#include "RtFileUtils.h"
#include "RtStrings.h"

#include <optional>
#include <sys/stat.h>
#include <unordered_map>

namespace {

// "[name]" gives name; other lines give nothing.
std::optional<std::string> SectionOf(const std::string& line) {
    // Most lines are keys: they are told apart without a copy.
    size_t first = 0;
    while (first < line.size() && static_cast<unsigned char>(line[first]) <= ' ')
        ++first;
    if (first == line.size() || line[first] != '[')
        return std::nullopt;
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[')
        return std::nullopt;
    // The name ends at the first ']', so "[a]b]" gives "a", and "[]" gives an empty name rather
    // than nothing.
    size_t close = t.find(']');
    if (close == std::string::npos)
        return std::nullopt;
    return Trim(std::string_view(t).substr(1, close - 1));
}

// "key=value" gives the trimmed key; comments and lines without "=" give nothing.
std::optional<std::string> KeyOf(const std::string& line) {
    std::string t = TrimLeft(line);
    // Only ';' starts a comment here, so a line such as "#x=1" is read as the key "#x".
    if (t.empty() || t[0] == ';' || t[0] == '[')
        return std::nullopt;
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    std::string key = Trim(std::string_view(t).substr(0, eq));
    if (key.empty())
        return std::nullopt;
    return key;
}

std::string ValueOf(const std::string& line) {
    // This is called only on lines that KeyOf accepted, so an '=' is present. The value is
    // everything after the first one, so "a=b=c" gives "b=c". A lone quote, or quotes that do not
    // match, stay as they are.
    std::string v = Trim(std::string_view(line).substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// Names compare without regard to case: the index keeps each in one folded form.
std::string NameKey(std::string_view name) {
    return AnsiLowerCase(Trim(name));
}

// What tells one state of the file from another: a replaced or rewritten file differs.
struct TFileStamp {
    // Two missing files stamp equal, because every field keeps its default, so a file that stays
    // missing keeps its cached empty parse.
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const std::string& fileName) {
    TFileStamp stamp;
    std::string path;
    try {
        path = ResolvePath(fileName);
    } catch (const Exception&) {
        return stamp;
    }
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = st.st_size;
    // For example, 2 s and 5 ns give 2000000005.
    stamp.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ChangedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

} // namespace

// One section: its header line, the line after its last, and its keys once asked for.
struct TIniSpan {
    size_t Header = 0;
    size_t End = 0;
    bool KeysIndexed = false;
    std::unordered_map<std::string, size_t> Keys; // folded key -> its first line
};

// Lines hold the text with no line endings and no mark. Sections, and each span's Keys, store
// indexes into Lines, which are valid only until Lines change.
struct TIniFile::TParsed {
    TFileStamp Stamp;
    std::string Refusal;
    std::string Bom; // a UTF-8 mark at the start is kept on writing
    std::vector<std::string> Lines;
    bool Indexed = false;
    std::unordered_map<std::string, TIniSpan> Sections; // folded name -> its first section

    void Index() {
        if (Indexed)
            return;
        Sections.clear();
        // Lines above the first header belong to no section and are never read as keys.
        TIniSpan* open = nullptr;
        for (size_t i = 0; i < Lines.size(); ++i) {
            auto name = SectionOf(Lines[i]);
            if (!name)
                continue;
            if (open)
                open->End = i;
            auto [at, added] = Sections.try_emplace(NameKey(*name));
            // A later section of the same name is not read, as the profile functions do not.
            open = added ? &at->second : nullptr;
            if (open)
                open->Header = i;
        }
        if (open)
            open->End = Lines.size();
        Indexed = true;
    }

    TIniSpan* Section(std::string_view section) {
        Index();
        auto it = Sections.find(NameKey(section));
        return it == Sections.end() ? nullptr : &it->second;
    }

    std::optional<size_t> Key(TIniSpan& span, std::string_view ident) {
        // Keys are indexed per section on its first lookup. try_emplace keeps the first line of a
        // repeated key.
        if (!span.KeysIndexed) {
            for (size_t i = span.Header + 1; i < span.End; ++i)
                if (auto k = KeyOf(Lines[i]))
                    span.Keys.try_emplace(AnsiLowerCase(*k), i);
            span.KeysIndexed = true;
        }
        auto it = span.Keys.find(NameKey(ident));
        if (it == span.Keys.end())
            return std::nullopt;
        return it->second;
    }
};

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

TIniFile::TParsed& TIniFile::Load() const {
    const TFileStamp stamp = StampOf(fileName_);
    // Because the stamp is compared on every call, a change on disk made by another process or
    // another TIniFile is seen at the next read.
    if (parsed_ && parsed_->Stamp == stamp)
        return *parsed_;
    auto parsed = std::make_unique<TParsed>();
    parsed->Stamp = stamp;
    std::string text;
    try {
        // A missing file leaves the text empty and Refusal empty, so the first write creates the
        // file.
        if (stamp.Exists)
            text = RegularFileToString(fileName_, MaxFileBytes);
    } catch (const EFileRefused& e) {
        parsed->Refusal = e.Message();
    } catch (const Exception&) {
        // An unreadable file reads as an empty one: every key gives its default.
    }
    size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    parsed->Bom = start ? text.substr(0, 3) : std::string();
    size_t i = start;
    std::vector<std::string>& lines = parsed->Lines;
    while (i < text.size()) {
        size_t j = text.find_first_of("\r\n", i);
        if (j == std::string::npos) {
            lines.push_back(text.substr(i));
            break;
        }
        lines.push_back(text.substr(i, j - i));
        // "\r\n" counts as one break, and a lone '\r' or '\n' counts as one each. So "a\r\nb\nc"
        // gives a, b, c, and "a\n" gives only "a", with no empty last line.
        i = j + (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n' ? 2 : 1);
    }
    parsed_ = std::move(parsed);
    return *parsed_;
}

std::string TIniFile::Refusal() const {
    return Load().Refusal;
}

void TIniFile::Save(TParsed& parsed, std::vector<std::string> lines) {
    // What was refused is kept as it is: replacing it would lose whatever it holds.
    if (!parsed.Refusal.empty())
        throw EIniFileException(Format("Unable to write to %s: %s", {fileName_, parsed.Refusal}));
    // Every line is written with CR LF, the last one included, so lone CR or LF breaks become CR
    // LF.
    std::string text = parsed.Bom;
    size_t size = text.size();
    for (const auto& l : lines)
        size += l.size() + 2;
    text.reserve(size);
    for (const auto& l : lines)
        text.append(l).append("\r\n");
    try {
        AtomicReplaceFile(fileName_, text);
    } catch (const Exception&) {
        // The file may or may not have changed: the next read finds out.
        parsed_.reset();
        throw EIniFileException(Format("Unable to write to %s", {fileName_}));
    }
    // Stamping after the write keeps the next Load from reading back this object's own write.
    // Clearing Indexed is needed because inserted or erased lines shift every stored index.
    parsed.Lines = std::move(lines);
    parsed.Indexed = false;
    parsed.Stamp = StampOf(fileName_);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view fallback) const {
    TParsed& p = Load();
    if (TIniSpan* span = p.Section(section))
        if (auto k = p.Key(*span, ident))
            return ValueOf(p.Lines[*k]);
    return std::string(fallback);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view ident,
                              int32_t fallback) const {
    std::string s = ReadString(section, ident, "");
    // "0x1F" becomes "$1F". A bare "0x" is too short to be rewritten and gives the default.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s.replace(0, 2, "$");
    return StrToIntDef(s, fallback);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool fallback) const {
    // A word such as "true" is no integer, so it gives the fallback.
    return ReadInteger(section, ident, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
    TParsed& p = Load();
    std::vector<std::string> lines = p.Lines;
    // The value is written without quotes or trimming, so " v " reads back as "v".
    std::string line = Trim(ident) + "=" + std::string(value);
    TIniSpan* span = p.Section(section);
    // A missing section is appended at the end of the file, its header followed by the one line.
    if (!span) {
        std::string header = "[";
        header.append(Trim(section)).append("]");
        lines.push_back(std::move(header));
        lines.push_back(line);
    } else if (auto k = p.Key(*span, ident)) {
        // Only the first line of a repeated key is replaced.
        lines[*k] = line;
    } else {
        // After the section's last non-blank line, so blank separators stay below it.
        size_t at = span->End;
        // With the header at 0, then "a=1" at 1 and "" at 2, End is 3 and at drops to 2. The new
        // line goes in before the blank one. An empty section gets the line right after its
        // header.
        while (at > span->Header + 1 && Trim(lines[at - 1]).empty())
            --at;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
    }
    Save(p, std::move(lines));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
    WriteString(section, ident, IntToStr(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::ReadSection(std::string_view section, TStrings& strings) const {
    strings.BeginUpdate();
    strings.Clear();
    TParsed& p = Load();
    if (const TIniSpan* span = p.Section(section))
        for (size_t i = span->Header + 1; i < span->End; ++i)
            if (auto k = KeyOf(p.Lines[i]))
                strings.Add(*k);
    strings.EndUpdate();
}

void TIniFile::ReadSections(TStrings& strings) const {
    strings.BeginUpdate();
    strings.Clear();
    for (const auto& l : Load().Lines)
        if (auto s = SectionOf(l))
            strings.Add(*s);
    strings.EndUpdate();
}

void TIniFile::ReadSectionValues(std::string_view section, TStrings& strings) const {
    strings.BeginUpdate();
    strings.Clear();
    TParsed& p = Load();
    if (const TIniSpan* span = p.Section(section))
        for (size_t i = span->Header + 1; i < span->End; ++i)
            if (auto k = KeyOf(p.Lines[i]))
                strings.Add(*k + "=" + ValueOf(p.Lines[i]));
    strings.EndUpdate();
}

void TIniFile::EraseSection(std::string_view section) {
    TParsed& p = Load();
    const TIniSpan* span = p.Section(section);
    if (!span)
        return;
    std::vector<std::string> lines = p.Lines;
    // This removes the first section of that name from its header up to the next header, blank
    // lines included. A later section of the same name becomes readable once the lines are indexed
    // again.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->Header),
                lines.begin() + static_cast<std::ptrdiff_t>(span->End));
    Save(p, std::move(lines));
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
    TParsed& p = Load();
    TIniSpan* span = p.Section(section);
    if (!span)
        return;
    if (auto k = p.Key(*span, ident)) {
        std::vector<std::string> lines = p.Lines;
        // A later line with the same key becomes the one that is read.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*k));
        Save(p, std::move(lines));
    }
}

bool TIniFile::SectionExists(std::string_view section) const {
    // A section that holds only comments or blank lines counts as missing.
    TStringList keys;
    ReadSection(section, keys);
    return keys.Count() > 0;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
    TStringList keys;
    ReadSection(section, keys);
    // KeyOf gives keys already trimmed, so ident is trimmed before it is looked up.
    return keys.IndexOf(Trim(ident)) > -1;
}
