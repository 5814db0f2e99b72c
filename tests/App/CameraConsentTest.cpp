/*
 * Exercises camera consent kept in a settings file: the stored key is read at construction,
 * written when consent is granted, and exposed through a provider callable that outlives the
 * consent object and can answer on another thread.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "App/CameraConsent.hpp"
#include "Settings/SettingsStore.hpp"
#include "TempDir.hpp"

namespace ostrel {
namespace {

std::unique_ptr<SettingsFile> settingsAt(const std::filesystem::path& path) {
    return openSettingsFile(QString::fromStdString(path.string()));
}

TEST(CameraConsentTest, TheStoredKeyIsReadAtLaunchByTheFlagRule) {
    // Only "true" and "1" grant consent; an empty section, "yes" and "false" all read as not
    // granted.
    const struct {
        std::string lines;
        bool granted;
    } cases[] = {
        {"", false},
        {"ostrel.cameraConsent=true\n", true},
        {"ostrel.cameraConsent=1\n", true},
        {"ostrel.cameraConsent=yes\n", false},
        {"ostrel.cameraConsent=false\n", false},
    };
    test::TempDir dir;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        // Each case gets its own file under one temporary directory, so no case reads another
        // case's key.
        const auto path = dir / ("consent-" + std::to_string(++index) + ".conf");
        test::writeAll(path, "[General]\n" + c.lines);
        CameraConsent consent(settingsAt(path));
        EXPECT_EQ(consent.granted(), c.granted);
        EXPECT_EQ(consent.provider()(), c.granted);
    }
}

TEST(CameraConsentTest, GrantingIsStoredAtOnceAndSeenByAProviderOnAnotherThread) {
    test::TempDir dir;
    const auto path = dir / "OstrelPosture.conf";
    auto consent = std::make_unique<CameraConsent>(settingsAt(path));
    const CameraConsent::Provider provider = consent->provider();
    // Opening consent writes nothing; the file appears only once grant stores the key.
    EXPECT_FALSE(std::filesystem::exists(path));

    consent->grant();
    EXPECT_EQ(test::readAll(path), "[General]\nostrel.cameraConsent=true\n");
    consent.reset();  // the engine's copy outlives the object
    bool seen = false;
    // The provider runs only after the object is gone, on a fresh thread, and still sees the
    // grant.
    std::thread engine([&] { seen = provider(); });
    engine.join();
    EXPECT_TRUE(seen);
    // A new object over the same file reads the stored grant back.
    EXPECT_TRUE(CameraConsent(settingsAt(path)).granted());
}

TEST(CameraConsentTest, TheEndToEndBindingIsGrantedFromTheStart) {
    auto consent = CameraConsent::alwaysGranted();
    EXPECT_TRUE(consent->granted());
    EXPECT_TRUE(consent->provider()());
}

}  // namespace
}  // namespace ostrel
