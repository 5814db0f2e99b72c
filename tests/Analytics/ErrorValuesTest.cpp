/*
 * Tests the error catalogue's value types. Domains and crash kinds read only from their exact
 * lower-case raw strings. Codes are built from a prefix, the upper-cased domain and three digits.
 * The engine's four model errors share one domain and none is fatal. StoreError cases compare by
 * kind and payload and describe themselves in words.
 */
#include "Analytics/ErrorValues.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(ErrorValuesTest, DomainsReadOnlyFromTheirExactRawValues) {
    EXPECT_EQ(fromRaw<OstErrorDomain>("mdl"), OstErrorDomain::mdl);
    EXPECT_EQ(fromRaw<OstErrorDomain>("auth"), OstErrorDomain::auth);
    // Matching is case-sensitive and by exact raw value, so "MDL" and "model" give no domain.
    EXPECT_EQ(fromRaw<OstErrorDomain>("MDL"), std::nullopt);
    EXPECT_EQ(fromRaw<OstErrorDomain>("model"), std::nullopt);
    auto all = allCases<OstErrorDomain>();
    // Pins both the number of domains and their declared order, first cam and last sys.
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all.front(), OstErrorDomain::cam);
    EXPECT_EQ(all.back(), OstErrorDomain::sys);
}

TEST(ErrorValuesTest, CodesArePrefixCapitalDomainAndThreeDigits) {
    EXPECT_EQ(OstError::makeCode(OstErrorDomain::mdl, 110), "OST-MDL110");
    // The number is zero-padded to three digits (7 becomes "007").
    EXPECT_EQ(OstError::makeCode(OstErrorDomain::cam, 7), "OST-CAM007");
    // A two-letter domain gives a shorter code, so codes are not of fixed length.
    EXPECT_EQ(OstError::makeCode(OstErrorDomain::ui, 0), "OST-UI000");
}

TEST(ErrorValuesTest, TheEngineRaisesFourNonFatalModelErrors) {
    struct Case {
        OstError error;
        const char* code;
        const char* messageKey;
    };
    const Case cases[] = {
        {OstError::modelOutputShape(), "OST-MDL101", "model.coreml.shape"},
        {OstError::modelPredictFailed(), "OST-MDL102", "model.coreml.predict"},
        {OstError::modelLoadFallback(), "OST-MDL110", "model.load.fallback"},
        {OstError::modelSimEncode(), "OST-MDL201", "model.sim.encode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.error.code, c.code);
        EXPECT_EQ(c.error.messageKey, c.messageKey);
        EXPECT_EQ(c.error.domain, OstErrorDomain::mdl);
        EXPECT_FALSE(c.error.fatal);
    }
}

TEST(ErrorValuesTest, CrashKindsReadOnlyFromTheirExactRawValues) {
    EXPECT_EQ(fromRaw<CrashKind>("hang"), CrashKind::hang);
    EXPECT_EQ(fromRaw<CrashKind>("crash"), CrashKind::crash);
    EXPECT_EQ(fromRaw<CrashKind>("Hang"), std::nullopt);
    EXPECT_EQ(rawValue(CrashKind::hang), "hang");
}

TEST(ErrorValuesTest, StoreErrorsTellTheirCase) {
    StoreError rollback = StoreError::corrupted(true);
    EXPECT_TRUE(rollback.is<StoreError::Corrupted>());
    EXPECT_TRUE(std::get<StoreError::Corrupted>(rollback.kind).revRollback);
    // The rollback flag takes part in equality, so corrupted(true) differs from corrupted(false).
    EXPECT_NE(rollback, StoreError::corrupted(false));
    EXPECT_EQ(StoreError::writeFailed(), StoreError{StoreError::WriteFailed{}});
    EXPECT_EQ(describe(StoreError::retentionFailed()), "retention failed");
    // describe appends the rollback note in parentheses only when the flag is set.
    EXPECT_EQ(describe(rollback), "corrupted (revision rollback)");
}

}  // namespace
}  // namespace ostrel
