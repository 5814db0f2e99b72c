// The application's settings file as a first launch leaves it, a settings file that cannot be read or parsed, and
// the keep period that later launches prune by.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AppProcess.hpp"
#include "FileOpened.hpp"
#include "ModesBite.hpp"
#include "MountNamespace.hpp"
#include "OddFiles.hpp"
#include "RetentionOutcome.hpp"
#include "RewriteInPlace.hpp"
#include "SeededDays.hpp"
#include "TempDir.hpp"
#include "TextLines.hpp"
#include "WaitUntil.hpp"

#include "Settings/LaunchSettingsFolder.hpp"
#include "Settings/SettingsFolderLock.hpp"
#include "Settings/SettingsStore.hpp"
#include "Settings/WriterCopies.hpp"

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

// A link to nowhere is a first launch too: the file the launch makes where it points is as private as any.
TEST(SettingsFileProcessTest, FirstLaunchKeepsTheSettingsPrivateUnderAnOpenUmask) {
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "a link to nowhere in the file's place" : "no file yet");
        TempDir dir;
        const fs::path folder = dir / "config" / "OstrelPosture";
        const fs::path file = folder / "OstrelPosture.ini";
        const fs::path target = dir / "elsewhere" / "settings.ini";
        if (throughLink) {
            fs::create_directories(folder);
            fs::create_directories(target.parent_path());
            fs::create_symlink(target, file);
        }
        AppProcess app(dir.path());
        {
            ScopedUmask open(022);
            app.start();
            ASSERT_TRUE(app.process.waitForStarted(5000));
        }
        // Launch tracking writes the installation moment after its first key: the file has been rewritten by then.
        ASSERT_TRUE(waitUntil(
            [&] { return fs::exists(file) && readAll(file).find("installedAt") != std::string::npos; }, 60000))
            << app.standardError();
        if (throughLink) {
            EXPECT_EQ(fs::read_symlink(file), target) << "the save went through the link";
            EXPECT_EQ(modeOf(target), 0600u);
            continue;
        }
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(modeOf(dir / "config"), 0700u);
    }
}

TEST(SettingsFileProcessTest, UnreadableSettingsAreNamedOnceAndTheLaunchGoesOnFromDefaults) {
    TempDir dir;
    const fs::path file = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
    fs::create_directories(file);  // a folder where the file should be
    AppProcess app(dir.path());
    app.env.insert("OSTREL_SMOKE", "1");
    app.start();
    ASSERT_TRUE(app.process.waitForFinished(60000));
    const std::string line = "OSTREL: settings file " + file.string() +
                             " is a folder where a file should be — left as it is; starting from defaults, and "
                             "changes last until the application quits\n";
    const std::string said = app.standardError();
    const auto first = said.find(line);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << said;
}

// One launch, until its start-up is composed (the snapshot writer comes last) and has said what came of its deletion
// of old days, and it has quit again on SIGTERM; returns what it wrote on standard error. With
// `modesBite`, root's launch loses its power over file modes.
// `arrange`, where given, readies the launch before it starts (runs it in another mount namespace, say).
std::string launchPastRetention(const fs::path& root, const fs::path& support, bool modesBite = false, int laterS = 0,
                                const std::function<void(AppProcess&)>& arrange = {}) {
    const fs::path snapshot = support / "mcp" / "snapshot.json";
    fs::remove(snapshot);
    AppProcess app(root);
    if (modesBite) letModesBite(app);
    launchLater(app, laterS);
    if (arrange) arrange(app);
    watchRetention(app);
    app.start();
    const bool composed = waitUntil([&] { return fs::exists(snapshot); }, 60000) && waitForRetention(app);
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
        // The control: a keep period the user chose prunes from the second launch that finds it.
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
            const std::string said = launchPastRetention(dir.path(), support, false, launch == 2 ? tenMinutesOnS : 0);
            EXPECT_EQ(occurrences(said, setAsideLine), c.setAside && launch == 1 ? 1u : 0u) << said;
            if (!c.waiting) {
                EXPECT_EQ(fs::exists(oldDay), launch == 1);
                EXPECT_EQ(occurrences(said, keeping), launch == 1 ? 1u : 0u) << said;
                continue;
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

        // A keep period stored again by another process: it deletes at a launch ten minutes after the first that finds it.
        openSettingsFile(QString::fromStdString(file.string()))->store(SettingsKey::retention, QStringLiteral("d90"));
        EXPECT_EQ(occurrences(launchPastRetention(dir.path(), support), keeping), 1u);
        EXPECT_TRUE(fs::exists(oldDay));
        const std::string said = launchPastRetention(dir.path(), support, false, tenMinutesOnS);
        EXPECT_FALSE(fs::exists(oldDay));
        EXPECT_EQ(said.find(keeping), std::string::npos) << said;
    }
}

// The table below is long (two launches a case): each of its parts runs the cases whose place in it is the part's
// number, counting in steps of the number of parts, so that the parts spread over the runner's shards.
class StoredFileCasesTest : public testing::TestWithParam<int> {
public:
    static constexpr int parts = 4;
};

// Stored files a launch cannot use as they stand. Each is named in its own lines, once a launch, beside one engine
// line; the launch goes on, ends on SIGTERM, keeps the 200-day-old day where the keep period is unknown, and leaves
// the file as it was.
TEST_P(StoredFileCasesTest, AStoredFileTheLaunchCannotUseIsNamedLeftAsItIsAndKeepsTheDaysItMustKeep) {
    struct Paths {
        fs::path folder;  // the settings folder
        fs::path file;    // the settings file
        fs::path support;
        fs::path elsewhere;  // outside both, for what a link points to
    };
    const std::string leftAlone =
        " — left as it is; starting from defaults, and changes last until the application quits";
    const std::string keeping = "OSTREL: keeping all days for now — ";
    // The keep-period line says again what the first line says is wrong with the file, and what lets it be used.
    const auto unknownKeep = [&](const std::string& fileIs,
                                 const std::string& resumesOnce = "the settings can be read") {
        return keeping + "the settings file " + fileIs +
               ", so no keep period is known; deleting old days resumes once " + resumesOnce;
    };
    // The two lines of a settings file that is left as it is: the one that names it, and the keep period's.
    // With no settings to read, the first save failed for `why`, as the writer gives it. Where no file stood, there
    // was nothing to leave as it is.
    const auto cannotStore = [&](const Paths& p, const std::string& why, bool fileThere = false) {
        const std::string fileIs = "cannot be stored (" + why + ")";
        return std::vector{"OSTREL: settings file " + p.file.string() + " " + fileIs +
                               (fileThere ? leftAlone
                                          : " — starting from defaults, and changes last until the application quits"),
                           unknownKeep(fileIs, "the settings can be stored")};
    };
    const auto cannotWrite = [](const fs::path& file, int code) {
        return "cannot write " + file.string() + ": " + std::strerror(code);
    };
    const std::string resume =
        "; choose one in Settings → Privacy & Data → \"Keep my data for\" to resume deleting old days";
    const std::string planted = "y2\nOSTREL: real model engine (planted)";
    const std::string unparsable = "\"\n[General]\nostrel.retention=forever\nostrel.onboardingCompleted=true\n";
    struct Case {
        const char* what;
        bool modesBite;
        // Returns false when the arrangement cannot be made here.
        std::function<bool(const Paths&)> arrange;
        std::function<std::vector<std::string>(const Paths&)> lines;
        bool keepsOldDay;
        // What the launches left as it was.
        std::function<void(const Paths&)> unchanged;
    };
    std::string plantedFile;
    const std::vector<Case> cases = {
        {"a FIFO in the settings file's place", false,
         [](const Paths& p) { return ::mkfifo(p.file.c_str(), 0600) == 0; },
         [&](const Paths& p) {
             return std::vector{"OSTREL: settings file " + p.file.string() + " is not a regular file" + leftAlone,
                                unknownKeep("is not a regular file")};
         },
         true, [](const Paths& p) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(p.file))); }},
        // Saves take no lock file beside the settings: a FIFO by the name Qt's save once took holds nothing up.
        {"a FIFO by the name of Qt's lock file", false,
         [](const Paths& p) {
             writeAll(p.file, "[General]\nostrel.retention=d30\n");
             return ::mkfifo((p.file.string() + ".lock").c_str(), 0600) == 0;
         },
         [](const Paths&) { return std::vector<std::string>{}; }, false,
         [](const Paths& p) {
             EXPECT_TRUE(fs::is_fifo(fs::symlink_status(p.file.string() + ".lock")));
             EXPECT_NE(readAll(p.file).find("ostrel.retention=d30\n"), std::string::npos);
         }},
        // A lookup that fails for any reason but a missing name tells nothing of what the file holds.
        {"a loop of links in the settings file's place", false,
         [](const Paths& p) {
             fs::create_symlink("OstrelPosture.ini", p.file);
             return true;
         },
         [&](const Paths& p) {
             const std::string fileIs = "cannot be looked up (" + std::string(std::strerror(ELOOP)) + ")";
             return std::vector{"OSTREL: settings file " + p.file.string() + " " + fileIs + leftAlone,
                                unknownKeep(fileIs)};
         },
         true, [](const Paths& p) { EXPECT_EQ(fs::read_symlink(p.file), "OstrelPosture.ini"); }},
        {"a settings folder that cannot be searched", true,
         [](const Paths& p) {
             writeAll(p.file, "[General]\nostrel.retention=d30\n");
             fs::permissions(p.folder, fs::perms::owner_read | fs::perms::owner_write);
             return true;
         },
         [&](const Paths& p) {
             const std::string fileIs = "cannot be looked up (" + std::string(std::strerror(EACCES)) + ")";
             return std::vector{"OSTREL: settings file " + p.file.string() + " " + fileIs + leftAlone,
                                unknownKeep(fileIs)};
         },
         true,
         [](const Paths& p) {
             fs::permissions(p.folder, fs::perms::owner_all);
             EXPECT_EQ(readAll(p.file), "[General]\nostrel.retention=d30\n");
         }},
        // A link into a volume that is not mounted, or into a folder that takes no writes: every launch would be a
        // first launch, its default keep period deleting days the user may have chosen to keep.
        {"a link into a folder that is missing", false,
         [](const Paths& p) {
             fs::create_symlink(p.elsewhere / "unmounted" / "OstrelPosture.ini", p.file);
             return true;
         },
         [&](const Paths& p) {
             return cannotStore(p, cannotWrite(p.elsewhere / "unmounted" / "OstrelPosture.ini", ENOENT));
         },
         true,
         [](const Paths& p) {
             EXPECT_EQ(fs::read_symlink(p.file), p.elsewhere / "unmounted" / "OstrelPosture.ini");
             EXPECT_FALSE(fs::exists(p.elsewhere));
         }},
        {"a link into a read-only folder", true,
         [](const Paths& p) {
             fs::create_directories(p.elsewhere);
             fs::create_symlink(p.elsewhere / "OstrelPosture.ini", p.file);
             fs::permissions(p.elsewhere, fs::perms::owner_read | fs::perms::owner_exec);
             return true;
         },
         [&](const Paths& p) { return cannotStore(p, cannotWrite(p.elsewhere / "OstrelPosture.ini", EACCES)); }, true,
         [](const Paths& p) {
             fs::permissions(p.elsewhere, fs::perms::owner_all);
             EXPECT_EQ(fs::read_symlink(p.file), p.elsewhere / "OstrelPosture.ini");
             EXPECT_TRUE(fs::is_empty(p.elsewhere));
         }},
        // With no settings to read, a launch where none can be stored is no first launch either: its default keep
        // period would delete days the user may have chosen to keep. Nothing in the path is made or changed.
        {"a settings folder that links into a missing folder", false,
         [](const Paths& p) {
             fs::remove(p.folder);
             fs::create_directory_symlink(p.elsewhere / "unmounted" / "OstrelPosture", p.folder);
             return true;
         },
         [&](const Paths& p) {
             return cannotStore(p, p.folder.string() + " links to " +
                                       (p.elsewhere / "unmounted" / "OstrelPosture").string() + ", which is missing");
         },
         true,
         [](const Paths& p) {
             EXPECT_EQ(fs::read_symlink(p.folder), p.elsewhere / "unmounted" / "OstrelPosture");
             EXPECT_FALSE(fs::exists(p.elsewhere));
         }},
        {"a config home that links into a missing folder", false,
         [](const Paths& p) {
             fs::remove_all(p.folder.parent_path());
             fs::create_directory_symlink(p.elsewhere / "unmounted", p.folder.parent_path());
             return true;
         },
         [&](const Paths& p) {
             return cannotStore(p, p.folder.parent_path().string() + " links to " +
                                       (p.elsewhere / "unmounted").string() + ", which is missing");
         },
         true,
         [](const Paths& p) {
             EXPECT_EQ(fs::read_symlink(p.folder.parent_path()), p.elsewhere / "unmounted");
             EXPECT_FALSE(fs::exists(p.elsewhere));
         }},
        {"a read-only settings folder without a file", true,
         [](const Paths& p) {
             fs::permissions(p.folder, fs::perms::owner_read | fs::perms::owner_exec);
             return true;
         },
         [&](const Paths& p) { return cannotStore(p, std::strerror(EACCES)); }, true,
         [](const Paths& p) {
             fs::permissions(p.folder, fs::perms::owner_all);
             EXPECT_TRUE(fs::is_empty(p.folder));
         }},
        // A file the user made read-only is theirs to keep, empty or not.
        {"an empty read-only settings file in a writable folder", true,
         [](const Paths& p) {
             writeAll(p.file, "");
             fs::permissions(p.file, fs::perms::owner_read);
             return true;
         },
         [&](const Paths& p) { return cannotStore(p, std::strerror(EACCES), true); }, true,
         [](const Paths& p) {
             EXPECT_EQ(readAll(p.file), "");
             EXPECT_EQ(modeOf(p.file), 0400u);
         }},
        // The controls: where the settings can be stored, no file is a first launch, also on a fresh machine. The old
        // day is older than the settings the first launch makes, so the default keep period leaves it.
        {"a writable empty settings folder", false, [](const Paths&) { return true; },
         [](const Paths&) { return std::vector<std::string>{}; }, true,
         [](const Paths& p) { EXPECT_EQ(modeOf(p.file), 0600u); }},
        {"no config home yet, as on a fresh machine", false,
         [](const Paths& p) {
             fs::remove_all(p.folder.parent_path());
             return true;
         },
         [](const Paths&) { return std::vector<std::string>{}; }, true,
         [](const Paths& p) {
             EXPECT_EQ(modeOf(p.folder), 0700u);
             EXPECT_EQ(modeOf(p.file), 0600u);
         }},
        // The user's own files beside where the link points stay theirs: the save writes through a name of its own.
        {"a link to nowhere in a folder of the user's", false,
         [](const Paths& p) {
             fs::create_directories(p.elsewhere);
             fs::create_symlink(p.elsewhere / "settings.ini", p.file);
             for (const char* name : {".tmp-settings.ini", "settings.ini.tmp"}) writeAll(p.elsewhere / name, name);
             return true;
         },
         [](const Paths&) { return std::vector<std::string>{}; }, true,
         [](const Paths& p) {
             for (const char* name : {".tmp-settings.ini", "settings.ini.tmp"})
                 EXPECT_EQ(readAll(p.elsewhere / name), name);
             EXPECT_EQ(fs::read_symlink(p.file), p.elsewhere / "settings.ini");
             EXPECT_NE(readAll(p.elsewhere / "settings.ini").find("ostrel.launchedBefore=true"), std::string::npos);
             EXPECT_EQ(std::distance(fs::directory_iterator(p.elsewhere), fs::directory_iterator()), 3);
         }},
        {"a link to a device node", false,
         [](const Paths& p) {
             fs::create_directories(p.elsewhere);
             if (!makeDeviceNode(p.elsewhere / "null")) return false;
             fs::create_symlink(p.elsewhere / "null", p.file);
             return true;
         },
         [&](const Paths& p) {
             return std::vector{"OSTREL: settings file " + p.file.string() + " is not a regular file" + leftAlone,
                                unknownKeep("is not a regular file")};
         },
         true,
         [](const Paths& p) {
             EXPECT_EQ(fs::read_symlink(p.file), p.elsewhere / "null");
             EXPECT_TRUE(fs::is_character_file(fs::symlink_status(p.elsewhere / "null")));
         }},
        {"a file Qt cannot parse, with every set-aside name taken", false,
         [&](const Paths& p) {
             writeAll(p.file, unparsable);
             writeAll(p.folder / "OstrelPosture.ini.corrupt", "");
             for (int copy = 2; copy <= 1000; ++copy)
                 writeAll(p.folder / ("OstrelPosture.ini.corrupt-" + std::to_string(copy)), "");
             return true;
         },
         [&](const Paths& p) {
             return std::vector{"OSTREL: settings file " + p.file.string() + " can neither be parsed nor set aside " +
                                    "(cannot rename " + p.file.string() + ": " + std::strerror(EEXIST) + ")" +
                                    leftAlone,
                                unknownKeep("can neither be parsed nor set aside (cannot rename " + p.file.string() +
                                            ": " + std::strerror(EEXIST) + ")")};
         },
         true, [&](const Paths& p) { EXPECT_EQ(readAll(p.file), unparsable); }},
        {"a set-aside copy in a settings folder that cannot be listed", true,
         [](const Paths& p) {
             writeAll(p.file, "[General]\nostrel.unit=kg\n");
             writeAll(p.folder / "OstrelPosture.ini.corrupt", "[General]\nostrel.retention=forever\n");
             fs::permissions(p.folder, fs::perms::owner_write | fs::perms::owner_exec);
             return true;
         },
         [&](const Paths& p) {
             return std::vector{keeping + "the settings folder " + p.folder.string() + " cannot be listed (" +
                                std::strerror(EACCES) + "), so a set-aside copy of the settings may lie there" +
                                resume};
         },
         true,
         [](const Paths& p) {
             fs::permissions(p.folder, fs::perms::owner_all);
             EXPECT_EQ(readAll(p.folder / "OstrelPosture.ini.corrupt"), "[General]\nostrel.retention=forever\n");
         }},
        {"a stored keep period holding a line feed", false,
         [&](const Paths& p) {
             openSettingsFile(QString::fromStdString(p.file.string()))
                 ->store(SettingsKey::retention, QString::fromStdString(planted));
             plantedFile = readAll(p.file);
             return true;
         },
         [&](const Paths& p) {
             return std::vector{keeping + "the keep period \"y2\\nOSTREL: real model engine (planted)\" stored in " +
                                p.file.string() + " is not one this version knows" + resume};
         },
         true,
         [&](const Paths& p) {
             EXPECT_NE(readAll(p.file).find(plantedFile.substr(plantedFile.find("ostrel.retention="))),
                       std::string::npos);
         }},
        {"a calibration profile that cannot be read", true,
         [](const Paths& p) {
             writeAll(p.support / "calibration.json", "{}");
             fs::permissions(p.support / "calibration.json", fs::perms::none);
             return true;
         },
         [](const Paths& p) {
             return std::vector{"OSTREL: ignoring " + (p.support / "calibration.json").string() + ": " +
                                std::strerror(EACCES)};
         },
         // The settings hold no keep period and nothing was set aside: the default would prune, but the old day is older
         // than the settings the first launch made.
         true, [](const Paths& p) { EXPECT_EQ(readAll(p.support / "calibration.json"), "{}"); }},
    };
    const bool modesBite = modesCanBite();
    std::vector<std::string> skipped;
    for (std::size_t place = static_cast<std::size_t>(GetParam()); place < cases.size();
         place += StoredFileCasesTest::parts) {
        const Case& c = cases[place];
        SCOPED_TRACE(c.what);
        if (c.modesBite && !modesBite) {
            skipped.push_back(c.what);
            continue;
        }
        TempDir dir;
        const Paths paths{.folder = dir / "config" / "OstrelPosture",
                          .file = dir / "config" / "OstrelPosture" / "OstrelPosture.ini",
                          .support = dir / "data" / "OstrelPosture",
                          .elsewhere = dir / "elsewhere"};
        fs::create_directories(paths.folder);
        const fs::path oldDay = storeDayBefore(paths.support, 200);
        if (!c.arrange(paths)) {
            skipped.push_back(c.what);
            continue;
        }
        const std::vector<std::string> lines = c.lines(paths);
        const auto aboutTheFile = [&](const std::string& line) {
            return line.find(paths.file.string()) != std::string::npos;
        };
        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE(launch);
            const std::string said =
                launchPastRetention(dir.path(), paths.support, c.modesBite, launch == 2 ? tenMinutesOnS : 0);
            const std::vector<std::string> saidLines = linesOf(said);
            for (const std::string& line : lines)
                EXPECT_EQ(std::count(saidLines.begin(), saidLines.end(), line), 1) << line << "\nin:\n" << said;
            EXPECT_EQ(std::count_if(saidLines.begin(), saidLines.end(), aboutTheFile),
                      std::count_if(lines.begin(), lines.end(), aboutTheFile))
                << said;
            EXPECT_EQ(std::count_if(saidLines.begin(), saidLines.end(),
                                    [](const std::string& s) {
                                        return s.starts_with("OSTREL: real model engine (") ||
                                               s == "OSTREL: no model — simulated engine" ||
                                               s == "OSTREL: model load failed — simulated fallback";
                                    }),
                      1)
                << said;
            // A keep period deletes only at a launch ten minutes after the first that finds it.
            EXPECT_EQ(fs::exists(oldDay), c.keepsOldDay || launch == 1);
        }
        c.unchanged(paths);
        // The launch's stand-in for the settings went with it.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with("ostrel-settings-")) << entry.path();
    }
    if (!skipped.empty()) {
        std::string names;
        for (const std::string& name : skipped) names += "\n  " + name;
        GTEST_SKIP() << "these cases need root's power over file modes dropped (setpriv) or a device node (mknod), "
                        "which this machine refuses:"
                     << names;
    }
}

INSTANTIATE_TEST_SUITE_P(SettingsFileProcessTest, StoredFileCasesTest, testing::Range(0, StoredFileCasesTest::parts));

// The stand-in folders in the runtime folder `root`.
std::vector<std::string> standInsIn(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename().string().starts_with("ostrel-settings-")) names.push_back(entry.path().filename());
    return names;
}

// A launch that leaves the settings alone keeps its own in a stand-in folder named by its pid and a random part. The
// smoke check's exit takes its folder with it; one a killed launch left is removed by the next launch, whatever
// that does.
TEST(SettingsFileProcessTest, StandInsOfLaunchesThatAreGoneGoWithTheNextLaunch) {
    TempDir dir;
    const fs::path file = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const fs::path support = dir / "data" / "OstrelPosture";

    AppProcess killed(dir.path());
    killed.start();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(support / "mcp" / "snapshot.json"); }, 60000))
        << killed.standardError();
    const std::vector<std::string> standIns = standInsIn(dir.path());
    ASSERT_EQ(standIns.size(), 1u);
    const std::string killedFolder = standIns.front();
    EXPECT_EQ(launchFolderOwner(killedFolder), static_cast<pid_t>(killed.process.processId())) << killedFolder;
    killed.process.kill();
    ASSERT_TRUE(killed.process.waitForFinished(30000));
    ASSERT_TRUE(fs::is_directory(dir / killedFolder)) << "a killed launch removes nothing";

    AppProcess smoke(dir.path());
    smoke.env.insert("OSTREL_SMOKE", "1");
    smoke.start();
    ASSERT_TRUE(smoke.process.waitForFinished(60000));
    EXPECT_NE(smoke.standardError().find("OSTREL_SMOKE: statusItem"), std::string::npos) << smoke.standardError();
    EXPECT_EQ(standInsIn(dir.path()), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file)));
}

// A home for launches: the settings file holding `settings`, and a day 200 days old in the data folder.
struct SeededHome {
    explicit SeededHome(const std::string& settings) {
        fs::create_directories(file.parent_path());
        writeAll(file, settings);
        oldDay = storeDayBefore(support, 200);
    }
    TempDir dir;
    fs::path file = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
    fs::path support = dir / "data" / "OstrelPosture";
    fs::path snapshot = support / "mcp" / "snapshot.json";
    fs::path oldDay;
};

// What a launch run until its engine was composed left: whether it got so far and ended on SIGTERM, and its snapshot.
struct LaunchRun {
    bool started = false;
    std::string snapshot;
};

// Runs a launch started with watchRetention until its engine is composed (the engine's line comes once the model is
// open, the snapshot once the engine runs), it has said what came of its deletion of old days and, where
// `onboardingShows`, the onboarding has shown after it; then ends it on SIGTERM.
LaunchRun runUntilTheEngine(AppProcess& app, const fs::path& snapshot, bool onboardingShows = false) {
    const bool started = waitUntil(
        [&] {
            const std::string said = app.standardError();
            return fs::exists(snapshot) && said.find("model engine (") != std::string::npos &&
                   said.find(retentionOutcome) != std::string::npos &&
                   (!onboardingShows || said.find("OSTREL_ONBOARDING: shown") != std::string::npos);
        },
        60000);
    LaunchRun run{.started = false, .snapshot = fs::exists(snapshot) ? readAll(snapshot) : ""};
    app.process.terminate();
    run.started = app.process.waitForFinished(10000) && started;
    return run;
}

// The settings are what Qt reads from the file: a comment line (Qt flags "#", most INI files' comment) keeps none of
// the user's choices from use, and the user's text is kept beside the file before the first save drops the line. The
// control: a file Qt reads nothing from is set aside, and the launch starts from defaults.
TEST(SettingsFileProcessTest, ASettingsFileWithACommentLineIsReadAsQtReadsIt) {
    struct Case {
        const char* what;
        std::string settings;
        bool readAsIs;
    };
    const std::vector<Case> cases = {
        {"a comment line",
         "# mine: pounds, and keep my days\n[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\n"
         "ostrel.retention=forever\nostrel.unit=lb\n",
         true},
        {"a stray quote before the section",
         "\"\n[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\nostrel.retention=forever\n"
         "ostrel.unit=lb\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SeededHome home(c.settings);
        const TempDir& dir = home.dir;
        const fs::path& file = home.file;
        const fs::path& snapshot = home.snapshot;
        const fs::path& oldDay = home.oldDay;

        AppProcess app(dir.path());
        watchRetention(app);
        app.start();
        const LaunchRun run = runUntilTheEngine(app, snapshot, !c.readAsIs);
        ASSERT_TRUE(run.started) << app.standardError();
        const std::string& snapshotText = run.snapshot;
        const std::string said = app.standardError();
        EXPECT_TRUE(fs::exists(oldDay)) << "kept for good, or kept while no keep period is known";
        EXPECT_EQ(said.find("OSTREL_ONBOARDING: shown") == std::string::npos, c.readAsIs) << said;
        EXPECT_EQ(said.find("OSTREL: set aside " + file.string()) == std::string::npos, c.readAsIs) << said;
        // With the MCP link on, the snapshot carries the unit; the default here is kilograms.
        EXPECT_EQ(snapshotText.find("\"unit\":\"lb\"") != std::string::npos, c.readAsIs) << snapshotText;
        if (!c.readAsIs) continue;
        // The first launch to read it keeps every day, and says which keep period it read.
        EXPECT_EQ(occurrences(said, "keeping all days"), 1u) << said;
        EXPECT_NE(said.find("this one read Keep all"), std::string::npos) << "the keep period was read: " << said;
        EXPECT_EQ(readAll(file.parent_path() / "OstrelPosture.ini.kept"), c.settings);
        const std::string stored = readAll(file);
        for (const char* line : {"ostrel.onboardingCompleted=true\n", "ostrel.retention=forever\n", "ostrel.unit=lb\n",
                                 "ostrel.launchedBefore=true\n"})
            EXPECT_NE(stored.find(line), std::string::npos) << line << stored;
    }
}

// Two processes that store into one settings file at once: each save reads the other's keys again under the folder's
// lock and lays its own over them, so none is lost.
TEST(SettingsFileProcessTest, TwoProcessesStoringAtOnceLoseNothing) {
    TempDir dir;
    const fs::path file = dir / "OstrelPosture.ini";
    writeAll(file, "[General]\nostrel.unit=lb\n");
    constexpr int keysEach = 40;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const char* prefix : {"first", "second"}) {
        auto& writer = writers.emplace_back(std::make_unique<QProcess>());
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start(OSTREL_SETTINGS_WRITER, {QString::fromStdString(file.string()), prefix, QString::number(keysEach)});
        ASSERT_TRUE(writer->waitForStarted(5000));
    }
    // Both are up before either stores; the signal goes out to each at once, not when the other is waited for.
    for (auto& writer : writers) writer->write("go\n");
    for (auto& writer : writers) ASSERT_TRUE(writer->waitForBytesWritten(5000));
    for (auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(60000));
        EXPECT_EQ(writer->exitCode(), 0);
    }
    const auto read = readSettingsFile(file);
    ASSERT_TRUE(read);
    const QVariantMap& values = read.value().values;
    EXPECT_EQ(values.size(), 2 * keysEach + 1);
    for (const char* prefix : {"first", "second"}) {
        for (int n = 0; n < keysEach; ++n) {
            EXPECT_EQ(values.value(QString("%1.%2").arg(prefix).arg(n)).toString(), QString::number(n)) << prefix << n;
        }
    }
    EXPECT_EQ(values.value("ostrel.unit").toString(), "lb");
}

// A store made while another process holds the settings folder's lock waits for it; a process that exits before any
// later try (no event loop ran) tries once more as it exits, and the change lands.
TEST(SettingsFileProcessTest, AStoreThatWaitsForTheLockLandsAsTheProcessExits) {
    TempDir dir;
    const fs::path file = dir / "OstrelPosture.ini";
    writeAll(file, "[General]\nostrel.unit=lb\n");
    std::optional<SettingsFolderLock> held;
    auto lock = SettingsFolderLock::take(dir.path(), std::chrono::milliseconds(0));
    ASSERT_TRUE(lock);
    held.emplace(std::move(lock).value());

    QProcess writer;
    writer.setProcessChannelMode(QProcess::SeparateChannels);
    writer.start(OSTREL_SETTINGS_WRITER, {QString::fromStdString(file.string()), "late", "1", "--exit-on-signal"});
    ASSERT_TRUE(writer.waitForStarted(5000));
    writer.write("go\n");
    ASSERT_TRUE(waitUntil([&] { return writer.canReadLine() || writer.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(writer.readLine().toStdString(), "stored\n");
    EXPECT_EQ(readAll(file), "[General]\nostrel.unit=lb\n") << "nothing saved past the lock";

    held.reset();
    writer.write("exit\n");
    ASSERT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitCode(), 0);
    EXPECT_EQ(readAll(file), "[General]\nlate.0=0\nostrel.unit=lb\n");
    EXPECT_EQ(writer.readAllStandardError().toStdString(),
              "OSTREL: settings file " + file.string() + " waits until another process's save in " +
                  dir.path().string() + " ends — changes are saved once it has\n");
}

// How the writer that rewrites the settings file in place is told to write its text back: 0.2 s after the program
// first looked at the file (or stored), or only once the program has said that it waits for it, as a long rewrite
// makes it.
struct RewriteCase {
    const char* what;
    const char* delay;
    bool untilSaid;
};
const RewriteCase rewriteCases[] = {
    {"written back 0.2 s later", "0.2", false},
    {"written back once the program says it waits", "0", true},
};

// The next line the process writes on standard output, waiting for it with the event loop turning.
std::string nextLine(QProcess& process) {
    if (!waitUntil([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 60000)) return {};
    return process.readLine().toStdString();
}

// Another process rewrites the settings file in place as the program starts (`generator > OstrelPosture.ini`): it has
// truncated the file and writes the same text back through the same descriptor. The launch reads the user's settings
// once the writer is done: no first launch, so no onboarding, the unit and the keep period kept, and the 200-day-old
// day with them.
TEST(SettingsFileProcessTest, ALaunchWhileAnotherProcessRewritesTheSettingsIsNoFirstLaunch) {
    const std::string users =
        "[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\n"
        "ostrel.retention=forever\nostrel.unit=lb\n";
    for (const RewriteCase& c : rewriteCases) {
        SCOPED_TRACE(c.what);
        const SeededHome home(users);
        const TempDir& dir = home.dir;
        const fs::path& file = home.file;
        const fs::path& snapshot = home.snapshot;
        const fs::path& oldDay = home.oldDay;
        RewriteInPlace writer(file, users, c.delay);
        ASSERT_TRUE(writer.truncated);
        FileOpened looked(file);
        ASSERT_TRUE(looked.watching);

        AppProcess app(dir.path());
        watchRetention(app);
        app.start();
        ASSERT_TRUE(app.process.waitForStarted(5000));
        const std::string waits = "OSTREL: settings file " + file.string() +
                                  " is being written by another process — it is read once that process closes it\n";
        // The text comes back only once the program has met the emptied file, never before its first look.
        ASSERT_TRUE(waitUntil([&] { return looked.opened(); }, 60000)) << app.standardError();
        if (c.untilSaid) {
            ASSERT_TRUE(waitUntil([&] { return app.standardError().find(waits) != std::string::npos; }, 60000))
                << app.standardError();
        }
        writer.writeBack();
        ASSERT_TRUE(writer.waitWritten());
        const LaunchRun run = runUntilTheEngine(app, snapshot);
        ASSERT_TRUE(run.started) << app.standardError();
        const std::string& snapshotText = run.snapshot;
        const std::string said = app.standardError();
        EXPECT_EQ(said.find("OSTREL_ONBOARDING: shown"), std::string::npos) << said;
        EXPECT_EQ(occurrences(said, "keeping all days"), 1u) << said;
        EXPECT_NE(said.find("this one read Keep all"), std::string::npos) << said;
        EXPECT_TRUE(fs::exists(oldDay));
        EXPECT_NE(snapshotText.find("\"unit\":\"lb\""), std::string::npos) << snapshotText;
        if (c.untilSaid) {
            EXPECT_EQ(occurrences(said, waits), 1u) << said;
        }
        const std::string stored = readAll(file);
        for (const char* line : {"ostrel.onboardingCompleted=true\n", "ostrel.retention=forever\n", "ostrel.unit=lb\n"})
            EXPECT_NE(stored.find(line), std::string::npos) << line << stored;
    }
}

// Another process rewrites the settings file in place while a process of the program stores a key: the store saves
// nothing over the emptied file, and lands over the writer's text from the event loop once the writer has closed it.
TEST(SettingsFileProcessTest, AStoreWhileAnotherProcessRewritesTheSettingsLandsOverItsText) {
    const std::string users = "[General]\nostrel.retention=forever\nostrel.unit=lb\n";
    for (const RewriteCase& c : rewriteCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir / "OstrelPosture.ini";
        writeAll(file, users);
        QProcess program;
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(OSTREL_SETTINGS_WRITER,
                      {QString::fromStdString(file.string()), "late", "1", "--store-on-signal"});
        ASSERT_EQ(nextLine(program), "opened\n");
        RewriteInPlace writer(file, users, c.delay);
        ASSERT_TRUE(writer.truncated);

        program.write("store\n");
        ASSERT_EQ(nextLine(program), "stored\n");
        EXPECT_EQ(readAll(file), "") << "nothing saved over the emptied file";
        const std::string waits = "OSTREL: settings file " + file.string() +
                                  " is being written by another process — changes are saved once that process "
                                  "has finished writing it\n";
        std::string said;
        if (c.untilSaid) {
            ASSERT_TRUE(waitUntil(
                [&] {
                    said += program.readAllStandardError().toStdString();
                    return said.find(waits) != std::string::npos;
                },
                60000))
                << said;
        }
        writer.writeBack();
        ASSERT_TRUE(writer.waitWritten());
        EXPECT_TRUE(waitUntil(
            [&] { return readAll(file) == "[General]\nlate.0=0\nostrel.retention=forever\nostrel.unit=lb\n"; }, 60000))
            << readAll(file);
        program.write("exit\n");
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0);
        said += program.readAllStandardError().toStdString();
        if (c.untilSaid) {
            EXPECT_EQ(said, waits);
        } else {
            EXPECT_TRUE(said.empty() || said == waits) << said;
        }
    }
}

// A process whose first save waits for another process's save, whose next save lands, and whose last save waits as it
// ends: its ending gives that save a last try while everything the try uses still stands, and the change lands.
TEST(SettingsFileProcessTest, ASaveStillWaitingAsTheProcessEndsLandsAfterOthersWaitedAndLanded) {
    TempDir dir;
    const fs::path file = dir / "OstrelPosture.ini";
    writeAll(file, "[General]\nostrel.unit=lb\n");
    std::optional<SettingsFolderLock> held;
    const auto holdTheLock = [&] {
        auto lock = SettingsFolderLock::take(dir.path(), std::chrono::milliseconds(0));
        if (lock) held.emplace(std::move(lock).value());
        return held.has_value();
    };
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(OSTREL_SETTINGS_WRITER, {QString::fromStdString(file.string()), "step", "--each-line"});
    ASSERT_EQ(nextLine(program), "opened\n");
    const auto storeNext = [&] {
        program.write("\n");
        return nextLine(program) == "stored\n";
    };

    ASSERT_TRUE(holdTheLock());
    ASSERT_TRUE(storeNext());
    EXPECT_EQ(readAll(file), "[General]\nostrel.unit=lb\n") << "the first save waits";
    held.reset();
    ASSERT_TRUE(storeNext());
    EXPECT_EQ(readAll(file), "[General]\nostrel.unit=lb\nstep.0=0\nstep.1=1\n");
    ASSERT_TRUE(holdTheLock());
    ASSERT_TRUE(storeNext());
    EXPECT_EQ(readAll(file), "[General]\nostrel.unit=lb\nstep.0=0\nstep.1=1\n") << "the last save waits";
    held.reset();

    program.closeWriteChannel();
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(readAll(file), "[General]\nostrel.unit=lb\nstep.0=0\nstep.1=1\nstep.2=2\n");
    EXPECT_EQ(program.readAllStandardError().toStdString(),
              "OSTREL: settings file " + file.string() + " waits until another process's save in " +
                  dir.path().string() + " ends — changes are saved once it has\n");
}

// A process that keeps the settings file open for writing without changing it (a shell's `exec 3<>`) is not rewriting
// it: once it has stayed unchanged for a while, a store goes over it, from the event loop or as the storing process
// ends, and the file it keeps open stays beside under a kept-copy name, where anything it writes later lands. A copy
// whose holder closed it without writing goes as the storing process ends; one still held then stays.
TEST(SettingsFileProcessTest, AStoreGoesOverAFileAnotherProcessKeepsOpenAndKeepsThatFileBeside) {
    const std::string users = "[General]\nostrel.retention=forever\nostrel.unit=lb\n";
    const std::string stored = "[General]\nlate.0=0\nostrel.retention=forever\nostrel.unit=lb\n";
    for (const bool atTheEnd : {false, true}) {
        SCOPED_TRACE(atTheEnd ? "as the storing process ends, the file still held" : "from the event loop");
        TempDir dir;
        const fs::path file = dir / "OstrelPosture.ini";
        const fs::path copy = dir / "OstrelPosture.ini.kept";
        writeAll(file, users);
        int holder = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        QProcess program;
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(OSTREL_SETTINGS_WRITER, {QString::fromStdString(file.string()), "late", "1",
                                               atTheEnd ? "--exit-on-signal" : "--store-on-signal"});
        if (!atTheEnd) {
            ASSERT_EQ(nextLine(program), "opened\n");
        }
        program.write("store\n");
        ASSERT_EQ(nextLine(program), "stored\n");
        if (!atTheEnd) {
            EXPECT_TRUE(waitUntil([&] { return readAll(file) == stored; }, 60000)) << readAll(file);
            ::close(std::exchange(holder, -1));
        }
        program.write("exit\n");
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(readAll(file), stored);
        const std::string said = program.readAllStandardError().toStdString();
        EXPECT_EQ(said.find("is not saved"), std::string::npos) << said;
        EXPECT_NE(said.find("OSTREL: kept a copy of " + file.string() + " as OstrelPosture.ini.kept (another process "
                            "has it open for writing"),
                  std::string::npos)
            << said;
        EXPECT_EQ(fs::exists(copy), atTheEnd);
        if (holder >= 0) {
            ASSERT_GE(::lseek(holder, 0, SEEK_END), 0);
            ASSERT_EQ(::write(holder, "late.1=1\n", 9), 9);
            ::close(holder);
            EXPECT_EQ(readAll(copy), users + "late.1=1\n") << "the holder's write lands in the copy";
        }
    }
}

// A quit asked for while the launch waits for another process's rewrite of the settings file (a logout as the program
// starts) ends the program at once with status 0, before it uses the file: nothing is saved over it or deleted, and
// nothing is said but the wait.
TEST(SettingsFileProcessTest, AQuitDuringTheLaunchsWaitForARewriteEndsTheProgramAndLeavesEverything) {
    const std::string users = "[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\nostrel.unit=lb\n";
    const SeededHome home(users);
    RewriteInPlace writer(home.file, users);
    ASSERT_TRUE(writer.truncated);
    AppProcess app(home.dir.path());
    app.start();
    ASSERT_TRUE(app.process.waitForStarted(5000));
    const std::string waits = "OSTREL: settings file " + home.file.string() +
                              " is being written by another process — it is read once that process closes it\n";
    ASSERT_TRUE(waitUntil([&] { return app.standardError().find(waits) != std::string::npos; }, 60000))
        << app.standardError();

    app.process.terminate();
    ASSERT_TRUE(app.process.waitForFinished(60000));
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 0);
    // The status item comes before the settings: offscreen, it says that there is no tray.
    std::vector<std::string> said = linesOf(app.standardError());
    std::erase(said, "OSTREL: no system tray — status item hidden");
    EXPECT_EQ(said, linesOf(waits));
    EXPECT_EQ(readAll(home.file), "") << "the writer still holds it";
    EXPECT_TRUE(fs::exists(home.oldDay));
    EXPECT_FALSE(fs::exists(home.snapshot));
    writer.writeBack();
    ASSERT_TRUE(writer.waitWritten());
    EXPECT_EQ(readAll(home.file), users);
}

// Another program writes the settings file in two parts through one descriptor as the program starts (a slow
// `generator > OstrelPosture.ini`), pausing long after the first: the launch's save goes over the file once it has
// stayed unchanged a while, and keeps the file the writer has open beside it, named by a line; the second part lands
// there. Nothing the writer wrote is lost, the launch's own change is saved, and the 200-day-old day the whole text
// keeps "forever" is kept through two launches, while that copy lies beside.
TEST(SettingsFileProcessTest, AWritersSecondPartAfterAPauseLandsInACopyBesideAndNoDayIsLost) {
    const std::string first = "[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\n";
    const std::string second = "ostrel.retention=forever\nostrel.unit=lb\n";
    const SeededHome home(first);
    const fs::path copy = home.file.parent_path() / "OstrelPosture.ini.kept";
    RewriteInPlace writer(home.file, second, "0", RewriteInPlace::Opening::append);
    ASSERT_TRUE(writer.truncated);

    AppProcess app(home.dir.path());
    watchRetention(app);
    app.start();
    ASSERT_TRUE(app.process.waitForStarted(5000));
    const std::string kept = "OSTREL: kept a copy of " + home.file.string() +
                             " as OstrelPosture.ini.kept (another process has it open for writing: whatever it "
                             "writes from now on lands in the copy, not in the settings saved over it)\n";
    // The second part comes only once the launch's save has gone over the first, however long that took.
    ASSERT_TRUE(waitUntil([&] { return app.standardError().find(kept) != std::string::npos; }, 60000))
        << app.standardError();
    writer.writeBack();
    ASSERT_TRUE(writer.waitWritten());
    const LaunchRun run = runUntilTheEngine(app, home.snapshot);
    ASSERT_TRUE(run.started) << app.standardError();
    EXPECT_EQ(occurrences(app.standardError(), kept), 1u) << app.standardError();
    EXPECT_EQ(readAll(copy), first + second);
    const std::string stored = readAll(home.file);
    for (const char* line : {"ostrel.launchedBefore=true\n", "ostrel.onboardingCompleted=true\n"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << stored;
    EXPECT_TRUE(fs::exists(home.oldDay));

    const std::string said = launchPastRetention(home.dir.path(), home.support);
    EXPECT_TRUE(fs::exists(home.oldDay)) << said;
    EXPECT_EQ(readAll(copy), first + second);
    EXPECT_FALSE(fs::exists(home.file.parent_path() / "OstrelPosture.ini.kept-2"));
}

// A copy kept for a writer that still held it as the program ended is remembered in the data folder, and looked at
// again at the next launch: one whose writer closed it without writing goes, and is forgotten; one its writer wrote
// more into stays, remembered, named by one line.
TEST(SettingsFileProcessTest, ACopyKeptForAWriterGoesAtTheNextLaunchOnceItsWriterIsDoneUnlessItHoldsMore) {
    const std::string users =
        "[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\nostrel.retention=forever\n";
    const struct {
        const char* what;
        std::string written;  // by the writer into the copy, after the program ended
    } cases[] = {
        {"its writer closes it without writing", ""},
        {"its writer writes more into it", "ostrel.retention=d30\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SeededHome home(users);
        const fs::path copy = home.file.parent_path() / "OstrelPosture.ini.kept";
        const WriterCopies record(home.support);
        {
            RewriteInPlace writer(home.file, c.written, "0", RewriteInPlace::Opening::append);
            ASSERT_TRUE(writer.truncated);
            AppProcess app(home.dir.path());
            watchRetention(app);
            app.start();
            ASSERT_TRUE(waitUntil(
                [&] { return app.standardError().find("OSTREL: kept a copy of " + home.file.string()) != std::string::npos; },
                60000))
                << app.standardError();
            ASSERT_TRUE(runUntilTheEngine(app, home.snapshot).started) << app.standardError();
            const auto remembered = record.all();
            ASSERT_TRUE(remembered);
            ASSERT_EQ(remembered.value().size(), 1u);
            EXPECT_EQ(remembered.value().front().copy, copy);
            EXPECT_EQ(remembered.value().front().settings, home.file);
            EXPECT_TRUE(fs::exists(copy));
            writer.writeBack();
            ASSERT_TRUE(writer.waitWritten());
        }

        const std::string said = launchPastRetention(home.dir.path(), home.support);
        const bool holdsMore = !c.written.empty();
        EXPECT_EQ(fs::exists(copy), holdsMore);
        ASSERT_TRUE(record.all());
        EXPECT_EQ(record.all().value().size(), holdsMore ? 1u : 0u);
        EXPECT_EQ(occurrences(said, "OSTREL: " + copy.string() + " holds what another process wrote into the settings "
                                    "file " + home.file.string() + " after the program saved over it"),
                  holdsMore ? 1u : 0u)
            << said;
        if (holdsMore) {
            EXPECT_EQ(readAll(copy), users + c.written);
        }
        // Keep all deletes no day: the copy holds none back, and only its own line names it.
        EXPECT_EQ(said.find("which may be the keep period you meant"), std::string::npos) << said;
    }
}

// A clearing of a copy kept for a writer that ended after the copy's removal, or before its move, left the private
// folder it made beside the copy, empty: the next launch removes it.
TEST(SettingsFileProcessTest, AnEmptyFolderAClearingLeftGoesWithTheNextLaunch) {
    const std::string users =
        "[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\nostrel.retention=forever\n";
    for (const bool copyRemoved : {true, false}) {
        SCOPED_TRACE(copyRemoved ? "ended after the copy's removal" : "ended before the copy's move");
        const SeededHome home(users);
        const fs::path copy = home.file.parent_path() / "OstrelPosture.ini.kept";
        writeAll(copy, users);
        WriterCopies record(home.support);
        ASSERT_TRUE(record.remember(WriterCopy::of(copy, home.file, FileSystem::real().identify(copy).value(), users)));
        const fs::path left = home.file.parent_path() / ".tmp-OstrelPosture.ini.kept.ostrel-k1Lled";
        fs::create_directory(left);
        if (copyRemoved) fs::remove(copy);

        const std::string said = launchPastRetention(home.dir.path(), home.support);
        EXPECT_FALSE(fs::exists(left)) << said;
        EXPECT_FALSE(fs::exists(copy));
        ASSERT_TRUE(record.all());
        EXPECT_TRUE(record.all().value().empty());
    }
}

// A record of writers' copies whose entries name files of the user's, each with that file's identity and digest, has
// the launch move or remove none of them: each entry is forgotten with a line, and the settings are read as they were.
TEST(SettingsFileProcessTest, ARecordNamingFilesOfTheUsersHasTheLaunchLeaveThemAsTheyAre) {
    const std::string users =
        "[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\nostrel.retention=forever\n";
    const SeededHome home(users);
    writeAll(home.dir / "notes.txt", "the user's own\n");
    writeAll(home.dir / "config" / "notes-2.txt", "the user's own too\n");
    const std::vector<fs::path> named = {home.dir / "notes.txt", home.file.parent_path() / ".." / "notes-2.txt",
                                         home.file, home.oldDay};
    std::vector<std::string> texts;
    WriterCopies record(home.support);
    for (const fs::path& path : named) {
        texts.push_back(readAll(path));
        ASSERT_TRUE(record.remember(
            WriterCopy::of(path, home.file, FileSystem::real().identify(path).value(), texts.back())));
    }

    const std::string said = launchPastRetention(home.dir.path(), home.support);
    for (std::size_t i = 0; i < named.size(); ++i) {
        SCOPED_TRACE(named[i].string());
        ASSERT_TRUE(fs::exists(named[i]));
        if (named[i] != home.file) {
            EXPECT_EQ(readAll(named[i]), texts[i]);
        }
        EXPECT_EQ(occurrences(said, "OSTREL: " + named[i].string() + " is remembered as a copy of the settings file " +
                                        home.file.string() + " kept for another process's writes, but it is no copy "
                                        "the program keeps — it is forgotten and left as it is\n"),
                  1u)
            << said;
    }
    for (const char* line : {"ostrel.onboardingCompleted=true\n", "ostrel.retention=forever\n"})
        EXPECT_NE(readAll(home.file).find(line), std::string::npos) << "the settings as they were";
    EXPECT_EQ(said.find("OSTREL_ONBOARDING: shown"), std::string::npos) << said;
    ASSERT_TRUE(record.all());
    EXPECT_TRUE(record.all().value().empty());
}

// A seeded home whose settings file is a link into `volume`, a folder that a launch started here mounts a tmpfs of its
// own mount namespace on, holding the settings.
struct LinkedIntoAVolume {
    explicit LinkedIntoAVolume(const std::string& settings) : home(settings), settings(settings) {
        fs::create_directories(volume);
        fs::remove(home.file);
        fs::create_symlink(volume / "settings.ini", home.file);
    }
    // Starts `app` in a mount namespace of its own (`unshare`: its arguments) once the volume is mounted there and
    // holds the settings, with `holder` (a shell command; "$1" the volume, "$5" `told`) run beside it in the
    // background, the settings file open for appending on its descriptor 3, and its process id in `holderPid`.
    void start(AppProcess& app, const QStringList& unshare, const std::string& holder,
               const fs::path& told = {}) const {
        const std::string script = R"(mount -t tmpfs -o size=1m tmpfs "$1" || exit 97
printf '%s' "$2" > "$1/settings.ini" || exit 97
)" + holder + R"( 3>>"$1/settings.ini" </dev/null >/dev/null 2>&1 &
echo $! > "$3"
exec "$4")";
        app.process.setProgram("/usr/bin/unshare");
        app.process.setArguments(unshare + QStringList{"/bin/sh", "-c", QString::fromStdString(script), "sh",
                                                       QString::fromStdString(volume.string()),
                                                       QString::fromStdString(settings),
                                                       QString::fromStdString(holderPid.string()), OSTREL_APP_BINARY,
                                                       QString::fromStdString(told.string())});
        app.start();
    }
    // The volume as `app` sees it, in its own mount namespace.
    fs::path seenBy(const AppProcess& app) const {
        return fs::path("/proc") / std::to_string(app.process.processId()) / "root" / volume.relative_path();
    }

    SeededHome home;
    std::string settings;
    fs::path volume = home.dir / "volume";
    fs::path holderPid = home.dir / "holder.pid";
};

// The settings file is a link into another volume (a tmpfs of the launch's own mount namespace), which another process
// keeps open for writing without ever writing: the launch's store lands once the file has stayed unchanged a while, and
// the file that process holds is kept beside its target, in that volume, where a second name can be given.
TEST(SettingsFileProcessTest, ASettingsFileLinkedIntoAnotherVolumeAndKeptOpenIsStoredOverAndKeptBesideItsTarget) {
    const auto unshare = mountNamespace();
    if (!unshare) GTEST_SKIP() << "no mount namespace can be made here";
    const std::string users =
        "[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\nostrel.retention=forever\n";
    const LinkedIntoAVolume linked(users);
    const SeededHome& home = linked.home;
    const fs::path& volume = linked.volume;
    const fs::path& holderPid = linked.holderPid;
    AppProcess app(home.dir.path());
    watchRetention(app);
    // The holder keeps the file open for writing and never writes; it outlives the program, and the test ends it.
    linked.start(app, *unshare, "sleep 600");
    ASSERT_TRUE(app.process.waitForStarted(5000));
    const fs::path seen = linked.seenBy(app);
    const auto holds = [](const fs::path& file, const std::string& text) {
        std::error_code missing;
        return fs::exists(file, missing) && readAll(file).find(text) != std::string::npos;
    };
    const bool stored = waitUntil(
        [&] {
            return holds(seen / "settings.ini", "ostrel.launchedBefore=true\n") && holds(seen / "settings.ini.kept", users);
        },
        60000);
    const std::string copyStood = stored ? readAll(seen / "settings.ini.kept") : "";
    app.process.terminate();
    EXPECT_TRUE(app.process.waitForFinished(15000));
    if (fs::exists(holderPid)) {
        const pid_t holder = static_cast<pid_t>(std::stol(readAll(holderPid)));
        if (holder > 0) ::kill(holder, SIGTERM);
    }
    ASSERT_NE(app.process.exitCode(), 97) << app.standardError();
    ASSERT_TRUE(stored) << app.standardError();
    EXPECT_EQ(copyStood, users) << "the file the holder keeps open, as it was";
    const std::string said = app.standardError();
    EXPECT_EQ(occurrences(said, "OSTREL: kept a copy of " + (volume / "settings.ini").string() +
                                    " as settings.ini.kept (another process has it open for writing"),
              1u)
        << said;
    EXPECT_EQ(said.find("cannot be kept beside"), std::string::npos) << said;
    EXPECT_EQ(said.find("is not saved"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(home.file.parent_path() / "OstrelPosture.ini.kept"));
}

// The settings file is a link into another volume (a tmpfs of a mount namespace of the test's), whose settings keep 30
// days; a process holds the file open as the launch saves, and writes "forever" into the copy kept for it. A launch
// while that volume is away (its mount point empty, outside that namespace) finds no file at the copy's name: the copy
// stays remembered, and that launch keeps every day, saying it cannot be read and why. With the volume back, a launch
// ten minutes on still finds the copy holding more, and keeps every day.
TEST(SettingsFileProcessTest, ACopyOnAVolumeThatIsAwayForALaunchStaysRememberedAndKeepsTheDays) {
    const auto unshare = mountNamespace();
    if (!unshare || ::geteuid() != 0) GTEST_SKIP() << "no mount namespace can be entered here";
    const std::string users =
        "[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\nostrel.retention=d30\n";
    const LinkedIntoAVolume linked(users);
    const SeededHome& home = linked.home;
    const fs::path writeNow = home.dir / "write-now";
    AppProcess app(home.dir.path());
    watchRetention(app);
    // The holder keeps the file open for writing, writes "forever" through it once told to (by then into the copy kept
    // for it) and closes it, and keeps the namespace, and with it the volume, until the test ends it.
    linked.start(app, *unshare,
                 "sh -c 'while [ ! -e \"$1\" ]; do sleep 0.1; done\n"
                 "printf \"ostrel.retention=forever\\n\" >&3; exec 3>&-; exec sleep 600' sh \"$5\"",
                 writeNow);
    ASSERT_TRUE(app.process.waitForStarted(5000));
    const fs::path seen = linked.seenBy(app);
    const fs::path copy = linked.volume / "settings.ini.kept";
    const auto copyHolds = [&](const std::string& text) {
        const fs::path there = seen / copy.filename();
        std::error_code missing;
        return fs::exists(there, missing) && readAll(there).find(text) != std::string::npos;
    };
    const bool kept = waitUntil([&] { return copyHolds(users); }, 60000);
    writeAll(writeNow, "");
    const bool written = kept && waitUntil([&] { return copyHolds("ostrel.retention=forever\n"); }, 10000);
    ASSERT_TRUE(runUntilTheEngine(app, home.snapshot).started) << app.standardError();
    const pid_t holder = fs::exists(linked.holderPid) ? static_cast<pid_t>(std::stol(readAll(linked.holderPid))) : 0;
    struct EndHolder {
        pid_t pid;
        ~EndHolder() {
            if (pid > 0) ::kill(pid, SIGTERM);
        }
    } endHolder{holder};
    ASSERT_TRUE(kept && written && holder > 0) << app.standardError();
    const WriterCopies record(home.support);
    ASSERT_EQ(record.all().value().size(), 1u);
    EXPECT_EQ(record.all().value().front().copy, copy);

    // The volume away: its mount point is empty here.
    const std::string away = launchPastRetention(home.dir.path(), home.support);
    ASSERT_TRUE(record.all());
    EXPECT_EQ(record.all().value().size(), 1u) << away;
    EXPECT_NE(away.find("OSTREL: keeping all days for now — the copy " + copy.string() +
                        " of the settings file, kept while another process had it open for writing, cannot be read "
                        "(the folder " + linked.volume.string() +
                        " it was kept in is not on the volume it was kept on, which may be away)"),
              std::string::npos)
        << away;
    EXPECT_TRUE(fs::exists(home.oldDay));

    // The volume back, ten minutes on.
    const auto inTheVolumesNamespace = [&](AppProcess& later) {
        later.process.setProgram("/usr/bin/nsenter");
        later.process.setArguments({"-t", QString::number(holder), "-m", "--", OSTREL_APP_BINARY});
    };
    const std::string back =
        launchPastRetention(home.dir.path(), home.support, false, tenMinutesOnS, inTheVolumesNamespace);
    EXPECT_EQ(record.all().value().size(), 1u) << back;
    EXPECT_NE(back.find("OSTREL: " + copy.string() + " holds what another process wrote into the settings file"),
              std::string::npos)
        << back;
    EXPECT_TRUE(fs::exists(home.oldDay)) << back;
}

// The moment the settings were made is written in the second part of a write through one descriptor, 1.5 s after the
// launch read the first: the launch, whose read lacked it, stores it only where the file has none when its save is
// made, and the file's own stays as written.
TEST(SettingsFileProcessTest, TheMomentTheSettingsWereMadeWrittenAfterTheLaunchsReadIsKept) {
    const std::string first = "[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\n";
    const std::string second = "ostrel.installedAt=2026-02-18T08:00:00.000Z\nostrel.retention=forever\n";
    const SeededHome home(first);
    FileOpened read(home.file, IN_ACCESS);
    ASSERT_TRUE(read.watching);
    RewriteInPlace writer(home.file, second, "1.5", RewriteInPlace::Opening::append);
    ASSERT_TRUE(writer.truncated);

    AppProcess app(home.dir.path());
    watchRetention(app);
    app.start();
    ASSERT_TRUE(app.process.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return read.opened(); }, 60000)) << app.standardError();
    writer.writeBack();
    ASSERT_TRUE(writer.waitWritten());
    // Until the start-up is composed; the launch's save lands by its end at the latest, once the writer has closed
    // the file.
    const LaunchRun run = runUntilTheEngine(app, home.snapshot);
    ASSERT_TRUE(run.started) << app.standardError();
    const std::string stored = readAll(home.file);
    EXPECT_NE(stored.find("ostrel.launchedBefore=true\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("ostrel.installedAt=2026-02-18T08:00:00.000Z\n"), std::string::npos) << stored;
    EXPECT_FALSE(fs::exists(home.file.parent_path() / "OstrelPosture.ini.kept")) << "the writer was not left behind";
}

// A settings file the user made read-only, with a comment line, through three launches of the user's own: no save
// replaces it, so no copy of it is kept, and nothing piles up beside it.
TEST(SettingsFileProcessTest, AReadOnlySettingsFileGetsNoCopiesThroughLaunches) {
    TempDir dir;
    const fs::path file = dir / "config" / "OstrelPosture" / "OstrelPosture.ini";
    const fs::path snapshot = dir / "data" / "OstrelPosture" / "mcp" / "snapshot.json";
    fs::create_directories(file.parent_path());
    const std::string users = "# mine\n[General]\nostrel.mcpEnabled=true\nostrel.onboardingCompleted=true\n"
                              "ostrel.retention=forever\n";
    writeAll(file, users);
    ::chmod(file.c_str(), 0444);
    // Run as an unprivileged user where the tests run as root, as the user who made the file read-only, when that user
    // may run the build's program (a checkout in root's home is closed to others); root keeps the file as it is too.
    constexpr uid_t unprivileged = 65534;
    const auto unprivilegedMayRun = [] {
        QProcess probe;
        probe.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/test", "-x",
                                         OSTREL_APP_BINARY});
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    };
    const bool asRoot = ::geteuid() == 0 && unprivilegedMayRun();
    if (asRoot) {
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            ASSERT_EQ(::lchown(entry.path().c_str(), unprivileged, unprivileged), 0);
        ASSERT_EQ(::chown(dir.path().c_str(), unprivileged, unprivileged), 0);
    }
    for (int launch = 1; launch <= 3; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        fs::remove(snapshot);
        AppProcess app(dir.path());
        if (asRoot) {
            app.process.setProgram("/usr/bin/setpriv");
            app.process.setArguments({"--reuid=65534", "--regid=65534", "--clear-groups", OSTREL_APP_BINARY});
        }
        app.start();
        const bool started = waitUntil([&] { return fs::exists(snapshot); }, 60000);
        app.process.terminate();
        ASSERT_TRUE(app.process.waitForFinished(10000));
        ASSERT_TRUE(started) << app.standardError();
        EXPECT_EQ(app.standardError().find("kept a copy"), std::string::npos) << app.standardError();
    }
    EXPECT_EQ(readAll(file), users);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"OstrelPosture.ini"});
}

}  // namespace
}  // namespace ostrel::test
