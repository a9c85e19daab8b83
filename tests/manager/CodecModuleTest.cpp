// The codec module is loaded the first time a track needs the FFmpeg libraries, and never
// for an MP3 that plainly plays; a module that cannot be loaded fails each codec call with
// a message that says so (the second program, run with the module's path pointing nowhere).
#include "CodecModule.h"
#include "AudioDecoder.h"
#include "AudioFixtures.h"
#include "CodecGate.h"
#include "PlayableAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace BvTest;

namespace {

// Whether the process has the FFmpeg libraries mapped now.
bool CodecLibrariesMapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("libavcodec") != std::string::npos;
}

std::string LameMp3(const TAudioFixtureFolder& folder, const std::string& name, double seconds) {
    const std::string wav = folder.Path(name + ".wav");
    WriteSineWav(wav, seconds);
    const std::string mp3 = folder.Path(name);
    const std::string command = "lame --quiet -b 128 '" + wav + "' '" + mp3 + "'";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return ReadWholeFile(mp3);
}

bool Missing() {
    const char* path = std::getenv("BRISVANE_CODEC_MODULE");
    return path && std::string(path).find("missing") != std::string::npos;
}

} // namespace

// One test, its steps in order: whatever loads the module stays loaded for the process.
TEST(CodecModule, IsLoadedOnlyWhenATrackNeedsTheDecoder) {
    if (Missing())
        GTEST_SKIP() << "the module is made missing for this run";
    ASSERT_FALSE(CodecModuleLoaded()) << "loaded at the process's start";
    ASSERT_FALSE(CodecLibrariesMapped()) << "the program links the FFmpeg libraries";

    TAudioFixtureFolder folder;
    const std::string good = LameMp3(folder, "good.mp3", 3.0);
    // A tag with a picture of 100 KB ahead of the audio is passed over as the players do.
    std::string tagged = "ID3\x03";
    tagged += std::string("\0\0\0\x06\x0d\x00", 6); // 100,000 bytes, sync-safe
    tagged += std::string(100000, '\xff');
    const struct {
        const char* name;
        std::string bytes;
    } plain[] = {{"good.mp3", good}, {"tagged.mp3", tagged + good}};
    for (const auto& c : plain) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(folder.Path(c.name), c.bytes);
        EXPECT_EQ("", NoPlayableAudioReason(folder.Path(c.name)));
        EXPECT_FALSE(CodecModuleLoaded());
    }
    EXPECT_FALSE(CodecLibrariesMapped());

    // A few frames only: the decoder tells whether they play as much as a frame.
    WriteWholeFile(folder.Path("short.mp3"), good.substr(0, 417 * 4));
    EXPECT_EQ("", NoPlayableAudioReason(folder.Path("short.mp3")));
    EXPECT_TRUE(CodecModuleLoaded());
    EXPECT_TRUE(CodecLibrariesMapped());
    WriteWholeFile(folder.Path("one-frame.mp3"), good.substr(0, 1000));
    EXPECT_EQ("its audio is shorter than one frame",
              NoPlayableAudioReason(folder.Path("one-frame.mp3")));
}

TEST(CodecModule, MissingModuleFailsEachCallClearly) {
    if (!Missing())
        GTEST_SKIP() << "run with BRISVANE_CODEC_MODULE naming a missing file";
    TAudioFixtureFolder folder;
    WriteSineWav(folder.Path("tone.wav"), 1.0);
    const std::string wav = WindowsPathOf(folder.Path("tone.wav"));
    const std::string m4a = WindowsPathOf(folder.Path("tone.m4a"));
    const std::string loadFailure = "the FFmpeg libraries cannot be loaded (";
    try {
        CodecGate::convert(wav, m4a, TCodecConvertOptions{});
        ADD_FAILURE() << "converted without the module";
    } catch (const ECodecGateError& e) {
        EXPECT_EQ(0u, e.Message().find("Cannot convert " + wav + ": " + loadFailure))
            << e.Message();
        EXPECT_NE(std::string::npos, e.Message().find("missing")) << "names what is missing";
    }
    try {
        CodecGate::decode(wav, WindowsPathOf(folder.Path("again.wav")));
        ADD_FAILURE() << "decoded without the module";
    } catch (const ECodecGateError& e) {
        EXPECT_EQ(0u, e.Message().find("Cannot decode " + wav + ": " + loadFailure)) << e.Message();
    }
    EXPECT_THROW(DecodedLengthOf(folder.Path("tone.wav"), "tone.wav"), ECodecGateError);
    EXPECT_EQ(0u, NoPlayableAudioReason(folder.Path("tone.wav")).find(loadFailure));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("tone.m4a")));
    EXPECT_FALSE(CodecModuleLoaded());
}
