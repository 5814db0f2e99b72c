/*
 * Tests the JSON line form of an MCP audit entry. encode writes keys in sorted order, leaves out
 * the value when there is none, and writes the time as whole seconds in UTC. decode turns an
 * encoded line back into an equal entry. It rejects text that is empty or not an object, a field
 * of the wrong type, and a line without the time. An infinite value cannot be encoded.
 */
#include <gtest/gtest.h>

#include "MCP/MCPAuditEntry.hpp"

namespace ostrel::test {
namespace {

// The fraction of a second shows that encode drops it: .75 still gives :31.
const Instant at = instantFromUnixSeconds(1'772'445'631.75);  // 2026-03-02T10:00:31.75Z

TEST(MCPAuditEntryTest, LinesHaveSortedKeysAndNoValueWhenThereIsNone) {
    const MCPAuditEntry withValue{.at = at, .key = "heavy_enter_s", .value = 30, .approved = true, .mode = "auto"};
    EXPECT_EQ(withValue.encode().value(),
              R"({"approved":true,"at":"2026-03-02T10:00:31Z","key":"heavy_enter_s","mode":"auto","value":30})");
    const MCPAuditEntry reset{.at = at, .key = "all", .value = std::nullopt, .approved = true, .mode = "reset_all"};
    EXPECT_EQ(reset.encode().value(),
              R"({"approved":true,"at":"2026-03-02T10:00:31Z","key":"all","mode":"reset_all"})");
}

TEST(MCPAuditEntryTest, LinesReadBackAndBadOnesFail) {
    const MCPAuditEntry entry{.at = instantFromUnixSeconds(1'772'445'631),
                              .key = "ema_half_life_s",
                              .value = 2.5,
                              .approved = false,
                              .mode = "prompt"};
    // This entry uses a whole-second instant, so the round trip can compare equal.
    EXPECT_EQ(MCPAuditEntry::decode(entry.encode().value()).value(), entry);
    for (const char* bad : {"", "[]", R"({"approved":"yes","at":"2026-03-02T10:00:31Z","key":"k","mode":"auto"})",
                            R"({"approved":true,"key":"k","mode":"auto"})"}) {
        EXPECT_FALSE(MCPAuditEntry::decode(bad).ok()) << bad;
    }
    const MCPAuditEntry infinite{.at = at, .key = "k", .value = HUGE_VAL, .approved = true, .mode = "auto"};
    EXPECT_FALSE(infinite.encode().ok());
}

}  // namespace
}  // namespace ostrel::test
