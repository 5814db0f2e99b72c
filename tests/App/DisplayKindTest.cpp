/*
 * Checks how connector names are sorted into built-in panels, external displays and unknown, and
 * how a list of names together with the lid state becomes a pair of flags: built-in present, then
 * external present.
 */
#include "App/DisplayKind.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(DisplayKindTest, ConnectorNameTellsTheBuiltInPanel) {
    struct Case {
        const char* name;
        DisplayKind kind;
    };
    // Only eDP, LVDS and DSI prefixes in exact upper case count as built-in, so "edp-1" is
    // external, and an empty name is unknown.
    const Case cases[] = {
        {"eDP-1", DisplayKind::builtIn},  {"eDP1", DisplayKind::builtIn},       {"LVDS-1", DisplayKind::builtIn},
        {"DSI-1", DisplayKind::builtIn},  {"HDMI-A-1", DisplayKind::external},  {"DP-2", DisplayKind::external},
        {"edp-1", DisplayKind::external}, {"XWAYLAND0", DisplayKind::external}, {"", DisplayKind::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(displayKind(QString::fromLatin1(c.name)), c.kind);
    }
}

TEST(DisplayKindTest, ClosedLidHidesTheBuiltInPanelOnly) {
    struct Case {
        QStringList names;
        bool lidClosed;
        DisplaysPresent expected;
    };
    // A closed lid clears only the built-in flag. An empty name or an empty list sets neither
    // flag.
    const Case cases[] = {
        {{"eDP-1", "HDMI-A-1"}, false, {true, true}},
        {{"eDP-1", "HDMI-A-1"}, true, {false, true}},
        {{"eDP-1"}, true, {false, false}},
        {{"DP-2"}, true, {false, true}},
        {{""}, false, {false, false}},
        {{}, false, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(",").toStdString() + (c.lidClosed ? " lid closed" : " lid open"));
        EXPECT_EQ(displaysPresent(c.names, c.lidClosed), c.expected);
    }
}

}  // namespace
}  // namespace ostrel
