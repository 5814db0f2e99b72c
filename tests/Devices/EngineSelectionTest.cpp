/*
 * Tests selectRuntime and realWithFallback. Each takes an optional model path, a cache folder and
 * a fallback scenario, and yields either an ONNX runtime or a SimulatedPostureRuntime, with an
 * EngineSelection saying which and why. The fixture writes models into a temporary folder:
 * packages copied from the test ONNX models, and sealed containers built with the sealing helpers.
 * The runtime's kind is checked by dynamic_cast. Cases cover each model kind, load failures, a
 * cache folder that cannot be made, damaged cache entries, and an entry that cannot be rebuilt.
 */
#include "Engine/Devices/EngineSelection.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "DevicesSupport.hpp"
#include "Engine/AlwaysPresentSampler.hpp"
#include "Engine/Devices/OnnxPostureRuntime.hpp"
#include "Engine/SimulatedFrameTicker.hpp"
#include "ModelSealing.hpp"
#include "OddFiles.hpp"
#include "Store/CalibrationStore.hpp"
#include "Store/DayStore.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// runsFallback compares the runtime's scenario with this one, to show that selection passed the
// fallback through.
const SimScenario fallback{SimScenario::Manual{12}};

class EngineSelectionTest : public ::testing::Test {
protected:
    // A file holding the given bytes.
    fs::path file(const std::string& name, const std::string& bytes) {
        test::writeAll(dir / name, bytes);
        return dir / name;
    }
    fs::path sealed(const std::string& model) {
        // The file name matters, because a real selection reports it as the model's name.
        return file(
            "OstrelPosture-int8.ostrel-model",
            sealing::sealContainer(sealing::packagePlaintext({{"model.onnx", test::readAll(test::testModel(model))}})));
    }
    bool runsOnnx(const SelectedRuntime& selected) {
        return dynamic_cast<OnnxPostureRuntime*>(selected.runtime.get()) != nullptr;
    }
    bool runsFallback(const SelectedRuntime& selected) {
        auto* simulated = dynamic_cast<SimulatedPostureRuntime*>(selected.runtime.get());
        return simulated && simulated->scenario() == fallback;
    }
    // A missing cache folder and an empty one both count as empty.
    bool cacheEmpty() { return !fs::exists(cache) || fs::is_empty(cache); }

    test::TempDir dir;
    fs::path cache = dir / "model-cache";
};

TEST_F(EngineSelectionTest, NoModelRunsTheSimulatedRuntime) {
    SelectedRuntime selected = selectRuntime(std::nullopt, cache, fallback);
    EXPECT_EQ(selected.selection, EngineSelection{EngineSelection::SimulatedNoModel{}});
    EXPECT_TRUE(runsFallback(selected));
}

TEST_F(EngineSelectionTest, EachKindOfModelIsLoadedUnderItsOwnName) {
    struct Case {
        fs::path model;
        std::string name;
        bool compiles;
    };
    // `compiles` marks the kinds that leave an entry in the cache, .mlpackage and sealed
    // containers. A .mlmodelc leaves none. The trailing-slash case reuses the first package and
    // still reports "Posture.mlmodelc".
    std::vector<Case> cases = {
        {test::makePackage(dir / "Posture.mlmodelc", "posture-tiny.onnx"), "Posture.mlmodelc", false},
        {dir / "Posture.mlmodelc/", "Posture.mlmodelc", false},
        {test::makePackage(dir / "Posture.mlpackage", "posture-tiny.onnx"), "Posture.mlpackage", true},
        {sealed("posture-tiny.onnx"), "OstrelPosture-int8.ostrel-model", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Clearing the cache lets each case's own effect on it be seen.
        fs::remove_all(cache);
        SelectedRuntime selected = selectRuntime(c.model, cache, fallback);
        EXPECT_EQ(selected.selection, EngineSelection{EngineSelection::RealModel{c.name}});
        EXPECT_TRUE(runsOnnx(selected));
        EXPECT_EQ(cacheEmpty(), !c.compiles);
    }
}

TEST_F(EngineSelectionTest, FailuresFallBackToTheSimulatedRuntime) {
    // OpenCV would wait on the FIFO for good.
    test::HangGuard guard(60);
    // The extension match is case-sensitive, so this plain file is handled as a package and fails
    // to be one.
    fs::path capitals = file("Posture.MLMODELC", "not a folder");
    struct Case {
        std::string name;
        fs::path model;
    };
    std::vector<Case> cases = {
        {"missing compiled model", dir / "Missing.mlmodelc"},
        {"compiled extension in capitals is a package, and this file is none", capitals},
        {"compiled model that does not load", test::makePackage(dir / "Broken.mlmodelc", "posture-tiny.onnx")},
        {"package whose trial prediction fails",
         test::makePackage(dir / "Fails.mlpackage", "posture-predict-fails.onnx")},
        {"sealed container under another pass phrase",
         file("Other.ostrel-model",
              sealing::sealContainer(sealing::packagePlaintext({{"model.onnx", "x"}}), "x-y-v1|1"))},
        {"package folder without a model", dir / "Empty.mlpackage"},
        {"compiled model whose network is a FIFO", dir / "Fifo.mlmodelc"},
    };
    // This overwrites the network that makePackage copied in while the table was built, so the
    // folder exists but does not load.
    test::writeAll(dir / "Broken.mlmodelc" / "model.onnx", "not a network");
    fs::create_directories(dir / "Fifo.mlmodelc");
    // A FIFO as the network would block a reader, which is why the HangGuard bounds the test.
    ASSERT_EQ(::mkfifo((dir / "Fifo.mlmodelc" / "model.onnx").c_str(), 0600), 0);
    fs::create_directories(dir / "Empty.mlpackage");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectedRuntime selected = selectRuntime(c.model, cache, fallback);
        EXPECT_EQ(selected.selection, EngineSelection{EngineSelection::SimulatedLoadFailed{}});
        EXPECT_TRUE(runsFallback(selected));
        // No failure leaves anything behind in the cache.
        EXPECT_TRUE(cacheEmpty());
    }
}

TEST_F(EngineSelectionTest, ACacheFolderThatCannotBeMadeIsNotTheModelsFault) {
    const fs::path occupied = file("occupied", "a file where the cache's folder should be");
    const fs::path model = test::makePackage(dir / "Posture.mlpackage", "posture-tiny.onnx");
    for (const fs::path& model : {model, sealed("posture-tiny.onnx")}) {
        SCOPED_TRACE(model);
        // The cache lies beneath a regular file, so making its folder fails with ENOTDIR.
        SelectedRuntime selected = selectRuntime(model, occupied / "model-cache", fallback);
        // The message names the blocking file, not the cache folder itself.
        const FileError refused{ENOTDIR, "cannot create folder " + occupied.string() + ": " + std::strerror(ENOTDIR)};
        EXPECT_EQ(selected.selection, (EngineSelection{EngineSelection::SimulatedLoadFailed{EngineSelection::CacheWriteFailure{refused, true}}}));
        EXPECT_TRUE(runsFallback(selected));
    }
}

// An entry of the cache that cannot be used is removed and built once more, and the selection says which and why. A
// FIFO or a device in the network's place is refused without being opened for reading.
TEST_F(EngineSelectionTest, ACacheEntryThatCannotBeUsedIsBuiltOnceMore) {
    struct Damage {
        const char* what;
        // Puts the damage at the path; false where this machine cannot.
        std::function<bool(const fs::path&)> make;
        std::string why;  // after "<path>: "
    };
    const std::vector<Damage> damages = {
        {"bytes that are no network",
         [](const fs::path& p) {
             test::writeAll(p, "damaged");
             return true;
         },
         ""},
        {"a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, "not a regular file"},
        {"a zero device of the test's own",
         [](const fs::path& p) { return test::makeDeviceNode(p, test::DeviceKind::zero); }, "not a regular file"},
    };
    std::vector<std::string> cannotMake;
    for (const Damage& damage : damages) {
        for (fs::path model :
             {test::makePackage(dir / "Posture.mlpackage", "posture-tiny.onnx"), sealed("posture-tiny.onnx")}) {
            SCOPED_TRACE(damage.what);
            SCOPED_TRACE(model);
            // OpenCV would wait on the FIFO for good. Each case builds the network twice, which takes a while on a
            // busy machine, so the guard covers one case, not the whole table.
            test::HangGuard guard(60);
            fs::remove_all(cache);
            ASSERT_TRUE(runsOnnx(selectRuntime(model, cache, fallback)));
            // The first selection leaves exactly one entry in the cache.
            std::vector<fs::path> entries(fs::directory_iterator(cache), fs::directory_iterator{});
            ASSERT_EQ(entries.size(), 1u);
            const fs::path network = entries[0] / "model.onnx";
            fs::remove(network);
            // Where the damage cannot be made, the remaining models for that damage are skipped.
            // The skip is reported only after every damage has run.
            if (!damage.make(network)) {
                cannotMake.push_back(damage.what);
                break;
            }

            SelectedRuntime selected = selectRuntime(model, cache, fallback);
            EXPECT_TRUE(selected.selection.is<EngineSelection::RealModel>());
            EXPECT_TRUE(runsOnnx(selected));
            // The rebuilt entry holds the source model's bytes again.
            EXPECT_EQ(test::readAll(network), test::readAll(test::testModel("posture-tiny.onnx")));
            ASSERT_TRUE(selected.selection.discardedEntry);
            EXPECT_EQ(selected.selection.discardedEntry->entry, entries[0]);
            const std::string& why = selected.selection.discardedEntry->why;
            // An empty expected reason means the loader's own message follows "cannot load <path>:
            // ". Otherwise the read was refused with a fixed reason.
            if (damage.why.empty()) {
                EXPECT_TRUE(why.starts_with("cannot load " + network.string() + ": ")) << why;
            } else {
                EXPECT_EQ(why, "cannot read " + network.string() + ": " + damage.why);
            }
        }
    }
    if (!cannotMake.empty()) GTEST_SKIP() << "this machine cannot make " << cannotMake.front() << " (mknod refused)";
}

// An entry that cannot be built again gives the simulated engine, and the selection says why beside why the entry
// could not be used, so that no line claims a rebuild that did not happen.
TEST_F(EngineSelectionTest, ACacheEntryThatCannotBeBuiltAgainSaysWhy) {
    for (fs::path model :
         {test::makePackage(dir / "Posture.mlpackage", "posture-tiny.onnx"), sealed("posture-tiny.onnx")}) {
        SCOPED_TRACE(model);
        fs::remove_all(cache);
        ASSERT_TRUE(runsOnnx(selectRuntime(model, cache, fallback)));
        const fs::path entry = fs::directory_iterator(cache)->path();
        // A factory that refuses every load, so both the cached entry and its rebuild fail.
        test::ScriptedNetworks refusing;
        refusing.failLoad = true;

        SelectedRuntime selected = selectRuntime(model, cache, fallback, refusing);
        EXPECT_TRUE(selected.selection.is<EngineSelection::SimulatedLoadFailed>());
        EXPECT_TRUE(runsFallback(selected));
        ASSERT_TRUE(selected.selection.discardedEntry);
        EXPECT_EQ(selected.selection.discardedEntry->entry, entry);
        EXPECT_EQ(selected.selection.discardedEntry->why,
                  "cannot load " + (entry / "model.onnx").string() + ": scripted load failure");
        // notBuilt carries the rebuild's own failure, separate from why the entry was discarded.
        const std::string& notBuilt = selected.selection.discardedEntry->notBuilt;
        EXPECT_TRUE(notBuilt.ends_with(": scripted load failure")) << notBuilt;
        // The unusable entry is removed and nothing replaces it.
        EXPECT_TRUE(cacheEmpty());
    }
}

TEST_F(EngineSelectionTest, RealWithFallbackBuildsThePipelineOverTheSelectedRuntime) {
    FakeClock clock;
    ManualExecutor executor(clock);
    auto calibration = std::make_shared<CalibrationStore>(dir / "calibration.json");
    MonitoringPipeline::Dependencies dependencies;
    // The pipeline's dependencies share the fake clock and executor, and keep their stores in the
    // temporary folder.
    dependencies.camera = std::make_shared<SimulatedFrameTicker>(7, executor, clock);
    dependencies.presence = std::make_shared<AlwaysPresentSampler>();
    dependencies.calibrationStore = calibration;
    dependencies.dayStore = std::make_shared<DayStore>(dir / "days", *calibration);
    dependencies.clock = &clock;
    dependencies.executor = &executor;

    SelectedEngine real = realWithFallback(sealed("posture-tiny.onnx"), cache, dependencies, Tuning{}, "device",
                                           DayKey{2026, 1, 1}, fallback);
    EXPECT_NE(real.pipeline, nullptr);
    EXPECT_EQ(real.selection, EngineSelection{EngineSelection::RealModel{"OstrelPosture-int8.ostrel-model"}});

    SelectedEngine none =
        realWithFallback(std::nullopt, cache, dependencies, Tuning{}, "device", DayKey{2026, 1, 1}, fallback);
    // Even without a model, a pipeline is built, running over the simulated runtime.
    EXPECT_NE(none.pipeline, nullptr);
    EXPECT_EQ(none.selection, EngineSelection{EngineSelection::SimulatedNoModel{}});
}

}  // namespace
}  // namespace ostrel
