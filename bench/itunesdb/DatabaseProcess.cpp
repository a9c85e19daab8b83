// A whole process that writes or reads one phone database, for timing the program's
// writer and reader from start to exit against other programs that do the same:
//   bv_database_process w N OUT   writes a database of N tracks and 100 playlists
//                                 (the master list of every track and 99 lists of 100
//                                 items), the image written to OUT piece by piece
//   bv_database_process s N OUT   the same, saved as an update saves it (the image
//                                 written piece by piece to a temporary file flushed
//                                 to the disk, then renamed over OUT)
//   bv_database_process p DB      reads DB as the card read does: no report, the
//                                 tracks and every playlist's track keys collected,
//                                 then handed over as the track list's strings
//   bv_database_process r DB      the reader alone: the rows and keys left in the
//                                 read's blocks of text, without the handover
#include "CardDatabaseReader.h"
#include "Drives.h"
#include "LargeBuffers.h"
#include "SafeFiles.h"
#include "iTunesDB.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <malloc.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// A running number as decimal text, counted up digit by digit rather than converted
// afresh for every row.
class TCounter {
public:
    explicit TCounter(uint64_t from = 0) { Reset(from); }
    TCounter(const TCounter&) = delete;
    TCounter& operator=(const TCounter&) = delete;
    void Reset(uint64_t from = 0) {
        first_ = digits_ + sizeof digits_;
        do {
            *--first_ = static_cast<char>('0' + from % 10);
            from /= 10;
        } while (from != 0);
    }
    void Next() {
        for (char* at = digits_ + sizeof digits_; at != first_;) {
            if (*--at != '9') {
                ++*at;
                return;
            }
            *at = '0';
        }
        *--first_ = '1';
    }
    std::string_view View() const {
        return {first_, static_cast<size_t>(digits_ + sizeof digits_ - first_)};
    }

private:
    char digits_[24];
    char* first_ = digits_ + sizeof digits_;
};

// A counter that starts again at 0 when it reaches `modulus`.
class TCycle {
public:
    explicit TCycle(uint64_t modulus) : modulus_(modulus) {}
    void Next() {
        if (++value_ == modulus_) {
            value_ = 0;
            text_.Reset();
        } else {
            text_.Next();
        }
    }
    std::string_view View() const { return text_.View(); }

private:
    uint64_t modulus_, value_ = 0;
    TCounter text_;
};

// The pieces put together on the stack and copied into the string once, as the update
// copies a table's text into its snapshot.
std::string Joined(std::initializer_list<std::string_view> parts) {
    char text[64];
    char* end = text;
    for (std::string_view part : parts) {
        std::memcpy(end, part.data(), part.size());
        end += part.size();
    }
    return {text, end};
}

// The snapshot an update takes of a table of `tracks` rows, the texts the same as the
// reference writer we time against writes: the rows made first, then each field given its
// text, as the update copies the table column by column.
TDatabaseSnapshot Library(int tracks) {
    TDatabaseSnapshot s;
    s.PhoneDrive = 'E';
    const auto n = static_cast<size_t>(tracks);
    s.Tracks.resize(n);
    TCounter i, size(1000000);
    TCycle artist(500), album(900);
    constexpr std::string_view zeros = "0000";
    for (TTrackRowSnapshot& row : s.Tracks) {
        const std::string_view number = i.View();
        row.Artist = Joined({"Artist ", artist.View()});
        row.Title = Joined({"Title number ", number});
        row.Album = Joined({"Album ", album.View()});
        row.Time = "3:20";
        row.Size = size.View();
        row.FileName =
            Joined({"E:\\mobile\\audio\\track",
                    zeros.substr(std::min(number.size(), size_t{5}) - 1), number, ".mp3"});
        row.BitRate = "128";
        row.UID = number;
        i.Next();
        size.Next();
        artist.Next();
        album.Next();
    }
    // The playlists name their tracks by the same row numbers as the rows' UIDs.
    s.PlaylistNames.reserve(100);
    s.PlaylistEntries.reserve(100);
    s.PlaylistNames.push_back("All music");
    std::vector<std::string>& all = s.PlaylistEntries.emplace_back(n);
    for (size_t r = 0; r < n; ++r)
        all[r] = s.Tracks[r].UID;
    TCounter list;
    for (size_t k = 0; k < 99; ++k, list.Next()) {
        s.PlaylistNames.push_back(Joined({"List ", list.View()}));
        std::vector<std::string>& entries = s.PlaylistEntries.emplace_back(100);
        for (size_t j = 0; j < 100; ++j)
            entries[j] = s.Tracks[(k * 7919 + j * 104729) % n].UID;
    }
    return s;
}

// Raises EWriteError when a piece cannot be written.
void WritePieces(const char* path, const TDatabaseImageWriter& image) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const auto fail = [path] {
        throw EWriteError(Format("%s: %s", {std::string_view(path), std::strerror(errno)}));
    };
    if (fd < 0)
        fail();
    try {
        image.Write([&](std::string_view piece) {
            for (size_t done = 0; done < piece.size();) {
                const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    if (n == 0)
                        errno = ENOSPC;
                    fail();
                }
                done += static_cast<size_t>(n);
            }
        });
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        fail();
}

std::string WindowsPathOf(const char* path) {
    char* full = ::realpath(path, nullptr);
    std::string resolved = full ? full : path;
    std::free(full);
    return ToWindowsPath(resolved);
}

// Kept for the life of the process; volatile, so the allocation is not left out.
void* volatile keptBeforeLargePages = nullptr;

// A fresh process first touches every page of its heap, each 4 KiB at the cost of a page
// fault, where the program's long-running process reuses the heap it has. This one's heap
// is grown at once by `bytes` on large pages instead, as the C library's large-page
// setting would have it: the rows are allocated and freed as usual, their memory comes a
// large page at a time.
void UseLargePagesForTheHeap(size_t bytes) {
    const auto step = static_cast<int>(std::min<size_t>(bytes, size_t{1} << 30));
    // Blocks up to the largest the heap may take come from the heap, not a mapping of
    // their own on small pages.
    ::mallopt(M_MMAP_THRESHOLD, std::min(step, 32 << 20));
    ::mallopt(M_TRIM_THRESHOLD, step);
    ::mallopt(M_TOP_PAD, step);
    // The heap grows by an allocation that reaches from the top of the heap to just short
    // of a large page boundary, and is kept: every later allocation lies past it, and no
    // byte past the boundary is touched before the advice, which a large page needs.
    const auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
    const uintptr_t top = end - ::mallinfo2().keepcost;
    constexpr uintptr_t past = uintptr_t{64} << 10; // more than the heap holds free
    const uintptr_t boundary = (end + past + LargePageBytes - 1) / LargePageBytes * LargePageBytes;
    constexpr uintptr_t headers = 64;
    keptBeforeLargePages = std::malloc(boundary - top - headers);
    const auto grown = reinterpret_cast<char*>(boundary);
    const auto heapEnd = reinterpret_cast<uintptr_t>(::sbrk(0));
    if (heapEnd > boundary)
        AdviseLargePages(grown, heapEnd - boundary);
}

} // namespace

int main(int argc, char** argv) {
    try {
        const char mode = argc >= 3 ? argv[1][0] : '?';
        if ((mode == 'w' || mode == 's') && argc == 4) {
            const int tracks = std::atoi(argv[2]);
            if (tracks <= 0) {
                std::fprintf(stderr, "N must be a positive number\n");
                return 2;
            }
            UseLargePagesForTheHeap(static_cast<size_t>(tracks) * 1024 + (size_t{16} << 20));
            const TDatabaseSnapshot library = Library(tracks);
            const TDatabaseImageWriter image(library);
            if (mode == 'w') {
                WritePieces(argv[3], image);
                return 0;
            }
            // The folder must exist for its path to be resolved.
            const int fd = ::open(argv[3], O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
            ContainedReplaceFile(WindowsPathOf(argv[3]),
                                 [&image](const TImagePieceSink& write) { image.Write(write); });
            return 0;
        }
        if ((mode == 'p' || mode == 'r') && argc == 3) {
            TCardTables tables;
            TReaderContext context;
            context.PhoneDrive = 'E';
            TCardDatabaseReader reader;
            reader.Read(WindowsPathOf(argv[2]), tables, context);
            if (mode == 'r') {
                size_t items = 0;
                for (int p = 0; p < tables.PlaylistCount(); ++p)
                    items += static_cast<size_t>(tables.KeyCount(p));
                std::printf("tracks %d playlists %d items %zu\n", tables.Rows(),
                            tables.PlaylistCount(), items);
                return 0;
            }
            TBvMultiStringHolder temp = MakeTempStringHolder();
            TPlaylistLists uids;
            tables.MoveTo(temp, uids);
            size_t items = 0;
            for (const TStringList& list : uids)
                items += static_cast<size_t>(list.Count());
            std::printf("tracks %d playlists %d items %zu\n", temp.StringsByName("UID").Count(),
                        temp.StringsByName(PlaylistNamesColumn).Count(), items);
            return 0;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    std::fprintf(stderr, "usage: bv_database_process w N OUT | s N OUT | p DB | r DB\n");
    return 2;
}
