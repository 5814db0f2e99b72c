/*
 * Tests MCPSnapshot's text form against the two shared example snapshots: encoding must reproduce
 * their exact bytes, and decoding must give back equal values. It also checks that reading
 * tolerates whitespace, unknown members, null optionals and other schema versions, while malformed
 * or mistyped texts and non-finite numbers are refused.
 */
#include "MCPShared/MCPSnapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SnapshotExamples.hpp"

namespace ostrel {
namespace {

using test::monitoringExample;
using test::monitoringExampleText;
using test::unavailableExample;
using test::unavailableExampleText;

TEST(MCPSnapshotTest, DocumentedSnapshotsEncodeToTheirExactBytes) {
    struct Case {
        const char* name;
        MCPSnapshot snapshot;
        const std::string& text;
    };
    for (const auto& c : {Case{"monitoring", monitoringExample(), monitoringExampleText},
                          Case{"unavailable", unavailableExample(), unavailableExampleText}}) {
        SCOPED_TRACE(c.name);
        auto encoded = c.snapshot.encode();
        ASSERT_TRUE(encoded);
        EXPECT_EQ(encoded.value(), c.text);
        auto decoded = MCPSnapshot::decode(c.text);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded.value(), c.snapshot);
    }
}

TEST(MCPSnapshotTest, PendingRequestsAreWrittenWithRequestIdAndWithoutAnAbsentValue) {
    MCPSnapshot s = unavailableExample();
    s.config.pendingRequests = {{"A-1", "high_fatigue", 70, "pending_user_approval"},
                                {"B/2", "all", std::nullopt, "pending_user_approval"}};
    auto encoded = s.encode();
    ASSERT_TRUE(encoded);
    EXPECT_NE(
        encoded.value().find(
            R"("pending_requests":[{"key":"high_fatigue","request_id":"A-1","status":"pending_user_approval","value":70},)"
            R"({"key":"all","request_id":"B\/2","status":"pending_user_approval"}])"),
        std::string::npos)
        << encoded.value();
    EXPECT_EQ(MCPSnapshot::decode(encoded.value()).value(), s);
}

TEST(MCPSnapshotTest, ReadingAcceptsBlanksUnknownMembersNullOptionalsAndAnySchemaVersion) {
    std::string text = monitoringExampleText;
    // 17 and 18 are the exact lengths of the matched members, so each replacement swaps just that
    // member; the comma after schema_version stays in place and keeps the object valid.
    text.replace(text.find(R"("ht_yaw_deg":-6.3)"), 17, R"("ht_yaw_deg" : null)");
    text.replace(text.find(R"("schema_version":1)"), 18, "\n \"schema_version\": 7,\n \"extra\":{\"x\":[1]}");
    auto decoded = MCPSnapshot::decode(text);
    ASSERT_TRUE(decoded) << decoded.error().what();
    EXPECT_EQ(decoded.value().schemaVersion, 7);
    EXPECT_FALSE(decoded.value().frame->htYawDeg.has_value());
    // Tunable keys come back exactly as written, with no conversion to camelCase.
    EXPECT_TRUE(decoded.value().config.tunables.contains("personal_threshold_kg"));
    EXPECT_FALSE(decoded.value().config.tunables.contains("personalThresholdKg"));
}

TEST(MCPSnapshotTest, TextsThatAreNoSnapshotFailToDecode) {
    std::string withoutConfig = unavailableExampleText;
    auto configStart = withoutConfig.find(R"("config":)");
    auto fatigueStart = withoutConfig.find(R"("fatigue":)");
    // Erases from the config member up to fatigue, taking config's trailing comma with it, so the
    // rest stays well-formed JSON.
    withoutConfig.erase(configStart, fatigueStart - configStart);

    std::string wrongType = unavailableExampleText;
    wrongType.replace(wrongType.find(R"("monitored_min":0)"), 17, R"("monitored_min":"0")");

    std::string fractionalInteger = unavailableExampleText;
    fractionalInteger.replace(fractionalInteger.find(R"("nudges":0)"), 10, R"("nudges":0.5)");

    struct Case {
        const char* name;
        std::string text;
    };
    // The disabled marker is not a snapshot and must not decode as one; the 300-byte prefix ends
    // inside the text, leaving an unterminated object.
    for (const auto& c : {Case{"disabled marker", std::string(MCPSnapshot::disabledMarker)}, Case{"empty", ""},
                          Case{"cut short", unavailableExampleText.substr(0, 300)},
                          Case{"without config", withoutConfig}, Case{"string for an integer", wrongType},
                          Case{"fraction for an integer", fractionalInteger}, Case{"array", "[]"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(MCPSnapshot::decode(c.text));
    }
}

TEST(MCPSnapshotTest, NonFiniteRealsCannotBeEncoded) {
    MCPSnapshot s = monitoringExample();
    // JSON has no literal for NaN or infinity, so encoding fails rather than writing one.
    s.frame->shoulderElev = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(s.encode());
    s = monitoringExample();
    s.config.tunables["high_fatigue"].value = INFINITY;
    EXPECT_FALSE(s.encode());
}

}  // namespace
}  // namespace ostrel
