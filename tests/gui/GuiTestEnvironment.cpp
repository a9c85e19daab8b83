#include "GuiTestEnvironment.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

// Fontconfig keeps its caches until exit; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {
class TGuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Run by hand, outside ctest (which sets them), the tests keep Qt's settings and
        // file dialog history in a home of their own under the build folder, never in the
        // user's.
        const std::string home = std::string(BV_BINARY_DIR) + "/test-home";
        if (std::getenv("HOME") == nullptr || std::string(std::getenv("HOME")) != home) {
            std::filesystem::create_directories(home + "/.config");
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
            setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        }
        InitGui();
        UseTestFont(Screen->MenuFont());
        UseTestFont(Screen->HintFont());
    }
};
[[maybe_unused]] auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);
} // namespace

TForm* MakeTestForm(int width, int height) {
    auto* form = new TForm(Application);
    UseTestFont(form->Font());
    form->SetBounds(0, 0, width, height);
    return form;
}

void PumpEvents(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        Application->ProcessMessages();
    }
}
