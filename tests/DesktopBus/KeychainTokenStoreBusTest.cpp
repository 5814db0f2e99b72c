// The token store against a real Secret Service: gnome-keyring on this test's private bus, its keyring in the
// test's own scratch home, unlocked with a throw-away password.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QProcessEnvironment>

#include "Account/TokenStore.hpp"
#include "AwaitAnswer.hpp"
#include "SecretScan.hpp"

namespace ostrel {
namespace {

// Runs gnome-keyring-daemon for as long as the object exists, with its secrets component only.
class SecretService {
public:
    SecretService() {
        daemon_.setProgram(QStringLiteral("gnome-keyring-daemon"));
        daemon_.setArguments(
            {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        daemon_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());  // the scratch HOME and XDG folders
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start();
        // If the daemon never starts, `ready_` stays false and the test is skipped.
        if (!daemon_.waitForStarted(5000)) return;
        // With --unlock the daemon reads the password from standard input; closing the channel
        // ends that input.
        daemon_.write("throw-away-keyring-password");
        daemon_.closeWriteChannel();
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        // Ready only once the daemon is still running and org.freedesktop.secrets is owned on the
        // bus.
        ready_ = bus && test::runEventsUntil([&] {
                     return daemon_.state() == QProcess::Running &&
                            bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
                 });
    }
    ~SecretService() {
        daemon_.terminate();
        // Terminate first, then kill after three seconds.
        if (!daemon_.waitForFinished(3000)) daemon_.kill();
    }
    bool ready() const { return ready_; }

private:
    QProcess daemon_;
    bool ready_ = false;
};

std::optional<std::string> readBack(TokenStore& store) {
    // "no answer" differs from both the token and `nullopt`, so a store that never answers fails
    // either comparison.
    return test::awaitAnswer<std::optional<std::string>>([&](auto done) { store.read(done); }).value_or("no answer");
}

// Waits until the store calls its Done callback; the test fails if that never happens.
void finish(const std::function<void(TokenStore::Done)>& start) {
    bool finished = false;
    start([&] { finished = true; });
    ASSERT_TRUE(test::runEventsUntil([&] { return finished; }));
}

TEST(KeychainTokenStoreBusTest, StoreRestoreInANewStoreAndDelete) {
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no private session bus";
    SecretService secrets;
    if (!secrets.ready()) GTEST_SKIP() << "gnome-keyring-daemon could not start";

    {
        // The store is destroyed before the next one reads, so the token can only come back
        // through the Secret Service.
        KeychainTokenStore store;
        finish([&](auto done) { store.write("keychain-session-42", done); });
    }
    KeychainTokenStore nextRun;
    EXPECT_EQ(readBack(nextRun), "keychain-session-42");
    // No file under the scratch root may hold the token in plain text.
    EXPECT_TRUE(test::filesHolding(test::scratchRoot(), {"keychain-session-42"}).empty());

    finish([&](auto done) { nextRun.erase(done); });
    KeychainTokenStore afterErase;
    EXPECT_EQ(readBack(afterErase), std::nullopt);
}

}  // namespace
}  // namespace ostrel
