// The application's settings file as a first launch leaves it, and a settings file that cannot be read or parsed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppProcess.hpp"
#include "SeededDays.hpp"
#include "TempDir.hpp"
#include "WaitUntil.hpp"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// Sets the process's umask for one scope; children started meanwhile inherit it.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST(SettingsFileProcessTest, FirstLaunchKeepsTheSettingsPrivateUnderAnOpenUmask) {
    TempDir dir;
    const fs::path folder = dir / "config" / "OstrelPosture";
    const fs::path file = folder / "OstrelPosture.ini";
    AppProcess app(dir.path());
    {
        ScopedUmask open(022);
        app.start();
        ASSERT_TRUE(app.process.waitForStarted(5000));
    }
    // Launch tracking writes the installation moment after its first key: the file has been rewritten by then.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(file) && readAll(file).find("installedAt") != std::string::npos; }))
        << app.standardError();
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(dir / "config"), 0700u);
}

TEST(SettingsFileProcessTest, UnreadableSettingsAreNamedOnceAndTheLaunchGoesOnFromDefaults) {
    TempDir dir;
    const fs::path file = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
    fs::create_directories(file);  // a folder where the file should be
    AppProcess app(dir.path());
    app.env.insert("OSTREL_SMOKE", "1");
    app.start();
    ASSERT_TRUE(app.process.waitForFinished(15000));
    const std::string line = "OSTREL: settings file " + file.string() + " cannot be read — starting from defaults\n";
    const std::string said = app.standardError();
    const auto first = said.find(line);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << said;
}

TEST(SettingsFileProcessTest, SettingsThatCannotBeParsedAreSetAsideAndTheirDefaultsPruneNoDay) {
    struct Case {
        const char* what;
        std::string settings;
        bool parsable;
    };
    const std::vector<Case> cases = {
        {"a stray line before the section", "\"\n[General]\nostrel.retention=forever\n", false},
        // The control: a file that parses prunes by its keep period before the launch gets as far as the wait.
        {"a readable file keeping 90 days", "[General]\nostrel.retention=d90\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
        const fs::path support = dir / "data" / "OstrelPosture";
        fs::create_directories(file.parent_path());
        writeAll(file, c.settings);
        const fs::path oldDay = storeDayBefore(support, 200);
        ASSERT_TRUE(fs::exists(oldDay));

        AppProcess app(dir.path());
        app.start();
        // The snapshot writer is composed after the retention run has finished.
        ASSERT_TRUE(waitUntil([&] { return fs::exists(support / "mcp" / "snapshot.json"); }, 60000))
            << app.standardError();

        EXPECT_EQ(fs::exists(oldDay), !c.parsable);
        const fs::path copy = file.parent_path() / "OstrelPosture.ini.corrupt";
        const std::string line = "OSTREL: set aside " + file.string() + " as " + copy.filename().string() + " (";
        const std::string said = app.standardError();
        const auto first = said.find(line);
        EXPECT_EQ(first != std::string::npos, !c.parsable) << said;
        if (c.parsable) continue;
        EXPECT_EQ(said.find(line, first + 1), std::string::npos) << said;
        EXPECT_EQ(readAll(copy), c.settings);
        EXPECT_EQ(readAll(file).find("ostrel.retention"), std::string::npos) << "the launch started from defaults";
    }
}

}  // namespace
}  // namespace ostrel::test
