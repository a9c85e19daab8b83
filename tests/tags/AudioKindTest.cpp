/*
 * Checks that the audio kind comes from the path's final extension in any case, and that
 * IsAudioFile and AudioKindExtension agree with it.
 */
#include "AudioKind.h"

#include <gtest/gtest.h>

TEST(AudioKind, FormatByExtensionWithoutRegardToCase) {
    // An extension on a folder, a later .txt, .mp4 or a bare name gives Other.
    const struct {
        const char* path;
        TAudioKind kind;
    } cases[] = {
        {"C:\\music\\a.mp3", TAudioKind::Mp3},
        {"E:\\mobile\\audio\\B.MP3", TAudioKind::Mp3},
        {"song.M4a", TAudioKind::M4a},
        {"C:\\a.mp3\\b.m4a", TAudioKind::M4a},
        {"C:\\music.m4a\\readme", TAudioKind::Other},
        {"C:\\a.mp3.txt", TAudioKind::Other},
        {"C:\\a.mp4", TAudioKind::Other},
        {"C:\\mp3", TAudioKind::Other},
        {"", TAudioKind::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.kind, AudioKindOf(c.path)) << c.path;
        // IsAudioFile must be true exactly when the kind is not Other.
        EXPECT_EQ(c.kind != TAudioKind::Other, IsAudioFile(c.path)) << c.path;
    }
    EXPECT_EQ(".mp3", AudioKindExtension(TAudioKind::Mp3));
    EXPECT_EQ(".m4a", AudioKindExtension(TAudioKind::M4a));
    EXPECT_EQ("", AudioKindExtension(TAudioKind::Other));
}
