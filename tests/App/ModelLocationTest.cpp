/*
 * Checks how locateModel chooses among a sealed model file, a compiled model folder and a
 * developer package, and where ModelPlaces::forExecutableIn puts them. Each case builds its
 * folders in a fresh temporary directory and compares the path found, or no result.
 */
#include "App/ModelLocation.hpp"

#include <gtest/gtest.h>

#include "TempDir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(ModelLocationTest, FirstPlaceThatHoldsAModelWins) {
    struct Case {
        const char* name;
        bool sealed;
        bool compiled;
        bool package;  // the developer's package holds model.onnx
        const char* expected;
    };
    // Each later place is added alongside earlier ones, so a case with all three shows that the
    // earliest still wins.
    const Case cases[] = {
        {"nothing anywhere", false, false, false, nullptr},
        {"sealed only", true, false, false, "share/OstrelPosture/OstrelPosture-int8.ostrel-model"},
        {"sealed before compiled", true, true, true, "share/OstrelPosture/OstrelPosture-int8.ostrel-model"},
        {"compiled before the package", false, true, true, "share/OstrelPosture/OstrelPosture-int8.mlmodelc"},
        {"the developer's package last", false, false, true, "src/pkg.mlpackage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // For an executable in dir/bin, the installed folder is share/OstrelPosture beside bin.
        const ModelPlaces places = ModelPlaces::forExecutableIn(dir / "bin");
        EXPECT_EQ(places.installedFolder, dir / "share" / "OstrelPosture");
        // The computed developer package is swapped for one under the temporary directory, so the
        // real source tree's package cannot be found.
        ModelPlaces tried{.installedFolder = places.installedFolder, .developerPackage = dir / "src" / "pkg.mlpackage"};
        fs::create_directories(tried.installedFolder);
        // The package folder always exists; only model.onnx inside it makes it a model.
        fs::create_directories(*tried.developerPackage);
        if (c.sealed) test::writeAll(tried.installedFolder / ModelPlaces::sealedName, "sealed");
        if (c.compiled) fs::create_directories(tried.installedFolder / ModelPlaces::compiledName);
        if (c.package) test::writeAll(*tried.developerPackage / "model.onnx", "onnx");

        const auto found = locateModel(tried);
        if (c.expected) {
            EXPECT_EQ(found, dir / c.expected);
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
}

TEST(ModelLocationTest, PackageFolderWithoutAModelIsNoModel) {
    test::TempDir dir;
    // The share folder is never created here, so only the empty package is offered.
    fs::create_directories(dir / "pkg.mlpackage");
    EXPECT_EQ(locateModel({.installedFolder = dir / "share", .developerPackage = dir / "pkg.mlpackage"}), std::nullopt);
}

TEST(ModelLocationTest, ThisBuildLooksIntoItsSourceTreeOnlyWhenNotAPackagedRelease) {
    // Test trees are built with the environment overrides on, as every non-release build.
    const ModelPlaces places = ModelPlaces::forExecutableIn("/opt/ostrel/bin");
    // The package path follows the source directory, not the executable's folder.
    ASSERT_TRUE(places.developerPackage.has_value());
    EXPECT_EQ(*places.developerPackage,
              fs::path(OSTREL_SOURCE_DIR) / "tools/model-export/out/OstrelPosture-int8.mlpackage");
}

}  // namespace
}  // namespace ostrel
