// The compiled-model cache as the launched application meets it: an entry whose network file is not a regular file
// neither holds the engine's start nor the quit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "App/ModelLocation.hpp"
#include "AppProcess.hpp"
#include "Engine/Devices/ModelCache.hpp"
#include "TempDir.hpp"
#include "TextLines.hpp"
#include "WaitUntil.hpp"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

TEST(ModelCacheProcessTest, AFifoInACacheEntryIsRefusedAndTheEntryBuiltAgain) {
    const auto model = locateModel(ModelPlaces::forExecutableIn(fs::path(OSTREL_APP_BINARY).parent_path()));
    if (!model || model->extension() != ".ostrel-model") GTEST_SKIP() << "this build has no sealed model";
    TempDir dir;
    const std::string prefix = ModelCache::shortHex(ModelCache::sha256(readAll(*model)));
    const fs::path entry = dir / "data" / "OstrelPosture" / "model-cache" / ("sealed-" + prefix + ".mlmodelc");
    const fs::path network = entry / ModelCache::modelFileName;
    fs::create_directories(entry);
    ASSERT_EQ(::mkfifo(network.c_str(), 0600), 0);

    AppProcess app(dir.path());
    app.start();
    const std::string engine = "OSTREL: real model engine (" + model->filename().string() + ")";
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

    const std::vector<std::string> said = linesOf(app.standardError());
    const std::string refused = "OSTREL: model cache entry " + entry.string() + " cannot be used (cannot read " +
                                network.string() + ": not a regular file) — building it again";
    EXPECT_EQ(std::count(said.begin(), said.end(), refused), 1) << app.standardError();
    EXPECT_EQ(std::count(said.begin(), said.end(), engine), 1) << app.standardError();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(network))) << "the entry was built again";
}

}  // namespace
}  // namespace ostrel::test
