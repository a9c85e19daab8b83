// Start-up, reset and shutdown of the track manager, the library files, and the
// small view-state helpers every concern shares.
#include "TrackManager.h"
#include "TrackManagerRuns.h"

#include "Dispatcher.h"
#include "Drives.h"
#include "Files.h"
#include "LibraryFiles.h"
#include "RtFileUtils.h"
#include "RtStrings.h"
#include "SafeFiles.h"
#include "TrackModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <unordered_map>

namespace {

// Removes the temporaries of the settings and library files, and the encoder folders,
// that a process which no longer runs left behind: a living writer keeps its temporary
// locked, so another instance's save or update is never disturbed.
void RemoveLeftoversOfEndedRuns(const std::string& dataFolder) {
    try {
        RemoveUnlockedLeftovers(ToLinuxPath(dataFolder), [](const std::string& name) {
            if (IsReplacementName(name, "brisvane.ini") ||
                IsReplacementName(name, MediaDBManifestName))
                return true;
            for (int i = 0; i < 8; ++i)
                if (IsReplacementName(name, "MediaDB.db" + IntToStr(i)) ||
                    IsReplacementName(name, "MediaDB.db" + IntToStr(i) + ".bak"))
                    return true;
            return false;
        });
    } catch (const Exception&) {
        // Clearing up is a courtesy; a folder that cannot be read keeps what it has.
    }
}

} // namespace

// ---- View state --------------------------------------------------------------

namespace {

// What a line is across a rebuild: its track in the track view, else its text; a
// repeated key counts its occurrences, so the second of two equal lines stays second.
// Each line's serial to a line index, in one block: a rebuild of a long view makes no node
// per line. Serials are never 0, which marks a free slot.
class TSerialIndex {
public:
    explicit TSerialIndex(size_t lines) {
        size_t room = 16;
        while (room < 2 * lines)
            room *= 2;
        slots_.assign(room, {0, -1});
        mask_ = room - 1;
    }
    // The line of the serial, and whether it was added now with `line`.
    std::pair<int*, bool> TryEmplace(uint64_t serial, int line) {
        auto& slot = slots_[Find(serial)];
        if (slot.first == serial)
            return {&slot.second, false};
        slot = {serial, line};
        return {&slot.second, true};
    }
    // The line of the serial; null when the serial has none.
    int* Line(uint64_t serial) {
        auto& slot = slots_[Find(serial)];
        return slot.first == serial ? &slot.second : nullptr;
    }

private:
    size_t Find(uint64_t serial) const {
        size_t i = static_cast<size_t>((serial * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
        while (slots_[i].first != 0 && slots_[i].first != serial)
            i = (i + 1) & mask_;
        return i;
    }
    std::vector<std::pair<uint64_t, int>> slots_;
    size_t mask_ = 0;
};

std::string ViewLineKey(const TViewLineRef& line) {
    std::string key(1, line.Serial != 0 ? 's' : 't');
    if (line.Serial != 0)
        key.append(std::to_string(line.Serial));
    else
        key.append(line.Text);
    return key;
}

} // namespace

void TViewLines::Add(std::string_view text, int entry, int row, uint64_t serial) {
    const size_t line = size();
    if (!placed_ && (entry != static_cast<int>(line) || row != static_cast<int>(line))) {
        places_.reserve(line + 1);
        for (size_t i = 0; i < line; ++i)
            places_.emplace_back(static_cast<int>(i), static_cast<int>(i));
        placed_ = true;
    }
    if (!serialed_ && serial != 0) {
        serials_.resize(line, 0);
        serialed_ = true;
    }
    texts_.Add(source_ ? std::string_view() : text);
    if (placed_)
        places_.emplace_back(entry, row);
    if (serialed_)
        serials_.push_back(serial);
}

void TViewLines::ShrinkToFit() {
    texts_.ShrinkToFit();
    places_.shrink_to_fit();
    serials_.shrink_to_fit();
}

std::vector<bool> TViewLines::DropRows(const std::vector<int>& rowNow) {
    const size_t n = size();
    std::vector<bool> dropped(n, false);
    const bool wasPlaced = placed_;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        // Read before line `kept` (at or before this one) is written.
        const int row = wasPlaced ? places_[i].second : static_cast<int>(i);
        const int entry = wasPlaced ? places_[i].first : static_cast<int>(i);
        const int now = row >= 0 && static_cast<size_t>(row) < rowNow.size()
                            ? rowNow[static_cast<size_t>(row)]
                            : -1;
        if (now < 0) {
            dropped[i] = true;
            continue;
        }
        const int entryNow = entry - static_cast<int>(i - kept);
        if (!placed_ && (entryNow != static_cast<int>(kept) || now != static_cast<int>(kept))) {
            // The lines so far named their own index; from here on they are written out.
            places_.resize(n);
            for (size_t j = 0; j < kept; ++j)
                places_[j] = {static_cast<int>(j), static_cast<int>(j)};
            placed_ = true;
        }
        if (placed_)
            places_[kept] = {entryNow, now};
        if (serialed_)
            serials_[kept] = serials_[i];
        ++kept;
    }
    if (kept == n)
        return dropped;
    texts_.Remove(dropped);
    if (placed_)
        places_.resize(kept);
    if (serialed_)
        serials_.resize(kept);
    return dropped;
}

void TViewLines::ReorderEntries(const std::vector<int>& order) {
    const size_t n = size();
    texts_.Permute(order);
    std::vector<std::pair<int, int>> places(n);
    bool placed = false;
    for (size_t k = 0; k < n; ++k) {
        const int row = Row(static_cast<size_t>(order[k]));
        places[k] = {static_cast<int>(k), row};
        placed = placed || row != static_cast<int>(k);
    }
    placed_ = placed;
    places_ = placed ? std::move(places) : std::vector<std::pair<int, int>>{};
    if (serialed_) {
        std::vector<uint64_t> serials(n);
        for (size_t k = 0; k < n; ++k)
            serials[k] = serials_[static_cast<size_t>(order[k])];
        serials_ = std::move(serials);
    }
}

void TListView::SetLines(const std::vector<TViewLine>& lines, bool keepSelection) {
    TViewLines packed;
    size_t bytes = 0;
    for (const TViewLine& line : lines)
        bytes += line.Text.size();
    packed.Reserve(lines.size(), bytes);
    for (const TViewLine& line : lines)
        packed.Add(line);
    SetLines(std::move(packed), keepSelection);
}

void TListView::SetLines(TViewLines lines, bool keepSelection) {
    ++Generation;
    const bool keep = keepSelection && (!Selected.empty() || ItemIndex >= 0 || TopIndex > 0);
    if (!keep) {
        Lines = std::move(lines);
        Selected.clear();
        ItemIndex = -1;
        TopIndex = 0;
        DragEnabled = !Lines.empty();
        return;
    }
    // The same lines in the same order, perhaps with more after them (a view shown again as
    // it was, or one that only grew) leave every old line where it is: what the maps below
    // would find, without making them.
    // A line's text is read only where no serial names its track: lines made by a source
    // would make it anew, and two such texts are never held at once.
    const auto same = [&](size_t i) {
        const uint64_t serial = Lines.Serial(i);
        if (serial != lines.Serial(i))
            return false;
        if (serial != 0)
            return true;
        if (!Lines.Source())
            return Lines.Text(i) == lines.Text(i);
        const std::string text(Lines.Text(i));
        return text == lines.Text(i);
    };
    const auto allSame = [&] {
        for (size_t i = 0; i < Lines.size(); ++i)
            if (!same(i))
                return false;
        return true;
    };
    if (lines.size() >= Lines.size() && allSame()) {
        const int before = Count();
        Lines = std::move(lines);
        --Generation;
        LinesAppended(before);
        return;
    }
    // Where each old line is now, -1 for a line that is gone: the n-th line of a track (or,
    // without one, of a text) is now the n-th new line of it.
    std::vector<int> now(Lines.size(), -1);
    const auto serialed = [](const TViewLines& l) {
        for (size_t i = 0; i < l.size(); ++i)
            if (l.Serial(i) == 0)
                return false;
        return true;
    };
    if (serialed(lines) && serialed(Lines)) {
        // Every line names its track: numbers for keys, and each track's new lines chained.
        TSerialIndex next(lines.size());
        std::vector<int> after(lines.size(), -1);
        for (size_t i = lines.size(); i-- > 0;) {
            auto [line, added] = next.TryEmplace(lines.Serial(i), static_cast<int>(i));
            if (!added) {
                after[i] = *line;
                *line = static_cast<int>(i);
            }
        }
        for (size_t i = 0; i < Lines.size(); ++i) {
            int* line = next.Line(Lines.Serial(i));
            if (!line || *line < 0)
                continue;
            now[i] = *line;
            *line = after[static_cast<size_t>(*line)];
        }
    } else {
        std::unordered_map<std::string, std::vector<int>> placed;
        placed.reserve(lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            placed[ViewLineKey(lines[i])].push_back(static_cast<int>(i));
        std::unordered_map<std::string, size_t> seen;
        for (size_t i = 0; i < Lines.size(); ++i) {
            const std::string key = ViewLineKey(Lines[i]);
            const size_t occurrence = seen[key]++;
            const auto it = placed.find(key);
            if (it != placed.end() && occurrence < it->second.size())
                now[i] = it->second[occurrence];
        }
    }
    auto moved = [&](int line) { return line >= 0 && line < Count() ? now[size_t(line)] : -1; };
    TLineSelection selected;
    for (int line : Selected)
        if (const int n = moved(line); n >= 0)
            selected.insert(n);
    const int focused = moved(ItemIndex);
    // The top stays at the first line that remains from the old top down.
    int top = 0;
    for (int line = std::max(TopIndex, 0); line < Count(); ++line) {
        if (const int n = moved(line); n >= 0) {
            top = n;
            break;
        }
    }
    Lines = std::move(lines);
    Selected = std::move(selected);
    ItemIndex = focused;
    TopIndex = top;
    DragEnabled = !Lines.empty();
}

void TListView::LinesAppended(int before) {
    ++Generation;
    // What SetLines keeps of lines that all stay where they are.
    before = std::clamp(before, 0, Count());
    Selected.KeepBelow(before);
    if (ItemIndex >= before)
        ItemIndex = -1;
    TopIndex = TopIndex < before ? std::max(TopIndex, 0) : 0;
    DragEnabled = !Lines.empty();
}

void TListView::ReorderEntries(const std::vector<int>& order) {
    ReorderEntries(order, {}, false);
}

void TListView::ReorderEntries(const std::vector<int>& order, TViewLines reordered) {
    ReorderEntries(order, std::move(reordered), true);
}

void TListView::ReorderEntries(const std::vector<int>& order, TViewLines reordered, bool made) {
    const bool keep = !Selected.empty() || ItemIndex >= 0 || TopIndex > 0;
    bool same = true;
    for (size_t k = 0; k < order.size() && same; ++k)
        same = order[k] == static_cast<int>(k);
    if (keep && same) {
        // Every line where it was: as SetLines keeps lines that stay where they are.
        LinesAppended(Count());
        return;
    }
    ++Generation;
    if (!same) {
        if (made)
            Lines = std::move(reordered);
        else
            Lines.ReorderEntries(order);
    }
    DragEnabled = !Lines.empty();
    if (!keep) {
        Selected.clear();
        ItemIndex = -1;
        TopIndex = 0;
        return;
    }
    // Where each old line is now.
    std::vector<int> now(order.size());
    for (size_t k = 0; k < order.size(); ++k)
        now[static_cast<size_t>(order[k])] = static_cast<int>(k);
    const int count = Count();
    // Every line chosen (Ctrl+A) stays every line chosen, wherever each went.
    TLineSelection selected = Selected;
    selected.KeepBelow(count);
    if (selected.size() == static_cast<size_t>(count)) {
        selected.clear();
        selected.InsertRange(0, count - 1);
    } else {
        selected.clear();
        for (int line : Selected)
            if (line < count)
                selected.insert(now[static_cast<size_t>(line)]);
    }
    Selected = std::move(selected);
    ItemIndex = ItemIndex >= 0 && ItemIndex < count ? now[static_cast<size_t>(ItemIndex)] : -1;
    const int top = std::max(TopIndex, 0);
    TopIndex = top < count ? now[static_cast<size_t>(top)] : 0;
}

void TListView::DropRows(const std::vector<int>& rowNow) {
    ++Generation;
    const std::vector<bool> dropped = Lines.DropRows(rowNow);
    // What SetLines keeps of the lines that stay: their choice, the focus, and the top at the
    // first line that stays from the old top down.
    TLineSelection selected;
    int focused = -1;
    int top = -1;
    int kept = 0;
    for (size_t i = 0; i < dropped.size(); ++i) {
        if (dropped[i])
            continue;
        const int line = static_cast<int>(i);
        if (Selected.count(line))
            selected.insert(kept);
        if (line == ItemIndex)
            focused = kept;
        if (top < 0 && line >= TopIndex)
            top = kept;
        ++kept;
    }
    Selected = std::move(selected);
    ItemIndex = focused;
    TopIndex = std::max(top, 0);
    DragEnabled = !Lines.empty();
}

void TListView::Select(int line, bool on) {
    if (line < 0 || line >= Count())
        return;
    if (on)
        Selected.insert(line);
    else
        Selected.erase(line);
}

void TListView::SelectAll() {
    Selected.clear();
    Selected.InsertRange(0, Count() - 1);
}

void TListView::InvertSelection() {
    Selected.Invert(Count());
}

namespace {

bool IsAscii(std::string_view text) {
    unsigned char any = 0;
    for (const char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// How rare a byte is in the lines people search: spaces and the common letters are
// everywhere, digits and other signs are not.
int Rarity(char c) {
    if (c == ' ')
        return 0;
    if (std::string_view("etaoinsrhl").find(c) != std::string_view::npos)
        return 1;
    if (c >= 'a' && c <= 'z')
        return 2;
    return 3;
}

// Where the needle (in lower case) first occurs in the ASCII text read in lower case, from
// `pos`; npos when nowhere. Sixteen places are tried at a time by two of the needle's rarer
// bytes, so that few places are compared whole.
size_t FindFolded(std::string_view text, std::string_view needle, size_t pos) {
    const size_t m = needle.size();
    if (m == 0 || text.size() < m || pos > text.size() - m)
        return std::string_view::npos;
    size_t p1 = 0;
    for (size_t k = 1; k < m; ++k)
        if (Rarity(needle[k]) > Rarity(needle[p1]))
            p1 = k;
    size_t p2 = p1 == m - 1 ? 0 : m - 1;
    for (size_t k = 0; k < m; ++k)
        if (k != p1 && Rarity(needle[k]) > Rarity(needle[p2]))
            p2 = k;
    // A letter matches either case: 'A' | 0x20 is 'a', and no other byte ORs to a letter.
    const auto foldOf = [](char c) -> unsigned char { return c >= 'a' && c <= 'z' ? 0x20 : 0; };
    const unsigned char byte1 = static_cast<unsigned char>(needle[p1]);
    const unsigned char byte2 = static_cast<unsigned char>(needle[p2]);
    const unsigned char fold1 = foldOf(needle[p1]);
    const unsigned char fold2 = foldOf(needle[p2]);
    const size_t last = text.size() - m;
    const auto matchesAt = [&](size_t at) {
        for (size_t k = 0; k < m; ++k) {
            char c = text[at + k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != needle[k])
                return false;
        }
        return true;
    };
    using TBytes = unsigned char __attribute__((vector_size(16)));
    TBytes want1;
    TBytes want2;
    TBytes folds1;
    TBytes folds2;
    for (int k = 0; k < 16; ++k) {
        want1[k] = byte1;
        want2[k] = byte2;
        folds1[k] = fold1;
        folds2[k] = fold2;
    }
    size_t at = pos;
    for (; at + 16 <= last + 1; at += 16) {
        TBytes at1;
        TBytes at2;
        std::memcpy(&at1, text.data() + at + p1, 16);
        std::memcpy(&at2, text.data() + at + p2, 16);
        const auto hit = ((at1 | folds1) == want1) & ((at2 | folds2) == want2);
        uint64_t halves[2];
        std::memcpy(halves, &hit, 16);
        if ((halves[0] | halves[1]) == 0)
            continue;
        for (size_t k = 0; k < 16; ++k)
            if (hit[k] != 0 && matchesAt(at + k))
                return at + k;
    }
    for (; at <= last; ++at)
        if (matchesAt(at))
            return at;
    return std::string_view::npos;
}

} // namespace

int TListView::FindLower(std::string_view needle, int from) const {
    if (lowerGeneration_ != Generation || lowerLines_ != Lines.size()) {
        // Most lines are plain ASCII, whose lower case needs no copy: they are read as they
        // are. The others are lowered through the look-up of the character, once.
        otherLines_.clear();
        otherLower_.Clear();
        for (size_t i = 0; i < Lines.size(); ++i) {
            const std::string_view text = Lines.Text(i);
            if (IsAscii(text))
                continue;
            otherLines_.push_back(static_cast<int>(i));
            otherLower_.Add(AnsiLowerCase(text));
        }
        otherLines_.shrink_to_fit();
        otherLower_.ShrinkToFit();
        lowerGeneration_ = Generation;
        lowerLines_ = Lines.size();
    }
    from = std::max(from, 0);
    if (needle.empty() || from >= Count())
        return -1;
    // A needle with a byte that is not ASCII is in no ASCII line.
    const bool inAscii = IsAscii(needle);
    auto other = std::lower_bound(otherLines_.begin(), otherLines_.end(), from);
    // The ASCII lines are searched a run at a time, from one line that is not ASCII to the
    // next; a match that runs on into the next line is none.
    int line = from;
    while (line < Count()) {
        const int runEnd = other == otherLines_.end() ? Count() : *other;
        if (inAscii && line < runEnd) {
            const TTextColumn& texts = Lines.Texts();
            const std::string_view run = texts.Chars().substr(0, texts.Start(runEnd));
            size_t pos = texts.Start(line);
            while (true) {
                const size_t found = FindFolded(run, needle, pos);
                if (found == std::string_view::npos)
                    break;
                const int at = texts.IndexAt(found);
                if (found + needle.size() <= texts.Start(at + 1))
                    return at;
                pos = texts.Start(at + 1);
            }
        }
        if (other == otherLines_.end())
            return -1;
        const size_t k = static_cast<size_t>(other - otherLines_.begin());
        if (otherLower_.View(static_cast<int>(k)).find(needle) != std::string_view::npos)
            return *other;
        line = *other + 1;
        ++other;
    }
    return -1;
}

void TListView::FocusLine(int line) {
    if (line < 0 || line >= Count()) {
        ItemIndex = -1;
        return;
    }
    ItemIndex = line;
    Selected.insert(line);
}

std::string TOptions::SelectedLanguage() const {
    if (comboLang < 0 || comboLang >= static_cast<int>(comboLangItems.size()))
        return {};
    return comboLangItems[static_cast<size_t>(comboLang)];
}

// ---- Construction and folders ------------------------------------------------

TTrackManager::TTrackManager(TManagerUi& ui, TManagerPaths paths)
    : Paths(std::move(paths)), ui_(ui) {
    if (Paths.ProgramFolder.empty())
        Paths.ProgramFolder = ProgramFolder();
    Paths.ProgramFolder = IncludeTrailingPathDelimiter(Paths.ProgramFolder);
    if (Paths.DataFolder.empty())
        Paths.DataFolder =
            FolderIsWritable(Paths.ProgramFolder) ? Paths.ProgramFolder : UserConfigFolder();
    Paths.DataFolder = IncludeTrailingPathDelimiter(Paths.DataFolder);
    Options.comboConverters = Paths.ProgramFolder + "lame.exe";
    Model.SettingsFile = SettingsFileName();
}

TTrackManager::~TTrackManager() {
    ForgetLineSources();
    // A save whose copy is still being made is written all the same, as one given to the
    // library's worker is.
    try {
        FinishLibrarySnapshot();
    } catch (...) {
    }
}

std::string KeepFileAside(const std::string& file, const std::string& suffix) {
    if (!FileExists(file))
        return {};
    std::string aside = file + suffix;
    for (int n = 2; FileExists(aside); ++n)
        aside = file + suffix + IntToStr(n);
    return RenameFile(file, aside) ? aside : std::string();
}

std::string TTrackManager::SettingsFileName() const {
    return Paths.DataFolder + "brisvane.ini";
}

std::string TTrackManager::MediaDBFileName(int index) const {
    return Paths.DataFolder + "MediaDB.db" + IntToStr(index);
}

void TTrackManager::NotifyView(TViewId view) const {
    if (ViewSink)
        ViewSink(view);
}

bool TTrackManager::FolderIsWritable(const std::string& folder) {
    try {
        return access(ToLinuxPath(folder).c_str(), W_OK) == 0;
    } catch (const Exception&) {
        return false;
    }
}

std::string TTrackManager::UserConfigFolder() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    const std::string folder = IncludeTrailingPathDelimiter(ToWindowsPath(base + "/brisvane"));
    ForceDirectories(folder);
    return folder;
}

bool TTrackManager::RefuseWhileBusy() {
    // Every command that asks changes the tracks or the playlists, or reads them for the
    // card: a sort of the track list on its worker puts its entries in place first.
    FinishTrackSort();
    if (!IsBusy())
        return false;
    ui_.ShowMessage(Messages.Text(MessageName::OperationRunning));
    return true;
}

// ---- Start-up ----------------------------------------------------------------

void TTrackManager::Start() {
    BV_ASSERT_GUI_THREAD();
    FormCreate();
    OptionsFormCreate();
}

void TTrackManager::FormCreate() {
    BV_ASSERT_GUI_THREAD();
    Model.ResetRunFlags();
    Model.TransFlashHandled = 0;
    Model.HintMousePos = {};
    Model.UploadPath = "\\mobile\\audio\\";
    Model.SettingsFile = SettingsFileName();
    for (auto& list : Model.PlaylistTracks)
        list.Clear();
    for (auto& list : Model.PlaylistTrackUIDs)
        list.Clear();
    ListBoxPlayLists.Items.Clear();
    ListBoxPlayLists.Items.Add(Messages.Text(MessageName::AllMusic));
    ListBoxPlayLists.ItemIndex = 0;
    BvPlaylist.ItemIndex = -1;
    RemoveLeftoversOfEndedRuns(Paths.DataFolder);
    RemoveEncoderFoldersOfEndedRuns();
    LoadMediaDB();
    NotifyView(TViewId::PlaylistBox);
}

// Loads the set the manifest vouches for; false when the files are to be loaded as files
// written without a manifest (none there, or all eight rewritten by another program).
bool TTrackManager::LoadMediaDBSet() {
    TPackedTable& db = Model.MediaDB;
    const std::string manifestFile = Paths.DataFolder + std::string(MediaDBManifestName);
    if (!FileExists(manifestFile))
        return false;
    TManifest manifest;
    try {
        manifest = ParseManifest(RegularFileToString(manifestFile, MaxManifestBytes));
    } catch (const Exception&) {
    }
    const TSetFiles main = ReadSet([this](int i) { return MediaDBFileName(i); });
    const TSetDescription mainSet = DescribeSet(main);
    // A set too large to hold leaves the library empty for this run and the files as they
    // are: the next save would otherwise replace them with the empty library.
    auto load = [&](const TSetFiles& files) {
        try {
            for (size_t i = 0; i < 8; ++i)
                TrackColumn(db, MediaDBColumns[i]).SetText(files[i].value_or(""));
        } catch (const Exception& e) {
            ClearTable(db);
            mediaDBUnread_.push_back(e.Message());
            LibraryWarning("The media library could not be loaded: " + e.Message() +
                           ". Changes to the library will not be saved in this run, so that "
                           "its files are kept.");
        }
    };
    if (manifest.Valid && WholeSet(main) &&
        (mainSet == manifest.Current || (manifest.Previous && mainSet == *manifest.Previous))) {
        load(main);
        return true;
    }
    // Not one file of either set: the eight were written as a whole by a program that
    // keeps no manifest.
    bool anyOfOurs = false;
    for (size_t i = 0; i < 8 && manifest.Valid; ++i)
        anyOfOurs = anyOfOurs || mainSet[i] == manifest.Current[i] ||
                    (manifest.Previous && mainSet[i] == (*manifest.Previous)[i]);
    if (manifest.Valid && !anyOfOurs && WholeSet(main))
        return false;
    // Files the user removed: none at all is a library started afresh; some is a set that
    // cannot be trusted, though nothing in it was damaged.
    std::string missing;
    int missingCount = 0;
    for (int i = 0; i < 8; ++i)
        if (!main[static_cast<size_t>(i)]) {
            missing += (missing.empty() ? "" : ", ") + ExtractFileName(MediaDBFileName(i));
            ++missingCount;
        }
    if (missingCount == 8)
        return true;
    // The files there are moved aside, so that the next save of the empty library does not
    // overwrite them; returns the first name one was kept as.
    auto keepAside = [&](const std::string& suffix) {
        std::string keptAs;
        for (int i = 0; i < 8; ++i)
            if (const std::string aside = KeepFileAside(MediaDBFileName(i), suffix); keptAs.empty())
                keptAs = aside;
        return keptAs;
    };
    if (missingCount > 0) {
        const std::string keptAs = keepAside(".kept");
        LibraryWarning("The media library is incomplete: " + missing +
                       (missingCount == 1 ? " is" : " are") + " missing. The library starts empty" +
                       (keptAs.empty() ? std::string(".")
                                       : "; the files that were there were kept aside as " +
                                             keptAs + " and its fellows."));
        return true;
    }
    const TSetFiles kept = ReadSet([this](int i) { return MediaDBFileName(i) + ".bak"; });
    if (manifest.Previous && WholeSet(kept) && DescribeSet(kept) == *manifest.Previous) {
        load(kept);
        LibraryWarning("The last save of the media library was interrupted; the library as "
                       "it was saved before that was loaded.");
        return true;
    }
    // Mixed from two saves with nothing complete to fall back on: no row is trusted, and
    // the files are kept aside for whoever wants to look at them.
    const std::string keptAs = keepAside(".damaged");
    LibraryWarning("The media library was damaged: its files come from different saves. The "
                   "library starts empty; the damaged files were kept aside as " +
                   (keptAs.empty() ? std::string("they were") : keptAs + " and its seven fellows") +
                   ".");
    return true;
}

// Library files that are no files (a named pipe would keep the start waiting for ever), or
// far too large to be one, are not read: each is moved aside, and the library is loaded as
// without it. What is said about them leads the library's next message (or is one of its
// own), so the start shows one message about the library.
void TTrackManager::KeepRefusedMediaDBFilesAside() {
    mediaDBNote_.clear();
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i)
        files.push_back(MediaDBFileName(i));
    files.push_back(Paths.DataFolder + std::string(MediaDBManifestName));
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string why =
            FileRefusal(files[i], i < 8 ? MaxLibraryFileBytes : MaxManifestBytes);
        if (why.empty())
            continue;
        const std::string keptAs = KeepFileAside(files[i], ".damaged");
        mediaDBNote_ += why +
                        (keptAs.empty() ? "; it could not be moved aside"
                                        : "; it was kept aside as " + keptAs) +
                        ".\r\n";
        // What could not be moved must not be replaced by a save at exit.
        if (keptAs.empty())
            mediaDBUnread_.push_back(why);
    }
}

void TTrackManager::LibraryWarning(const std::string& text) {
    ui_.ShowWarning(mediaDBNote_ + text);
    mediaDBNote_.clear();
}

void TTrackManager::LoadMediaDB() {
    // A save still being written would otherwise land after what is loaded now.
    WaitForMediaDBSave();
    mediaDBUnread_.clear();
    for (TTrackColumn name : MediaDBColumns)
        TrackColumn(Model.MediaDB, name).Clear();
    KeepRefusedMediaDBFilesAside();
    if (!LoadMediaDBSet())
        LoadMediaDBFiles();
    if (!mediaDBNote_.empty())
        LibraryWarning(mediaDBUnread_.empty()
                           ? "The media library was loaded without it."
                           : "The media library was loaded without it; changes to the library "
                             "will not be saved in this run, so that its files are kept.");
}

// The eight files as written by a program that keeps no manifest: each read as it is.
void TTrackManager::LoadMediaDBFiles() {
    TPackedTable& db = Model.MediaDB;
    std::string failures;
    bool anyFile = false;
    for (int i = 0; i < 8; ++i) {
        TTextColumn& column = TrackColumn(db, MediaDBColumns[static_cast<size_t>(i)]);
        column.Clear();
        const std::string file = MediaDBFileName(i);
        if (!FileExists(file))
            continue;
        anyFile = true;
        try {
            column.SetText(RegularFileToString(file, MaxLibraryFileBytes));
        } catch (const Exception& e) {
            failures += "\r\n" + e.Message();
            mediaDBUnread_.push_back(e.Message());
        }
    }
    if (!anyFile)
        return;
    int rows = 0;
    for (TTrackColumn name : MediaDBColumns)
        rows = std::max(rows, TrackColumn(db, name).Count());
    bool uneven = false;
    for (TTrackColumn name : MediaDBColumns) {
        TTextColumn& column = TrackColumn(db, name);
        if (column.Count() == rows)
            continue;
        uneven = true;
        column.Reserve(rows, column.Chars().size() + static_cast<size_t>(rows - column.Count()) *
                                                         (name == TTrackColumn::UID ? 7 : 3));
        // Short columns are filled with values every reader accepts, so no row is lost.
        for (int r = column.Count(); r < rows; ++r) {
            if (name == TTrackColumn::Time)
                column.Add("0:0");
            else if (name == TTrackColumn::Size || name == TTrackColumn::BitRate)
                column.Add("0");
            else if (name == TTrackColumn::UID)
                column.Add(IntToStr(r));
            else
                column.Add("");
        }
        column.ShrinkToFit();
    }
    if (uneven || !failures.empty()) {
        std::string message = "The media library files were incomplete; missing values were "
                              "filled in.";
        if (!mediaDBUnread_.empty())
            message += " Changes to the library will not be saved in this run, so that the "
                       "file that could not be read is kept.";
        LibraryWarning(message + failures);
    }
}

void TTrackManager::RefuseToSaveAnUnreadLibrary() const {
    // The eight files are one set, line i of each belonging to row i: a file kept as it
    // was beside seven rewritten ones would pair its values with other rows.
    if (mediaDBUnread_.empty())
        return;
    std::string reasons;
    for (const std::string& reason : mediaDBUnread_)
        reasons += "\r\n" + reason;
    throw EInOutError("The media library was not saved, so that the files that could not "
                      "be read at start-up are kept as they were:" +
                      reasons);
}

TLibrarySaver& TTrackManager::LibrarySaver() {
    if (!librarySaver_ || librarySaver_->Folder() != Paths.DataFolder) {
        librarySaver_.reset();
        librarySaver_ = std::make_unique<TLibrarySaver>(Paths.DataFolder);
        librarySaver_->Failed = [this](const std::string& message) { ui_.ShowWarning(message); };
    }
    return *librarySaver_;
}

void TTrackManager::SaveMediaDB() {
    RefuseToSaveAnUnreadLibrary();
    // A sort that runs is saved with its rows in order; a save being copied goes first.
    FinishLibrarySort();
    FinishLibrarySnapshot();
    LibrarySaver().SaveNow(Model.MediaDB);
}

struct TTrackManager::TLibrarySnapshot {
    TLibraryColumns Columns;
    // The library's rows when the copy began: rows an add puts in between two columns'
    // copies wait for the next save.
    int Rows = 0;
    size_t Copied = 0;
    TMainThreadTimer Timer;
    // The next column's copy; false once every column is copied.
    bool CopyOne(const TPackedTable& db) {
        if (Copied == Columns.size())
            return false;
        // Fewer rows than it began with: what changes rows in place ends the copy first, so
        // this is none of those; the copy starts again rather than mix two libraries.
        if (TableRowCount(db) < Rows) {
            Rows = TableRowCount(db);
            Copied = 0;
        }
        TTextColumn& column = Columns[Copied];
        column = TrackColumn(db, MediaDBColumns[Copied]);
        ++Copied;
        if (column.Count() > Rows) {
            std::vector<bool> later(static_cast<size_t>(column.Count()), false);
            std::fill(later.begin() + Rows, later.end(), true);
            column.Remove(later);
        }
        return true;
    }
};

void TTrackManager::SaveMediaDBInBackground() {
    RefuseToSaveAnUnreadLibrary();
    FinishLibrarySort();
    // A copy still being made is of an older library: this one takes its place.
    librarySnapshot_.reset();
    // A column a turn: the copy of a large library at once would hold the window.
    auto snapshot = std::make_shared<TLibrarySnapshot>();
    snapshot->Rows = TableRowCount(Model.MediaDB);
    snapshot->Timer.SetInterval(1);
    snapshot->Timer.SetOnTimer([this, raw = snapshot.get()] {
        if (!raw->CopyOne(Model.MediaDB))
            FinishLibrarySnapshot();
    });
    // The first column at once, and all of them for a small library.
    while (snapshot->CopyOne(Model.MediaDB) && snapshot->Rows < 20000) {
    }
    librarySnapshot_ = std::move(snapshot);
    if (librarySnapshot_->Copied == librarySnapshot_->Columns.size())
        FinishLibrarySnapshot();
    else
        librarySnapshot_->Timer.SetEnabled(true);
}

void TTrackManager::FinishLibrarySnapshot() {
    const std::shared_ptr<TLibrarySnapshot> snapshot = std::move(librarySnapshot_);
    if (!snapshot)
        return;
    snapshot->Timer.SetEnabled(false);
    while (snapshot->CopyOne(Model.MediaDB)) {
    }
    LibrarySaver().SaveInBackground(std::move(snapshot->Columns));
    // The timer goes on the next pump, not inside its own tick.
    Queue([snapshot] {});
}

bool TTrackManager::SavingMediaDB() const {
    return librarySnapshot_ || (librarySaver_ && librarySaver_->Saving());
}

void TTrackManager::WaitForMediaDBSave() {
    FinishLibrarySnapshot();
    if (librarySaver_)
        librarySaver_->Wait();
}

// ---- Shutdown ----------------------------------------------------------------

void TTrackManager::StopForClose() {
    const std::vector<std::string> left = StopAndWaitForWorkers(CloseWaitMs);
    if (left.empty())
        return;
    std::string names;
    for (const std::string& name : left)
        names += (names.empty() ? "" : ", ") + name;
    try {
        ui_.ShowWarning(Messages.Fmt(MessageName::NotEnded, {names}));
    } catch (...) {
    }
}

bool TTrackManager::FormCloseQuery() {
    BV_ASSERT_GUI_THREAD();
    if (IsBusy()) {
        if (!ui_.AskYesNo(Messages.Text(MessageName::StopToClose)))
            return false;
        StopForClose();
    }
    // The close that follows saves again and reports a failure; reporting here too
    // would show it twice.
    try {
        SaveSettings();
    } catch (const Exception&) {
    }
    return true;
}

void TTrackManager::FormClose() {
    BV_ASSERT_GUI_THREAD();
    std::string failures;
    try {
        // A close that was not asked first (the program ending) stops the run too.
        if (IsBusy())
            StopForClose();
    } catch (const Exception& e) {
        failures += e.Message();
    }
    try {
        SaveSettings();
    } catch (const Exception& e) {
        failures += (failures.empty() ? "" : "\r\n") + e.Message();
    }
    try {
        SaveMediaDB();
    } catch (const Exception& e) {
        failures += (failures.empty() ? "" : "\r\n") + e.Message();
    }
    if (!failures.empty()) {
        try {
            ui_.ShowWarning(failures);
        } catch (...) {
            // Closing goes on whatever happens; what was not saved still reaches
            // the user's terminal rather than vanishing.
            std::fprintf(stderr, "%s\n", failures.c_str());
        }
    }
}

void TTrackManager::Exit1Click() {
    BV_ASSERT_GUI_THREAD();
    ui_.CloseMainWindow();
}

void TTrackManager::bvGroupActionsExpanded() {
    BV_ASSERT_GUI_THREAD();
    DriveComboVisible = !Options.cbAutoDetect;
}

// ---- Reset -------------------------------------------------------------------

void TTrackManager::btnResetProgClick() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    Model.CancelRequested = 0;
    Model.UploadPath = "\\mobile\\audio\\";
    Model.SettingsFile = SettingsFileName();
    Model.ClearTracks();
    BvPlaylist.Clear();
    ListBoxPlayLists.Items.Clear();
    ListBoxPlayLists.Items.Add(Messages.Text(MessageName::AllMusic));
    ListBoxPlayLists.ItemIndex = 0;
    TransFlashTimer.Enabled = true;
    NotifyView(TViewId::PlaylistBox);
    RefreshTrackView();
}
