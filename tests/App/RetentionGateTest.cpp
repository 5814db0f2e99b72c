// Whether a launch may delete old days by the keep period the settings file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Copy/Copy.hpp"
#include "Settings/RetentionGate.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(RetentionGateTest, OnlyAChosenKeepPeriodOrAnUntouchedDefaultDeletesDays) {
    const fs::path file = "/home/someone/.config/OstrelPosture/OstrelPosture.ini";
    const fs::path copy = "/home/someone/.config/OstrelPosture/OstrelPosture.ini.corrupt-2";
    using Outcome = SettingsCheck::Outcome;
    struct Case {
        const char* what;
        Outcome outcome;
        QVariant stored;
        std::optional<fs::path> setAsideCopy;
        // What the waiting line must name; empty when the days may be deleted.
        std::vector<std::string> named;
    };
    const std::string chooseIn = fmt::format("Settings → {} → {}", Copy::setTabPrivacy, Copy::setKeepTitle);
    const std::vector<Case> cases = {
        {"a first launch: nothing stored, nothing set aside", Outcome::readable, {}, std::nullopt, {}},
        {"a chosen keep period", Outcome::readable, QString("d30"), std::nullopt, {}},
        {"a keep period chosen after the settings were set aside", Outcome::readable, QString("y1"), copy, {}},
        {"chosen in the launch that set the settings aside", Outcome::setAside, QString("forever"), copy, {}},
        {"nothing stored since the settings were set aside", Outcome::readable, {}, copy, {copy.string(), chooseIn}},
        {"the launch that set them aside", Outcome::setAside, {}, copy, {copy.string(), chooseIn}},
        {"an unknown keep period", Outcome::readable, QString("y2"), {}, {"\"y2\"", file.string(), chooseIn}},
        {"letter case is part of the value", Outcome::readable, QString("Forever"), std::nullopt, {"\"Forever\""}},
        {"an empty value", Outcome::readable, QString(""), std::nullopt, {"\"\"", chooseIn}},
        {"a value that is not text", Outcome::readable, QByteArray("d30"), std::nullopt, {file.string(), chooseIn}},
        {"an unknown value beside a set-aside copy", Outcome::readable, QString("y2"), copy, {"\"y2\""}},
        {"a settings file that cannot be read", Outcome::unreadable, QString("d30"), std::nullopt,
         {"cannot be read or parsed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto wait =
            retentionWait({.outcome = c.outcome, .file = file, .stored = c.stored, .setAsideCopy = c.setAsideCopy});
        ASSERT_EQ(wait.has_value(), !c.named.empty()) << wait.value_or("");
        for (const std::string& name : c.named) EXPECT_NE(wait->find(name), std::string::npos) << *wait;
    }
}

}  // namespace
}  // namespace ostrel
