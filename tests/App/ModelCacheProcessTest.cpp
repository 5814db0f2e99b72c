// The compiled-model cache as the launched application meets it: what a build that was killed left is removed and
// nothing else, an entry whose network file is not a regular file neither holds the engine's start nor the quit, and
// one a read-only cache cannot lose says so and is left as it said.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/ModelLocation.hpp"
#include "AppProcess.hpp"
#include "Engine/Devices/ModelCache.hpp"
#include "Engine/Devices/SealedModel.hpp"
#include "Foundation/Files.hpp"
#include "ModesBite.hpp"
#include "TempDir.hpp"
#include "TextLines.hpp"
#include "WaitUntil.hpp"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// The sealed model this build runs, and the cache entry a launch under `root` builds from it; nothing without one.
struct SealedEntry {
    fs::path model;
    fs::path cache;
    fs::path entry;
};
std::optional<SealedEntry> sealedEntry(const fs::path& root) {
    const auto model = locateModel(ModelPlaces::forExecutableIn(fs::path(OSTREL_APP_BINARY).parent_path()));
    if (!model || model->extension() != ".ostrel-model") return std::nullopt;
    const std::string prefix = ModelCache::shortHex(ModelCache::sha256(readAll(*model)));
    const fs::path cache = root / "data" / "OstrelPosture" / "model-cache";
    return SealedEntry{*model, cache, cache / ("sealed-" + prefix + ".mlmodelc")};
}

// Launches `app` until it has said which engine runs, then ends it with SIGTERM; the lines it said.
std::vector<std::string> linesUntilTheEngine(AppProcess& app) {
    app.start();
    const bool engineSaid = waitUntil(
        [&] {
            const std::string& said = app.standardError();
            return said.find("model engine (") != std::string::npos ||
                   said.find("simulated fallback") != std::string::npos;
        },
        60000);
    app.process.terminate();
    const bool ended = app.process.waitForFinished(15000);
    EXPECT_TRUE(engineSaid) << app.standardError();
    EXPECT_TRUE(ended) << "SIGTERM did not end the program";
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    return linesOf(app.standardError());
}

TEST(ModelCacheProcessTest, AFifoInACacheEntryIsRefusedAndTheEntryBuiltAgain) {
    TempDir dir;
    const auto sealed = sealedEntry(dir.path());
    if (!sealed) GTEST_SKIP() << "this build has no sealed model";
    const fs::path network = sealed->entry / ModelCache::modelFileName;
    fs::create_directories(sealed->entry);
    ASSERT_EQ(::mkfifo(network.c_str(), 0600), 0);

    AppProcess app(dir.path());
    const std::vector<std::string> said = linesUntilTheEngine(app);
    const std::string engine = "OSTREL: real model engine (" + sealed->model.filename().string() + ")";
    const std::string refused = "OSTREL: model cache entry " + sealed->entry.string() +
                                " cannot be used (cannot read " + network.string() +
                                ": not a regular file) — building it again";
    EXPECT_EQ(std::count(said.begin(), said.end(), refused), 1) << app.standardError();
    EXPECT_EQ(std::count(said.begin(), said.end(), engine), 1) << app.standardError();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(network))) << "the entry was built again";
}

// What a build or a removal that was killed left in the cache (a staging folder whose holder is gone, made here as a
// build makes it) is gone once a launch has opened the cache, whether the entry is still to be built or is built
// already, under the name form of this version or of earlier ones; a live build's staging (held here), a link and a
// file under a staging folder's name and the user's own ".tmp-" file stay as they are.
TEST(ModelCacheProcessTest, ALaunchRemovesWhatAKilledBuildStagedAndNothingElse) {
    for (const bool builtAlready : {false, true}) {
        SCOPED_TRACE(builtAlready ? "the entry is built already" : "the entry is still to be built");
        TempDir dir;
        const auto sealed = sealedEntry(dir.path());
        if (!sealed) GTEST_SKIP() << "this build has no sealed model";
        if (builtAlready) {
            ASSERT_EQ(SealedModel::open(sealed->model, sealed->cache), sealed->entry);
        }
        FileSystem& files = FileSystem::real();
        ASSERT_TRUE(files.createDirectories(sealed->cache));
        auto killed = files.createHeldFolder(sealed->entry);
        auto live = files.createHeldFolder(sealed->entry);
        ASSERT_TRUE(killed && live);
        writeAll(killed.value().path / ModelCache::modelFileName, "half built");
        killed.value().hold = TemporaryHold{};  // its writer is gone
        writeAll(live.value().path / ModelCache::modelFileName, "being built");
        const fs::path outside = dir / "outside";
        fs::create_directories(outside);
        writeAll(outside / "theirs", "theirs");
        const std::string stagingName = ".tmp-" + sealed->entry.filename().string();
        fs::create_directory_symlink(outside, sealed->cache / (stagingName + ".ostrel-L1nk00"));
        writeAll(sealed->cache / (stagingName + ".ostrel-F1le00"), "a file");
        writeAll(sealed->cache / ".tmp-x", "the user's own");
        // Staging folders of a build killed under an earlier version, which named them ".tmp-<entry>." and six letters
        // or digits: the cache is the program's own folder, so they are its leftovers too, unless a build holds one.
        const std::string earlierKilled = stagingName + ".k1LLed";
        fs::create_directories(sealed->cache / earlierKilled);
        writeAll(sealed->cache / earlierKilled / ModelCache::modelFileName, "half built");
        const std::string earlierLive = stagingName + ".L1ve00";
        fs::create_directories(sealed->cache / earlierLive);
        auto earlierHeld = files.holdFolder(sealed->cache / earlierLive);
        ASSERT_TRUE(earlierHeld);

        AppProcess app(dir.path());
        const std::vector<std::string> said = linesUntilTheEngine(app);
        const std::string engine = "OSTREL: real model engine (" + sealed->model.filename().string() + ")";
        EXPECT_EQ(std::count(said.begin(), said.end(), engine), 1) << app.standardError();

        EXPECT_EQ(namesIn(sealed->cache),
                  (std::set<std::string>{sealed->entry.filename(), live.value().path.filename(),
                                         stagingName + ".ostrel-L1nk00", stagingName + ".ostrel-F1le00", ".tmp-x",
                                         earlierLive}));
        if (fs::is_regular_file(live.value().path / ModelCache::modelFileName)) {
            EXPECT_EQ(readAll(live.value().path / ModelCache::modelFileName), "being built");
        }
        EXPECT_TRUE(fs::is_symlink(sealed->cache / (stagingName + ".ostrel-L1nk00")));
        EXPECT_EQ(readAll(outside / "theirs"), "theirs");
        EXPECT_TRUE(fs::is_regular_file(sealed->entry / ModelCache::modelFileName)) << "the entry is built";
    }
}

// A cache that takes no writes keeps a damaged entry's name, which would pass for a built entry: the entry's line
// says why it is not built again, naming the entry, and the fallback carries the cache's reason, as for any cache that
// cannot be written. Whichever of the cache's folder and the entry's own folder takes no writes, nothing of the entry
// goes: the next launch finds the entry as the line left it and says the same. Nothing else in the cache is touched,
// what a build cut short left under a fixed name beside the entry included, and nothing is left there.
TEST(ModelCacheProcessTest, ADamagedEntryOfAReadOnlyCacheSaysWhyItIsNotBuiltAgain) {
    if (!modesCanBite()) GTEST_SKIP() << "root's power over file modes cannot be dropped here (setpriv)";
    for (const bool entryFolderReadOnly : {false, true}) {
        SCOPED_TRACE(entryFolderReadOnly ? "the entry's folder is read-only" : "the cache's folder is read-only");
        TempDir dir;
        const auto sealed = sealedEntry(dir.path());
        if (!sealed) GTEST_SKIP() << "this build has no sealed model";
        const fs::path network = sealed->entry / ModelCache::modelFileName;
        fs::create_directories(sealed->entry);
        writeAll(network, "damaged");
        const std::string leftover = ".tmp-" + sealed->entry.filename().string();
        fs::create_directories(sealed->cache / leftover);
        writeAll(sealed->cache / leftover / ModelCache::modelFileName, "half built");
        const fs::path readOnly = entryFolderReadOnly ? sealed->entry : sealed->cache;
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);

        const std::string notRemoved = "cannot remove " + sealed->entry.string() + ": " + std::strerror(EACCES);
        const std::vector<std::string> fallback = {
            "OSTREL: model cache " + sealed->cache.string() + " cannot be written (" + notRemoved + ")",
            "OSTREL: model load failed — simulated fallback"};
        // Each launch's lines about the entry.
        std::vector<std::vector<std::string>> entryLines;
        for (const char* launch : {"first launch", "second launch"}) {
            SCOPED_TRACE(launch);
            AppProcess app(dir.path());
            letModesBite(app);
            const std::vector<std::string> said = linesUntilTheEngine(app);
            auto& aboutEntry = entryLines.emplace_back();
            std::copy_if(said.begin(), said.end(), std::back_inserter(aboutEntry), [&](const std::string& line) {
                return line.starts_with("OSTREL: model cache entry " + sealed->entry.string() + " ");
            });
            const auto at = std::search(said.begin(), said.end(), fallback.begin(), fallback.end());
            EXPECT_NE(at, said.end()) << "the cache's reason right before the fallback:\n" << app.standardError();
            EXPECT_TRUE(fs::is_regular_file(network)) << "the line says the entry was not removed";
            if (fs::is_regular_file(network)) {
                EXPECT_EQ(readAll(network), "damaged");
            }
        }
        fs::permissions(readOnly, fs::perms::owner_all);
        std::set<std::string> inCache;
        for (const auto& entry : fs::directory_iterator(sealed->cache)) inCache.insert(entry.path().filename());
        EXPECT_EQ(inCache, (std::set<std::string>{sealed->entry.filename(), leftover}));
        if (fs::is_regular_file(sealed->cache / leftover / ModelCache::modelFileName)) {
            EXPECT_EQ(readAll(sealed->cache / leftover / ModelCache::modelFileName), "half built");
        }

        ASSERT_EQ(entryLines[0].size(), 1u);
        const std::string& first = entryLines[0][0];
        EXPECT_TRUE(first.starts_with("OSTREL: model cache entry " + sealed->entry.string() +
                                      " cannot be used (cannot load " + network.string() + ": "))
            << first;
        EXPECT_TRUE(first.ends_with(") and cannot be built again (" + notRemoved + ")")) << first;
        EXPECT_EQ(entryLines[1], entryLines[0]) << "the second launch finds the entry as the first one left it";
    }
}

}  // namespace
}  // namespace ostrel::test
