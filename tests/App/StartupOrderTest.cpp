// The composition of the running application in this process: what it puts together does not wait on the
// account backend.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "Account/SessionModel.hpp"
#include "Account/SupabaseAuthService.hpp"
#include "App/AppDelegate.hpp"
#include "App/LaunchMode.hpp"
#include "FakeAuthBackend.hpp"
#include "Foundation/Time.hpp"
#include "ScopedOverrides.hpp"
#include "Settings/SettingsStore.hpp"
#include "WaitUntil.hpp"

namespace ostrel {
namespace {

using OstrelJSON::Json;

// A stored session whose access token ran out an hour ago, so restoring it asks the backend for a renewal.
std::string expiredSession() {
    const std::int64_t expiredAtS = unixSecondsFloor(SystemClock::shared().now()) - 3600;
    const Json user = {{"id", "0f3a2b4c-1111-4222-8333-944455556666"}, {"email", "mira@example.com"}};
    return Json{{"access_token", "old"}, {"refresh_token", "refresh-1"}, {"expires_at", expiredAtS}, {"user", user}}
        .dump();
}

// The end-to-end inputs (a simulated camera that is always allowed), switched on for one test.
struct EndToEndRun {
    ~EndToEndRun() {
        for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
        QApplication::processEvents();
    }
    test::ScopedEnv endToEnd{std::string(LaunchEnv::endToEnd), "1"};
};

TEST(StartupOrderTest, AnAccountBackendThatNeverAnswersHoldsBackNeitherObserversNorOnboarding) {
    test::FakeAuthBackend backend;
    backend.route("/auth/v1/token?grant_type=refresh_token", {.hang = true});
    auto tokens = std::make_shared<MemoryTokenStore>();
    tokens->write(expiredSession(), [] {});
    SupabaseAuthService::Options options;
    options.tokens = tokens;
    options.timeoutS = 120;  // the restore stays open for the whole test
    auto service = SupabaseAuthService::create({backend.url(), "anon-public-key"}, options);
    ASSERT_TRUE(service);
    bool restoreReturned = false;

    EndToEndRun run;
    {
        AppDelegate delegate;
        delegate.useSession(std::make_unique<SessionModel>(std::move(service)));
        QObject::connect(&delegate.session(), &SessionModel::changed, [&] { restoreReturned = true; });
        delegate.composeAndStart();

        ASSERT_TRUE(test::waitUntil([&] { return !backend.requests().empty(); }))
            << "the restore never asked the backend";
        EXPECT_TRUE(test::waitUntil([&] {
            return delegate.nudgeRoutingStarted() && delegate.systemObserversStarted() &&
                   delegate.onboardingComposed();
        }));
        EXPECT_TRUE(delegate.nudgeRoutingStarted());
        EXPECT_TRUE(delegate.systemObserversStarted());
        EXPECT_TRUE(delegate.onboardingComposed());
        EXPECT_FALSE(restoreReturned);
        EXPECT_EQ(backend.requests().front().target, "/auth/v1/token?grant_type=refresh_token");
        delegate.applicationWillTerminate();
    }
}

}  // namespace
}  // namespace ostrel
