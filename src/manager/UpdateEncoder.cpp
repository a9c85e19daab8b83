// The encoder for the convert pass: its command lines from the option templates, the
// program it is, and whether what it wrote is audio. Its run is EncoderRun.h.
#include "UpdateJob.h"

#include "BvCoreUtils.h"
#include "BvID3v2.h"
#include "BvReadStream.h"
#include "CodecGate.h"
#include "Dispatcher.h"
#include "Files.h"
#include "Placeholders.h"
#include "RtFileUtils.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string LowerAscii(std::string s) {
    return LowerCase(s);
}

} // namespace

std::vector<std::string> SplitArgumentTemplate(const std::string& text) {
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false, any = false;
    for (char c : text) {
        if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (any)
                args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args.push_back(current);
    return args;
}

std::vector<std::string> BuildEncoderArguments(const std::string& argumentTemplate,
                                               const TEncoderValues& v) {
    struct TArgumentPlaceholder {
        std::string_view Tag;
        const std::string* Value;
        bool NamesFile;
    };
    const TArgumentPlaceholder placeholders[] = {
        {"<bitrate>", &v.Bitrate, false}, {"<infile>", &v.InFile, true},
        {"<outdir>", &v.OutDir, true},    {"<outfile>", &v.OutFile, true},
        {"<artist>", &v.Artist, false},   {"<title>", &v.Title, false},
        {"<album>", &v.Album, false}};
    std::vector<std::string> args;
    for (const std::string& arg : SplitArgumentTemplate(argumentTemplate)) {
        if (LowerAscii(arg) == "<bitrate>") {
            // The bitrate is the program's own text, made of options and a number.
            for (const std::string& word : SplitArgumentTemplate(v.Bitrate))
                args.push_back(word);
            continue;
        }
        bool namesFile = false;
        std::string value =
            ExpandPlaceholders(arg, placeholders, [&](const TArgumentPlaceholder& p) {
                namesFile = namesFile || p.NamesFile;
                return *p.Value;
            });
        if (namesFile) {
            // "<outdir>\<outfile>" with a folder that ends in "\" would double it.
            std::string collapsed;
            for (char c : value)
                if (!(c == '\\' && !collapsed.empty() && collapsed.back() == '\\' &&
                      collapsed.size() > 2))
                    collapsed += c;
            value = ToLinuxPath(collapsed);
        }
        args.push_back(value);
    }
    return args;
}

std::string EncoderBitrateText(const TConvertSettings& settings) {
    if (settings.Cbr)
        return " -b " + settings.BitrateText;
    // lame's -V runs from 0 (best) to 9, the quality list from "lowest" to "ultra".
    if (settings.Vbr)
        return " -V " + IntToStr(std::clamp(7 - settings.VbrQuality, 0, 9));
    return {};
}

std::string EncoderProgramPath(const std::string& converter) {
    // The setting holds the edit's text, quoted when the path has a blank; the program is
    // the file that text names, as the edit's FileName reads it.
    std::string path = Trim(FileNameFromText(Trim(converter)));
    if (path.empty())
        return "lame";
    const std::string name = LowerCase(ExtractFileName(path));
    // The Windows default names a program that is not on this system; the encoder
    // installed with the program is the one in PATH.
    if ((name == "lame.exe" || name == "lame") && DriveLetterOf(path) && !FileExists(path))
        return "lame";
    return path;
}

std::string EncoderProblem(const std::string& converter) {
    const std::string program = EncoderProgramPath(converter);
    // A bare name is looked up in PATH, as the child runner does.
    if (program.find_first_of("/\\:") == std::string::npos) {
        const char* path = std::getenv("PATH");
        std::string_view rest = path ? path : "";
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            const std::string folder(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
            struct stat st {};
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return {};
        }
        return "no program of that name is installed";
    }
    std::string linuxPath;
    try {
        linuxPath = ToLinuxPath(program);
    } catch (const Exception& e) {
        return e.Message();
    }
    struct stat st {};
    if (stat(linuxPath.c_str(), &st) != 0)
        return "the file does not exist";
    if (S_ISDIR(st.st_mode))
        return "it is a folder, not a program";
    if (!S_ISREG(st.st_mode) || access(linuxPath.c_str(), X_OK) != 0)
        return "it is not a program that can be run";
    return {};
}

std::string EncoderOutputProblem(const std::string& file, bool wav) {
    try {
        const std::unique_ptr<TBvReadStream> stream = OpenTagFile(file);
        uint8_t head[12] = {};
        const int64_t got = stream->Read(head, sizeof head);
        if (wav)
            return got == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
                           std::memcmp(head + 8, "WAVE", 4) == 0
                       ? std::string()
                       : "no WAV header";
        const bool tagged = got >= 3 && std::memcmp(head, "ID3", 3) == 0;
        const bool sync = got >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
        if (!tagged && !sync)
            return "no ID3 tag and no MPEG frame at its start";
        stream->Seek(0);
        TBvID3v2 tag;
        tag.OpenStream(*stream);
        if (tag.FileInfo().FirstFrameOffset < 0 || tag.FileInfo().BitrateKbps <= 0)
            return "no MPEG frame";
        return {};
    } catch (const Exception& e) {
        return e.Message();
    }
}
