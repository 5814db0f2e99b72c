// One QApplication for the whole test program, on the offscreen platform at 96 dpi, in a home of its own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <string>

#include "DesignSystem/Resources.hpp"
#include "Engine/Devices/RuntimeBuild.hpp"
#include "Settings/SettingsFile.hpp"

namespace {

// Settings, support folders and runtime files of every test process go into a fresh folder, never the user's.
std::filesystem::path makeScratchHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-app-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    const std::filesystem::path root = pattern;
    for (const char* sub : {"home", "config", "data", "cache", "runtime"}) {
        std::filesystem::create_directories(root / sub);
        ::chmod((root / sub).c_str(), 0700);
    }
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    unsetenv("OSTREL_SUPPORT_DIR");
    return root;
}

// A window a test leaves on screen would take part in the next test (a popup closes when another window is
// activated), so every test ends with no visible top-level window. Hidden, not deleted: their owners may outlive
// the test.
class HideLeftWindows final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible()) widget->hide();
        QCoreApplication::processEvents();
    }
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_FONT_DPI", "96", 1);
    setenv("OSTREL_TEST", "1", 1);
    const std::filesystem::path scratch = makeScratchHome();

    QApplication app(argc, argv);
    ostrel::registerApplicationFonts();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new HideLeftWindows);
    const int result = RUN_ALL_TESTS();
    // As the application ends: the saves still waiting get their last try while all they use stands.
    ostrel::finishSettingsAtExit();
    // A test program, unlike the application, does not end under a model's build that a quit gave up on.
    ostrel::RuntimeBuild::awaitRunning();

    std::error_code ec;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
    return result;
}
