// A start whose writes fail: each cause gets one line that names the write and its error, in the application's own
// process. The faults are real file systems: a full tmpfs and read-only bind mounts, in a mount namespace of the
// application's own (root ignores permission bits, so a folder without write permission proves nothing here).
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AppProcess.hpp"
#include "MountNamespace.hpp"
#include "RetentionOutcome.hpp"
#include "SeededDays.hpp"
#include "TempDir.hpp"
#include "TextLines.hpp"
#include "WaitUntil.hpp"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

std::string errorText(int code) {
    return std::strerror(code);
}

// Exits with this code when a mount fails, so that the test tells a broken arrangement from a silent application.
constexpr int arrangementFailed = 97;

TEST(StartWriteFaultsProcessTest, EachFailingWriteOfTheStartGivesOneLineWithItsCause) {
    const auto unshare = mountNamespace();
    if (!unshare) GTEST_SKIP() << "no mount namespace can be made here";

    // A line the start must give: it begins with `begins` and ends with `ends`.
    struct Line {
        std::string begins;
        std::string ends;
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path& root)> arrange;
        // Run by sh with the root as $1 and the application as $2, before the application replaces it.
        std::string mounts;
        std::vector<Line> lines;
    };
    TempDir dir;
    const fs::path root = dir / "home";
    const fs::path settingsFolder = root / "config" / "OstrelPosture";
    const fs::path settings = settingsFolder / "OstrelPosture.ini";
    const fs::path data = root / "data" / "OstrelPosture";
    const fs::path cache = data / "model-cache";
    // The engine's own fallback line stays as it is; the cause comes in the line before it.
    const std::string fallback = "OSTREL: model load failed — simulated fallback";
    const Line modelLoadFailed{fallback, fallback};
    const Line realEngine{"OSTREL: real model engine (", ")"};
    // A failing save names the settings file and the error, never the temporary file it writes through.
    auto settingsUnwritable = [&](int code) {
        const std::string line = "OSTREL: settings file " + settings.string() + " cannot be written (" +
                                 errorText(code) + ") — changes last until the application quits";
        return Line{line, line};
    };
    // With no settings to read, settings that cannot be stored are left as they are: their line, and the keep
    // period's, which says it again.
    auto settingsUnstorable = [&](const std::string& why) {
        const std::string fileIs = "cannot be stored (" + why + ")";
        // There was no file to leave as it is.
        const std::string named = "OSTREL: settings file " + settings.string() + " " + fileIs +
                                  " — starting from defaults, and changes last until the application quits";
        const std::string kept =
            "OSTREL: keeping all days for now — the settings file " + fileIs +
            ", so no keep period is known; deleting old days resumes once the settings can be stored";
        return std::vector<Line>{{named, named}, {kept, kept}};
    };
    const fs::path volume = root / "volume";
    const std::vector<Case> cases = {
        // No settings yet, and no room to store them: the save that answers whether they can be stored fails, and
        // the launch is no first launch.
        {"a full disk", [](const fs::path&) {},
         R"(mount -t tmpfs -o size=512k,mode=0700 tmpfs "$1" || exit 97; dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null;)",
         [&] {
             auto lines = settingsUnstorable(errorText(ENOSPC));
             lines.push_back(
                 {"OSTREL: model cache " + cache.string() + " cannot be written (cannot write " + cache.string() + "/",
                  errorText(ENOSPC) + ")"});
             lines.push_back(modelLoadFailed);
             return lines;
         }()},
        {"a read-only settings folder holding a file Qt cannot parse",
         [&](const fs::path&) {
             fs::create_directories(settingsFolder);
             writeAll(settings, "\"\n[General]\nostrel.retention=forever\n");
         },
         R"(F="$1/config/OstrelPosture"; mount --bind "$F" "$F" && mount -o remount,bind,ro "$F" || exit 97;)",
         {{"OSTREL: settings file " + settings.string() + " can neither be parsed nor set aside (cannot rename " +
               settings.string() + ": ",
           errorText(EROFS) + ") — left as it is; starting from defaults, and changes last until the application "
                              "quits"},
          // The keep-period line says again what keeps the file from being used.
          {"OSTREL: keeping all days for now — the settings file can neither be parsed nor set aside (cannot rename " +
               settings.string() + ": ",
           errorText(EROFS) + "), so no keep period is known; deleting old days resumes once the settings can be "
                              "read"}}},
        {"read-only data and settings folders",
         [&](const fs::path& root) {
             // The data folder's lock stays writable, or the start would stop at it.
             fs::create_directories(data);
             fs::create_directories(settingsFolder);
             // Settings that read: only their saves fail.
             writeAll(settings, "[General]\nostrel.unit=kg\n");
             writeAll(data / "engine.lock", "");
             writeAll(root / "engine.lock", "");
         },
         R"(D="$1/data/OstrelPosture"; mount --bind "$D" "$D" && mount -o remount,bind,ro "$D" &&
            mount --bind "$1/engine.lock" "$D/engine.lock" || exit 97;
            S="$1/config/OstrelPosture"; mount --bind "$S" "$S" && mount -o remount,bind,ro "$S" || exit 97;)",
         {settingsUnwritable(EROFS),
          {"OSTREL: data folder " + data.string() + " cannot be written (cannot create folder " + cache.string() + ": ",
           errorText(EROFS) + ")"},
          modelLoadFailed}},
        {"a read-only settings folder without a file", [&](const fs::path&) { fs::create_directories(settingsFolder); },
         R"(S="$1/config/OstrelPosture"; mount --bind "$S" "$S" && mount -o remount,bind,ro "$S" || exit 97;)",
         settingsUnstorable(errorText(EROFS))},
        // The first save takes the one free inode where the link points, but no later save could replace the file,
        // for that needs a second name beside it: no first launch, and the file made goes again.
        {"a settings link into a volume with one free inode",
         [&](const fs::path&) {
             fs::create_directories(settingsFolder);
             fs::create_directories(volume);
             fs::create_symlink(volume / "settings.ini", settings);
         },
         R"(mount -t tmpfs -o size=64k,nr_inodes=2,mode=0700 tmpfs "$1/volume" || exit 97;)",
         [&] {
             auto lines = settingsUnstorable("cannot write " + (volume / "settings.ini").string() + ": " +
                                             errorText(ENOSPC));
             lines.push_back(realEngine);
             return lines;
         }()},
        {"a file in place of the model cache",
         [&](const fs::path&) {
             fs::create_directories(data);
             writeAll(cache, "");
         },
         "",
         {{"OSTREL: model cache " + cache.string() + " cannot be used (cannot create folder " + cache.string() + ": ",
           errorText(ENOTDIR) + ")"},
          modelLoadFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        fs::create_directories(root);
        // The root is the runtime folder as well, which must be private.
        fs::permissions(root, fs::perms::owner_all);
        c.arrange(root);
        AppProcess app(root);
        watchRetention(app);
        app.process.setProgram("/usr/bin/unshare");
        app.process.setArguments(*unshare + QStringList{"/bin/sh", "-c",
                                                        QString::fromStdString(c.mounts + R"( exec "$2")"), "sh",
                                                        QString::fromStdString(root.string()), OSTREL_APP_BINARY});
        app.start();
        auto has = [&](const Line& line) {
            for (const std::string& said : linesOf(app.standardError()))
                if (said.starts_with(line.begins) && said.ends_with(line.ends)) return true;
            return false;
        };
        // The engine's line comes last of the start's: the settings are read and written long before it.
        const bool engineSaid = waitUntil(
            [&] {
                const std::string& said = app.standardError();
                return said.find("simulated fallback\n") != std::string::npos ||
                       said.find("model engine (") != std::string::npos || app.process.state() == QProcess::NotRunning;
            },
            60000);
        ASSERT_TRUE(engineSaid) << app.standardError();
        ASSERT_TRUE(waitUntil([&] { return std::all_of(c.lines.begin(), c.lines.end(), has); }, 20000))
            << app.standardError();
        app.process.terminate();
        ASSERT_TRUE(app.process.waitForFinished(15000));
        ASSERT_NE(app.process.exitCode(), arrangementFailed) << app.standardError();

        const std::vector<std::string> said = linesOf(app.standardError());
        for (const Line& line : c.lines) {
            EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                    [&](const std::string& s) { return s.starts_with(line.begins); }),
                      1)
                << line.begins;
        }
        // One line per cause: nothing else about the settings file, and the engine named once.
        EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                [&](const std::string& s) { return s.find(settings.string()) != std::string::npos; }),
                  std::count_if(c.lines.begin(), c.lines.end(),
                                [&](const Line& l) { return l.begins.find(settings.string()) != std::string::npos; }))
            << app.standardError();
        EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                [](const std::string& s) {
                                    return s.ends_with("simulated fallback") ||
                                           s.find("model engine (") != std::string::npos;
                                }),
                  1)
            << app.standardError();
    }
}

// The settings folder on a volume that has filled up, over three launches in one mount namespace. A save that finds
// no room leaves the file whole, so what the user chose (keep every day) holds at every launch and the old day stays;
// with no settings and no room for them, no launch is a first launch, and each leaves the volume as it found it. Where
// there is room, the first launch's settings are newer than the old day, which the default keep period so leaves.
TEST(StartWriteFaultsProcessTest, ThreeLaunchesWithTheSettingsOnAFullVolumeKeepWhatTheUserChose) {
    const auto unshare = mountNamespace();
    if (!unshare) GTEST_SKIP() << "no mount namespace can be made here";

    const std::string chosen = "[General]\nostrel.onboardingCompleted=true\nostrel.retention=forever\n";
    // Fills the volume at $V to its last page.
    const std::string fill = R"(dd if=/dev/zero of="$V/filler" bs=4k 2>/dev/null;)";
    struct Case {
        const char* what;
        // The settings file on the volume before the first launch: the user's settings, an empty file, or none.
        std::optional<std::string> seed;
        int launches;
        std::string space;  // run by sh once the volume is mounted at $V (and seeded)
        bool keepsOldDay;
        // Checks one launch's standard error, the settings file after it (empty when there is none) and the names on
        // the volume.
        std::function<void(const std::string& said, const std::string& settings, const std::string& volume)> check;
        // Further options of the volume's tmpfs.
        std::string mountOptions = {};
    };
    TempDir dir;
    const fs::path root = dir / "home";
    const fs::path settings = root / "config" / "OstrelPosture" / "OstrelPosture.ini";
    const std::string noRoom = errorText(ENOSPC);
    // With no settings and no room for them, a launch says so once, and once again in the keep period's line; a file
    // that stood is left as it is.
    const auto unstorable = [&](const std::string& said, bool fileThere = false) {
        const std::string fileIs = "cannot be stored (" + noRoom + ")";
        EXPECT_EQ(countLines(said, "OSTREL: settings file " + settings.string() + " " + fileIs + " — " +
                                       (fileThere ? "left as it is; " : "") +
                                       "starting from defaults, and changes last until the application quits"),
                  1)
            << said;
        EXPECT_EQ(countLines(said, "OSTREL: keeping all days for now — the settings file " + fileIs +
                                       ", so no keep period is known; deleting old days resumes once the settings can "
                                       "be stored"),
                  1)
            << said;
    };
    const std::vector<Case> cases = {
        {"the user's settings on a full volume", chosen, 3, fill, true,
         [&](const std::string& said, const std::string& stored, const std::string& volume) {
             EXPECT_EQ(stored, chosen) << "no save could go, and none emptied the file";
             EXPECT_EQ(countLines(said, "OSTREL: settings file " + settings.string() + " cannot be written (" + noRoom +
                                            ") — changes last until the application quits"),
                       1)
                 << said;
             EXPECT_EQ(volume, "OstrelPosture\nfiller\n");
         }},
        {"the user's settings with one free page beside them", chosen, 3, fill + R"( truncate -s -4096 "$V/filler";)",
         true,
         [&](const std::string& said, const std::string& stored, const std::string& volume) {
             EXPECT_NE(stored.find("ostrel.retention=forever\n"), std::string::npos) << stored;
             EXPECT_NE(stored.find("ostrel.launchedBefore=true\n"), std::string::npos) << "the saves went";
             EXPECT_EQ(said.find(settings.string()), std::string::npos) << said;
             EXPECT_EQ(volume, "OstrelPosture\nfiller\n");
         }},
        {"no settings on a volume with free inodes and no free block", std::nullopt, 2, fill, true,
         [&](const std::string& said, const std::string& stored, const std::string& volume) {
             unstorable(said);
             EXPECT_EQ(stored, "");
             EXPECT_EQ(volume, "filler\n") << "the folders the save made went with it";
         }},
        // Room for the first save of `[General]`, which a later save could never replace: no first launch either,
        // and the file made goes again.
        {"no settings beside one free page", std::nullopt, 2, fill + R"( truncate -s -4096 "$V/filler";)", true,
         [&](const std::string& said, const std::string& stored, const std::string& volume) {
             unstorable(said);
             EXPECT_EQ(stored, "");
             EXPECT_EQ(volume, "filler\n");
         }},
        {"no settings in a settings folder with one free inode", std::nullopt, 2, R"(mkdir -m 0700 "$V/OstrelPosture";)", true,
         [&](const std::string& said, const std::string& stored, const std::string& volume) {
             unstorable(said);
             EXPECT_EQ(stored, "");
             EXPECT_EQ(volume, "OstrelPosture\n");
         },
         // The volume's root, the settings folder and one more.
         ",nr_inodes=3"},
        // An empty file holds no page: the first save's new file takes the one free page, and the save that should
        // follow finds none. The empty file stays as it was.
        {"an empty settings file beside one free page", "", 2, fill + R"( truncate -s -4096 "$V/filler";)", true,
         [&](const std::string& said, const std::string& stored, const std::string& volume) {
             unstorable(said, true);
             EXPECT_EQ(stored, "");
             EXPECT_EQ(volume, "OstrelPosture\nfiller\n");
         }},
        {"no settings on a volume with room", std::nullopt, 1, "", true,
         [&](const std::string& said, const std::string& stored, const std::string&) {
             EXPECT_NE(stored.find("ostrel.launchedBefore=true\n"), std::string::npos) << stored;
             EXPECT_EQ(said.find(settings.string()), std::string::npos) << said;
         }},
        {"an empty settings file on a volume with room", "", 1, "", true,
         [&](const std::string& said, const std::string& stored, const std::string&) {
             EXPECT_NE(stored.find("ostrel.launchedBefore=true\n"), std::string::npos) << stored;
             EXPECT_EQ(said.find(settings.string()), std::string::npos) << said;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        fs::create_directories(root / "config");
        fs::permissions(root, fs::perms::owner_all);
        const fs::path support = root / "data" / "OstrelPosture";
        const fs::path oldDay = storeDayBefore(support, 200);
        if (c.seed) writeAll(root / "seed.ini", *c.seed);
        // Each launch runs until its start-up is composed (the snapshot writer comes last) and has said what came of
        // its deletion of old days, then ends on SIGTERM; what it said, the settings file and the names on the volume
        // are copied out after it.
        const std::string script =
            R"(V="$1/config"; mount -t tmpfs -o size=256k,mode=0700)" + c.mountOptions + R"( tmpfs "$V" || exit 97;)" +
            std::string(
                c.seed
                    ? R"( mkdir -m 0700 "$V/OstrelPosture" && cp "$1/seed.ini" "$V/OstrelPosture/OstrelPosture.ini";)"
                    : "") +
            c.space + R"(
            S="$1/data/OstrelPosture/mcp/snapshot.json"
            for n in $(seq "$3"); do
              rm -f "$S"
              "$2" 2>"$1/said-$n" & app=$!
              tries=0
              while { [ ! -e "$S" ] || ! grep -q "^$4" "$1/said-$n"; } && kill -0 $app 2>/dev/null && [ $tries -lt 1200 ]; do
                sleep 0.1; tries=$((tries+1))
              done
              kill -TERM $app; wait $app
              cat "$V/OstrelPosture/OstrelPosture.ini" > "$1/settings-$n" 2>/dev/null
              ls -A "$V" > "$1/volume-$n"
            done)";
        AppProcess app(root);
        watchRetention(app);
        app.process.setProgram("/usr/bin/unshare");
        app.process.setArguments(*unshare + QStringList{"/bin/sh", "-c", QString::fromStdString(script), "sh",
                                                        QString::fromStdString(root.string()), OSTREL_APP_BINARY,
                                                        QString::number(c.launches), retentionOutcome});
        app.start();
        ASSERT_TRUE(app.process.waitForFinished(300000)) << app.standardError();
        ASSERT_NE(app.process.exitCode(), arrangementFailed) << app.standardError();
        for (int n = 1; n <= c.launches; ++n) {
            SCOPED_TRACE("launch " + std::to_string(n));
            const std::string tag = "-" + std::to_string(n);
            const std::string said = readAll(root / ("said" + tag));
            ASSERT_NE(said.find("model engine ("), std::string::npos) << "the launch started up: " << said;
            c.check(said, readAll(root / ("settings" + tag)), readAll(root / ("volume" + tag)));
        }
        EXPECT_EQ(fs::exists(oldDay), c.keepsOldDay);
    }
}

}  // namespace
}  // namespace ostrel::test
