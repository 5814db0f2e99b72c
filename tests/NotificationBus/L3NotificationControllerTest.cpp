// Desktop notifications against a fake notification service on a private bus (see run-on-private-bus.sh). The fake
// lives in this process on a connection of its own, records every call and answers as the test tells it.
#include "Nudge/L3NotificationController.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <memory>
#include <vector>

#include "DesignSystem/OstSwitch.hpp"
#include "Grab.hpp"
#include "Nudge/L2BannerView.hpp"
#include "SettingsRig.hpp"
#include "WaitUntil.hpp"

namespace ostrel {
namespace {

using test::spinEventLoop;
using test::waitUntil;

// org.freedesktop.Notifications as a test double.
class FakeNotifications final : public QDBusVirtualObject {
public:
    // reply answers each call, error sends a D-Bus error reply, and silence records the call and
    // never answers it.
    enum class Answer { reply, error, silence };

    // A connection of its own named fake, so the service registered on it is reached across the
    // bus and not through the controller's connection.
    FakeNotifications() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake"))) {
        EXPECT_TRUE(bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this));
        EXPECT_TRUE(bus_.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    // Releases the path, the well-known name and the named connection, so the next test's fake can
    // register them again.
    ~FakeNotifications() override {
        bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
    }

    // Read on every call, so a test can switch it between the authorising request and later posts.
    Answer answer = Answer::reply;
    // The list that GetCapabilities returns; a test appends body-markup to make the controller
    // escape markup.
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("persistence")};
    // Every call on the notifications interface, in arrival order, whatever the answer.
    std::vector<QDBusMessage> calls;
    std::vector<QDBusMessage> unanswered;  // kept so the caller's wait is not ended by the bus

    std::vector<QDBusMessage> callsOf(const QString& member) const {
        std::vector<QDBusMessage> found;
        for (const QDBusMessage& call : calls)
            if (call.member() == member) found.push_back(call);
        return found;
    }

    QString introspect(const QString&) const override { return {}; }
    // Returning false for any other interface leaves those messages to Qt; returning true marks
    // the call as handled even when no reply is sent.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.Notifications")) return false;
        calls.push_back(message);
        switch (answer) {
            case Answer::silence:
                unanswered.push_back(message);
                return true;
            case Answer::error:
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                         QStringLiteral("refused by the test")));
                return true;
            case Answer::reply:
                break;
        }
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(capabilities)));
        } else {
            // Any member other than GetCapabilities, in practice Notify, gets a fresh id: the
            // first is 1, the next is 2.
            connection.send(message.createReply(QVariant::fromValue(quint32(++lastId_))));
        }
        return true;
    }

private:
    QDBusConnection bus_;
    quint32 lastId_ = 0;
};

// A controller authorised by the fake service's answer.
std::unique_ptr<L3NotificationController> authorisedController() {
    // Needs a FakeNotifications already on the bus, since authorisation comes from the
    // GetCapabilities reply.
    auto controller = std::make_unique<L3NotificationController>();
    controller->requestAuthorizationIfNeeded();
    EXPECT_TRUE(waitUntil([&] { return controller->authorized(); }));
    return controller;
}

QVariantMap hintsOf(const QDBusMessage& notify) {
    QVariantMap hints;
    // Index 6 is the hints dictionary in the Notify signature; it arrives as a QDBusArgument and
    // has to be streamed into a map.
    notify.arguments().at(6).value<QDBusArgument>() >> hints;
    return hints;
}

TEST(L3NotificationControllerTest, AnAnswerAuthorisesAndAnErrorDoesNot) {
    FakeNotifications fake;
    L3NotificationController controller;
    EXPECT_FALSE(controller.authorized());
    // Before any authorisation a post is refused at once and sends nothing, which is why no Notify
    // shows up later in this test.
    EXPECT_FALSE(controller.post({NudgeKind::Teaching{}}, QStringLiteral("not sent")));

    controller.requestAuthorizationIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return controller.authorized(); }));
    EXPECT_EQ(fake.callsOf(QStringLiteral("GetCapabilities")).size(), 1u);

    // An error reply to a fresh authorisation request withdraws the earlier authorisation.
    fake.answer = FakeNotifications::Answer::error;
    controller.requestAuthorizationIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return !controller.authorized(); }));
    EXPECT_EQ(fake.callsOf(QStringLiteral("Notify")).size(), 0u);
}

TEST(L3NotificationControllerTest, APostSendsOneSilentNotificationWithTheBody) {
    FakeNotifications fake;
    auto controller = authorisedController();
    const NudgeKind kind{NudgeKind::LoadLead{15.2, ReferenceObject::watermelon}};
    // The load of 15.2 shows as 15 kg in the body checked below.
    const QString body = QString::fromStdString(bodyTextForNotification(kind));
    EXPECT_TRUE(controller->post(kind, body));
    EXPECT_TRUE(controller->post(kind, body));
    ASSERT_TRUE(waitUntil([&] { return fake.callsOf(QStringLiteral("Notify")).size() == 2; }));

    for (const QDBusMessage& notify : fake.callsOf(QStringLiteral("Notify"))) {
        const QList<QVariant> args = notify.arguments();
        ASSERT_EQ(args.size(), 8);
        EXPECT_EQ(args[0].toString(), QStringLiteral("Ostrel Posture"));  // app_name
        EXPECT_EQ(args[1].toUInt(), 0u);                                  // a new notification, replacing none
        EXPECT_EQ(args[3].toString(), QStringLiteral("Ostrel Posture"));  // summary
        EXPECT_EQ(args[4].toString(),
                  QStringLiteral("15 kg on your neck — like carrying a watermelon. Sit tall and it comes right off."));
        EXPECT_TRUE(args[5].toStringList().isEmpty());  // no actions
        // The hints must ask the service to play no sound.
        EXPECT_EQ(hintsOf(notify).value(QStringLiteral("suppress-sound")), QVariant(true));
        // An expire timeout of -1 leaves the notification's lifetime to the service.
        EXPECT_EQ(args[7].toInt(), -1);
    }
    // Both answered: still authorised, nothing reported as failed.
    EXPECT_TRUE(controller->authorized());
}

TEST(L3NotificationControllerTest, MarkupIsEscapedOnlyForAServiceThatReadsIt) {
    FakeNotifications fake;
    fake.capabilities << QStringLiteral("body-markup");
    auto controller = authorisedController();
    // With body-markup advertised, the characters <, > and & reach the service as entities.
    EXPECT_TRUE(controller->post({NudgeKind::Agent{"agent", ""}}, QStringLiteral("<b>a</b> & b")));
    ASSERT_TRUE(waitUntil([&] { return fake.callsOf(QStringLiteral("Notify")).size() == 1; }));
    EXPECT_EQ(fake.callsOf(QStringLiteral("Notify"))[0].arguments()[4].toString(),
              QStringLiteral("&lt;b&gt;a&lt;/b&gt; &amp; b"));
    // Without the markup capability, bodyForService returns the text unchanged.
    EXPECT_EQ(L3NotificationController::bodyForService(QStringLiteral("<b>a</b> & b"), false),
              QStringLiteral("<b>a</b> & b"));
}

TEST(L3NotificationControllerTest, ARefusedOrUnansweredPostFallsBackToTheCard) {
    for (const auto answer : {FakeNotifications::Answer::error, FakeNotifications::Answer::silence}) {
        SCOPED_TRACE(answer == FakeNotifications::Answer::error ? "error" : "silence");
        FakeNotifications fake;
        auto controller = authorisedController();
        // A short reply timeout lets the silent case fail within 200 ms instead of waiting out the
        // bus's default.
        controller->setReplyTimeoutMs(200);
        std::vector<NudgeKind> failed;
        controller->onPostFailed = [&](const NudgeKind& kind) { failed.push_back(kind); };

        fake.answer = answer;
        const NudgeKind kind{NudgeKind::FatigueRecovery{84}};
        EXPECT_TRUE(controller->post(kind, QStringLiteral("body")));  // returns at once
        // The failure is reported later through onPostFailed, never from inside post.
        EXPECT_TRUE(failed.empty());
        ASSERT_TRUE(waitUntil([&] { return !failed.empty(); }));
        EXPECT_EQ(failed, std::vector<NudgeKind>{kind});
        // A failed post drops the authorisation, so the next post is refused at once.
        EXPECT_FALSE(controller->authorized());
        EXPECT_FALSE(controller->post(kind, QStringLiteral("body")));
    }
}

TEST(L3NotificationControllerTest, AnAnswerAfterTheControllerIsGoneChangesNothing) {
    FakeNotifications fake;
    // Silence keeps the capabilities request pending, so the controller can be destroyed before it
    // gets an answer.
    fake.answer = FakeNotifications::Answer::silence;
    auto controller = std::make_unique<L3NotificationController>();
    bool changed = false;
    QObject::connect(controller.get(), &L3NotificationController::authorizedChanged, [&] { changed = true; });
    controller->requestAuthorizationIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return fake.unanswered.size() == 1; }));
    controller.reset();
    // The service answers late; the reply reaches no one.
    QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake"))
        .send(fake.unanswered.front().createReply(QVariant(fake.capabilities)));
    // Gives the late reply time to arrive; a handler still bound to the destroyed controller would
    // set changed.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(changed);
}

TEST(L3NotificationControllerTest, WithoutASessionBusNothingIsAsked) {
    FakeNotifications fake;
    // A connection under an unknown name is not connected, so the controller must ask nothing and
    // stay unauthorised.
    L3NotificationController controller(QDBusConnection(QStringLiteral("no such connection")));
    controller.requestAuthorizationIfNeeded();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(controller.authorized());
    EXPECT_TRUE(fake.calls.empty());
}

// The settings window's L3 switch asks the real controller only when it turns L3 on.
TEST(L3NotificationControllerTest, TheNudgesPaneAsksForAuthorisationOnlyWhenL3TurnsOn) {
    FakeNotifications fake;
    L3NotificationController controller;
    test::SettingsRig rig;
    rig.settings.setNudgesEnabled(true);
    rig.settings.setL3Enabled(false);
    // The pane reaches the controller only through the context, so the context must be set before
    // the window opens.
    rig.context.l3Controller = &controller;
    rig.open(SettingsTab::nudges);
    auto* l3Switch = test::findNamed<OstSwitch>(*rig.view, QStringLiteral("switch-l3Enabled"));
    ASSERT_NE(l3Switch, nullptr);

    // Turning L3 on sends the single capabilities request.
    l3Switch->click();
    ASSERT_TRUE(rig.settings.l3Enabled());
    ASSERT_TRUE(waitUntil([&] { return controller.authorized(); }));
    EXPECT_EQ(fake.callsOf(QStringLiteral("GetCapabilities")).size(), 1u);

    l3Switch->click();
    EXPECT_FALSE(rig.settings.l3Enabled());
    // Spinning for 300 ms gives any stray request time to reach the fake before the count is
    // checked.
    spinEventLoop(300);
    EXPECT_EQ(fake.callsOf(QStringLiteral("GetCapabilities")).size(), 1u) << "turning L3 off asks nothing";
}

}  // namespace
}  // namespace ostrel
