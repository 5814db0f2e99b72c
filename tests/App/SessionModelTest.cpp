#include <gtest/gtest.h>

#include "Account/SessionModel.hpp"
#include "FakeAuthService.hpp"

namespace ostrel {
namespace {

using test::FakeAuthService;
using test::sampleAccount;

struct ServedModel {
    FakeAuthService* service = new FakeAuthService;
    SessionModel model{std::unique_ptr<AuthService>(service)};
    int authNotices = 0;
    int expiryNotices = 0;
    ServedModel() {
        QObject::connect(&model, &SessionModel::authChanged, [this] { ++authNotices; });
        QObject::connect(&model, &SessionModel::sessionExpiredNoticeChanged, [this] { ++expiryNotices; });
    }
};

TEST(SessionModelTest, WithoutAServiceRestoreChangesNothing) {
    SessionModel model;
    bool done = false;
    model.restore([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(model.auth(), AuthState{});
    EXPECT_FALSE(model.sessionExpiredNotice());
}

TEST(SessionModelTest, RestoreTransitions) {
    const AccountInfo other = sampleAccount("AAAAAAAA-0000-4000-8000-000000000000", "other@example.com");
    struct Case {
        const char* name;
        std::optional<AccountInfo> before;
        std::optional<AccountInfo> found;
        std::optional<AccountInfo> after;
        bool notice;
    };
    const Case cases[] = {
        {"guest, none found", std::nullopt, std::nullopt, std::nullopt, false},
        {"guest, found", std::nullopt, sampleAccount(), sampleAccount(), false},
        {"signed in, none found", sampleAccount(), std::nullopt, std::nullopt, true},
        {"signed in, another found", sampleAccount(), other, other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServedModel served;
        if (c.before) served.model.setAuth({AuthState::SignedIn{*c.before}});
        bool done = false;
        served.model.restore([&] { done = true; });
        EXPECT_FALSE(done);  // waits for the service
        served.service->answerRestore(c.found);
        EXPECT_TRUE(done);
        EXPECT_EQ(served.model.account(), c.after);
        EXPECT_EQ(served.model.sessionExpiredNotice(), c.notice);
        EXPECT_EQ(served.expiryNotices, c.notice ? 1 : 0);
    }
}

TEST(SessionModelTest, ExpiryNoticeIsNotifiedOnceAndStays) {
    ServedModel served;
    for (int i = 0; i < 2; ++i) {
        served.model.setAuth({AuthState::SignedIn{sampleAccount()}});
        served.model.restore();
        served.service->answerRestore(std::nullopt);
    }
    served.model.restore();
    served.service->answerRestore(sampleAccount());
    EXPECT_TRUE(served.model.sessionExpiredNotice());
    EXPECT_EQ(served.expiryNotices, 1);
}

TEST(SessionModelTest, ApplySignsInOrHandsTheErrorBack) {
    ServedModel served;
    EXPECT_FALSE(served.model.apply(sampleAccount()));
    EXPECT_EQ(served.model.account(), sampleAccount());
    const AccountInfo other = sampleAccount("B", "b@example.com", AuthProvider::apple);
    EXPECT_FALSE(served.model.apply(other));
    EXPECT_EQ(served.model.account(), other);

    const AuthError invalid{AuthError::InvalidCredentials{}};
    EXPECT_EQ(served.model.apply(failure(invalid)), invalid);
    EXPECT_EQ(served.model.account(), other);
    EXPECT_EQ(served.authNotices, 2);
}

TEST(SessionModelTest, EveryAuthAssignmentNotifies) {
    ServedModel served;
    served.model.setAuth({AuthState::Guest{}});
    served.model.setAuth({AuthState::Guest{}});
    EXPECT_EQ(served.authNotices, 2);
}

}  // namespace
}  // namespace ostrel
