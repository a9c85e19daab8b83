#include "PlayableAudio.h"

#include "AudioDecoder.h"
#include "Drives.h"
#include "SysUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string NoPlayableAudioReason(const std::string& file) {
    std::string linuxPath;
    try {
        linuxPath = ToLinuxPath(file);
    } catch (const Exception& e) {
        return e.Message();
    }
    const int fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!statted || !S_ISREG(st.st_mode))
        return "it is not a file";
    if (st.st_size == 0)
        return "the file is empty";
    return DecodedAudioProblem(linuxPath, PlayableMinSamples);
}

std::string SourceReadProblem(const std::string& file) {
    std::string linuxPath;
    try {
        linuxPath = ToLinuxPath(file);
    } catch (const Exception& e) {
        return e.Message();
    }
    const int fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    char byte;
    const bool readable = ::read(fd, &byte, 1) >= 0;
    const int error = errno;
    ::close(fd);
    return readable ? std::string() : std::strerror(error);
}
