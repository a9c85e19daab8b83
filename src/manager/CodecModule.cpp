/*
 * Finds and loads the codec module once per process and hands out its function table. Load's
 * function-local static runs the loader on the first call, which C++ runs once even when threads
 * call at once, and keeps either the table or the reason text; later calls return that same
 * result, so a failed load is never tried again. The atomic flag lets CodecModuleLoaded answer
 * without starting a load.
 */
#include "CodecModule.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace {

// A set, non-empty environment variable wins; otherwise the file name follows the folder of
// /proc/self/exe, or stands bare when that link cannot be read.
std::string ModulePath() {
    if (const char* given = std::getenv("BRISVANE_CODEC_MODULE"); given && *given)
        return given;
    // Beside the program, wherever it was started from.
    std::string exe(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    if (n <= 0)
        return CodecModuleFileName;
    // readlink adds no terminator, so the string is cut to the n bytes it wrote.
    exe.resize(size_t(n));
    return exe.substr(0, exe.rfind('/') + 1) + CodecModuleFileName;
}

struct TLoaded {
    const TCodecModuleTable* Table = nullptr;
    std::string Why;
};

std::atomic<bool> loaded{false};

const TLoaded& Load() {
    static const TLoaded once = [] {
        TLoaded l;
        const std::string path = ModulePath();
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* error = ::dlerror();
            l.Why = "the FFmpeg libraries cannot be loaded (" +
                    std::string(error ? error : path + ": not found") + ")";
            return l;
        }
        // Kept for the life of the process: its code may run on any thread at any time.
        auto entry = reinterpret_cast<TCodecModuleEntryFunction>(::dlsym(module, CodecModuleEntry));
        const TCodecModuleTable* table = entry ? entry() : nullptr;
        // A module with no entry symbol, or whose table is of another version, is refused with its
        // path in the reason.
        if (!table || table->Version != CodecModuleVersion) {
            l.Why = "the FFmpeg libraries cannot be loaded (" + path +
                    " is of another build of the program)";
            return l;
        }
        l.Table = table;
        loaded = true;
        return l;
    }();
    return once;
}

} // namespace

const TCodecModuleTable* CodecModule(std::string& why) {
    const TLoaded& l = Load();
    why = l.Why;
    return l.Table;
}

bool CodecModuleLoaded() {
    return loaded;
}
