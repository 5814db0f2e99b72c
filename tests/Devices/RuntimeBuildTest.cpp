#include "Engine/Devices/RuntimeBuild.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "DevicesSupport.hpp"
#include "Engine/Devices/OnnxPostureRuntime.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// A real build of a model package into a cache, held at its start until the test lets it go.
class RuntimeBuildTest : public ::testing::Test {
protected:
    ~RuntimeBuildTest() override {
        letGo();
        RuntimeBuild::awaitRunning();
    }

    std::function<SelectedRuntime()> heldBuild() {
        return [this, released = released_] {
            started_.set_value();
            released.wait();
            SelectedRuntime selected = selectRuntime(package, cache, SimScenario{SimScenario::Manual{0}});
            built_ = selected.runtime;
            return selected;
        };
    }
    void awaitStart() { started_.get_future().wait(); }
    void letGo() {
        if (!std::exchange(letGo_, true)) release_.set_value();
    }
    // The one entry of the cache that loads, once the build is over.
    bool cacheHoldsTheBuiltEntry() const {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(cache)) entries.push_back(entry.path());
        return entries.size() == 1 && entries[0].extension() == ".mlmodelc" &&
               fs::is_regular_file(entries[0] / "model.onnx");
    }

    test::TempDir dir;
    fs::path package = test::makePackage(dir / "Posture.mlpackage", "posture-tiny.onnx");
    fs::path cache = dir / "model-cache";
    std::weak_ptr<PostureModelRuntime> built_;

private:
    std::promise<void> started_;
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    bool letGo_ = false;
};

TEST_F(RuntimeBuildTest, AWaitThatIsNotGivenUpGetsWhatTheBuildMade) {
    RuntimeBuild build;
    std::optional<SelectedRuntime> selected;
    std::thread waiter([&] { selected = build.run(heldBuild()); });
    awaitStart();
    letGo();
    waiter.join();
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->selection, EngineSelection{EngineSelection::RealModel{"Posture.mlpackage"}});
    EXPECT_EQ(selected->runtime, built_.lock());
    EXPECT_NE(dynamic_cast<OnnxPostureRuntime*>(selected->runtime.get()), nullptr);
}

// The quit gives up the wait while the model is built: the wait ends at once with nothing, and the build runs on,
// unseen, to its end, where what it made goes before its thread counts as ended.
TEST_F(RuntimeBuildTest, AWaitGivenUpEndsAtOnceWhileTheBuildRunsOn) {
    RuntimeBuild build;
    std::optional<SelectedRuntime> selected;
    std::thread waiter([&] { selected = build.run(heldBuild()); });
    awaitStart();
    build.giveUp();
    waiter.join();  // ends while the build is still held at its start
    EXPECT_FALSE(selected.has_value());
    EXPECT_TRUE(RuntimeBuild::anyRunning());

    letGo();
    RuntimeBuild::awaitRunning();
    EXPECT_FALSE(RuntimeBuild::anyRunning());
    EXPECT_TRUE(cacheHoldsTheBuiltEntry());
    EXPECT_TRUE(built_.expired()) << "the runtime nobody waits for outlived its build";
}

TEST_F(RuntimeBuildTest, ABuildGivenUpBeforeItsWaitNeverStarts) {
    RuntimeBuild build;
    RuntimeBuild quitsHandle = build;  // the quit holds a handle of its own
    quitsHandle.giveUp();
    bool ran = false;
    EXPECT_FALSE(build.run([&] {
        ran = true;
        return SelectedRuntime{};
    }));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(RuntimeBuild::anyRunning());
}

}  // namespace
}  // namespace ostrel
