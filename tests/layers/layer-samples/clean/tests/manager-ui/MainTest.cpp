/*
 * Encode runs a shell command that turns in.wav into out.mp3, and ignores its exit status.
 */
#include <QTest>
#include <cstdlib>

void Encode() {
    std::system("lame --quiet in.wav out.mp3");
}
