// The application's settings file as a first launch leaves it, a settings file that cannot be read or parsed, and
// the keep period that later launches prune by.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppProcess.hpp"
#include "SeededDays.hpp"
#include "TempDir.hpp"
#include "WaitUntil.hpp"

#include "Settings/SettingsStore.hpp"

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

// One launch, until its start-up has run retention (the snapshot writer is composed after it) and it has quit
// again; returns what it wrote on standard error.
std::string launchPastRetention(const fs::path& root, const fs::path& support) {
    const fs::path snapshot = support / "mcp" / "snapshot.json";
    fs::remove(snapshot);
    AppProcess app(root);
    app.start();
    const bool composed = waitUntil([&] { return fs::exists(snapshot); }, 60000);
    app.process.terminate();
    EXPECT_TRUE(app.process.waitForFinished(10000));
    EXPECT_TRUE(composed) << app.standardError();
    return app.standardError();
}

std::size_t occurrences(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++count;
    return count;
}

TEST(SettingsFileProcessTest, AKeepPeriodTheUserDidNotChooseDeletesNoDayUntilOneIsStored) {
    const std::string keeping = "OSTREL: keeping all days for now — ";
    const std::string resume =
        "; choose one in Settings → Privacy & Data → \"Keep my data for\" to resume deleting old days\n";
    struct Case {
        const char* what;
        std::string settings;
        bool setAside;
        // The line every launch prints while days are kept; none when the stored keep period prunes at once.
        std::function<std::string(const fs::path& file)> waiting;
    };
    const std::vector<Case> cases = {
        {"a stray line before the section, keeping all", "\"\n[General]\nostrel.retention=forever\n", true,
         [&](const fs::path& file) {
             return keeping + "no keep period has been chosen since the settings were set aside as " + file.string() +
                    ".corrupt" + resume;
         }},
        {"a keep period this version does not know", "[General]\nostrel.retention=y2\n", false,
         [&](const fs::path& file) {
             return keeping + "the keep period \"y2\" stored in " + file.string() + " is not one this version knows" +
                    resume;
         }},
        // Qt reads it as no value, but a value was stored: a newer version's, one this build cannot load.
        {"a keep period Qt cannot load", "[General]\nostrel.retention=@Invalid()\n", false,
         [&](const fs::path& file) {
             return keeping + "the keep period stored in " + file.string() + " is not one this version knows" + resume;
         }},
        // The control: a keep period the user chose prunes in the first launch.
        {"a readable file keeping 90 days", "[General]\nostrel.retention=d90\n", false, nullptr},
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
        const fs::path copy = file.parent_path() / "OstrelPosture.ini.corrupt";
        const std::string setAsideLine =
            "OSTREL: set aside " + file.string() + " as " + copy.filename().string() + " (";

        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE(launch);
            const std::string said = launchPastRetention(dir.path(), support);
            EXPECT_EQ(occurrences(said, setAsideLine), c.setAside && launch == 1 ? 1u : 0u) << said;
            if (!c.waiting) {
                EXPECT_FALSE(fs::exists(oldDay));
                EXPECT_EQ(said.find(keeping), std::string::npos) << said;
                break;
            }
            EXPECT_TRUE(fs::exists(oldDay));
            EXPECT_EQ(occurrences(said, c.waiting(file)), 1u) << said;
        }
        if (!c.waiting) continue;
        if (c.setAside) {
            EXPECT_EQ(readAll(copy), c.settings);
            EXPECT_EQ(readAll(file).find("ostrel.retention"), std::string::npos)
                << "the launches started from defaults";
        } else {
            EXPECT_NE(readAll(file).find(c.settings.substr(c.settings.find("ostrel.retention="))), std::string::npos)
                << "the unknown value stays";
        }

        // A keep period stored again, as the settings window stores the user's choice.
        SettingsText::store(*openSettingsFile(QString::fromStdString(file.string())), SettingsKey::retention,
                            QStringLiteral("d90"));
        const std::string said = launchPastRetention(dir.path(), support);
        EXPECT_FALSE(fs::exists(oldDay));
        EXPECT_EQ(said.find(keeping), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace ostrel::test
