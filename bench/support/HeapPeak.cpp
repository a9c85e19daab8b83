/*
 * Replaces the global operator new and delete so that every heap block goes through malloc or
 * posix_memalign, with its usable size added to or taken from one running total and the highest
 * total kept as the peak. A caller takes HeapNow, calls ResetHeapPeak to lower the peak to the
 * current total, runs the work, then reads the rise with HeapPeakGrowthMB. Resident-set figures
 * come separately from /proc/self/status.
 */
#include "HeapPeak.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {

std::atomic<int64_t> heapNow{0};
std::atomic<int64_t> heapPeak{0};

// compare_exchange_weak reloads `peak` when it fails. The loop therefore ends once this thread
// stores its total, or once another thread has stored a higher peak.
void Count(int64_t delta) {
    const int64_t now = heapNow.fetch_add(delta, std::memory_order_relaxed) + delta;
    int64_t peak = heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// A zero-byte request becomes one byte so the allocation still succeeds. The count uses
// malloc_usable_size, which may be larger than n, and the free subtracts the same measure, so the
// totals match.
void* CountedAlloc(size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p)
        throw std::bad_alloc();
    Count(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}

// Blocks placed on a boundary (the large-page blocks among them) are counted alike.
void* CountedAlignedAlloc(size_t n, std::align_val_t align) {
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), and the max raises
    // smaller alignments to that.
    const auto a = std::max(static_cast<size_t>(align), sizeof(void*));
    void* p = nullptr;
    if (::posix_memalign(&p, a, n == 0 ? 1 : n) != 0)
        throw std::bad_alloc();
    Count(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}

void CountedFree(void* p) {
    // Deleting null does nothing and leaves the count unchanged.
    if (!p)
        return;
    Count(-static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}

} // namespace

int64_t HeapNow() {
    return heapNow.load();
}

void ResetHeapPeak() {
    heapPeak.store(heapNow.load());
}

// For example, a start of 10 MiB and a peak of 42 MiB give 32.0.
double HeapPeakGrowthMB(int64_t start) {
    return static_cast<double>(heapPeak.load() - start) / (1024.0 * 1024.0);
}

namespace {

// A "Vm...:  123 kB" line of /proc/self/status, in MiB; 0 when there is none.
double StatusMB(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double mb = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            mb = std::strtod(line + length + 1, nullptr) / 1024.0;
            break;
        }
    std::fclose(f);
    return mb;
}

} // namespace

double RssNowMB() {
    return StatusMB("VmRSS");
}

void ResetRssPeak() {
    // Returns free heap memory to the system first, so the reset peak starts from a lower resident
    // size.
    malloc_trim(0);
    // Writing 5 here sets the peak back to what is resident now.
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double RssPeakMB() {
    return StatusMB("VmHWM");
}

void* operator new(size_t n) {
    return CountedAlloc(n);
}
void* operator new[](size_t n) {
    return CountedAlloc(n);
}
void operator delete(void* p) noexcept {
    CountedFree(p);
}
void operator delete[](void* p) noexcept {
    CountedFree(p);
}
// The sized forms ignore the size and use malloc_usable_size like the other forms, so every delete
// subtracts what its new added.
void operator delete(void* p, size_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, size_t) noexcept {
    CountedFree(p);
}
void* operator new(size_t n, std::align_val_t align) {
    return CountedAlignedAlloc(n, align);
}
void* operator new[](size_t n, std::align_val_t align) {
    return CountedAlignedAlloc(n, align);
}
void operator delete(void* p, std::align_val_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    CountedFree(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    CountedFree(p);
}
