/*
 * Bridges the desktop's D-Bus services, Qt's screens and application state, and the camera notices
 * into DesktopSignals, and answers the system observers' probes from values already received. The
 * constructor makes one lock source and three property readers on the system bus, all with the
 * same timeout, and watch turns a change to any named property into one parameterless signal.
 * Every fetch or lock lookup that ends is re-sent as busSettled, so a waiting caller can test
 * busy() again. The probes are lambdas over this object and must not outlive it.
 */
#include "App/LiveDesktop.hpp"

#include <QGuiApplication>
#include <QScreen>

#include "App/BusProperties.hpp"
#include "App/CameraNotices.hpp"
#include "App/CameraPermission.hpp"
#include "App/PowerSupply.hpp"
#include "App/ScreenLockSources.hpp"
#include "Engine/Devices/VideoDeviceMonitor.hpp"

namespace ostrel {

namespace {

// Property names built once and shared by the value lookups below.
const QString activeProfile = QStringLiteral("ActiveProfile");
const QString lidIsPresent = QStringLiteral("LidIsPresent");
const QString lidIsClosed = QStringLiteral("LidIsClosed");

}  // namespace

LiveDesktop::LiveDesktop(CameraNotices& cameras, CameraPermission& permission, Options options, QObject* parent)
    : DesktopSignals(parent), permission_(permission), options_(std::move(options)) {
    const QDBusConnection& system = options_.systemBus;
    const int timeoutMs = options_.busTimeoutMs;

    // The lock source is the only part that also uses the session bus.
    lock_ = std::make_unique<ScreenLockSources>(system, options_.sessionBus, timeoutMs);
    connect(lock_.get(), &ScreenLockSources::lockReported, this, &DesktopSignals::lockReported);
    connect(lock_.get(), &ScreenLockSources::settled, this, &LiveDesktop::busSettled);

    // Debian 12's daemon answers only to the older name, newer ones to both.
    profiles_ = std::make_unique<BusProperties>(system, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                                                "net.hadess.PowerProfiles", timeoutMs);
    upowerProfiles_ = std::make_unique<BusProperties>(system, "org.freedesktop.UPower.PowerProfiles",
                                                      "/org/freedesktop/UPower/PowerProfiles",
                                                      "org.freedesktop.UPower.PowerProfiles", timeoutMs);
    upower_ = std::make_unique<BusProperties>(system, "org.freedesktop.UPower", "/org/freedesktop/UPower",
                                              "org.freedesktop.UPower", timeoutMs);
    watch(*profiles_, {"ActiveProfile"}, &DesktopSignals::powerStateChanged);
    watch(*upowerProfiles_, {"ActiveProfile"}, &DesktopSignals::powerStateChanged);
    watch(*upower_, {"LidIsPresent", "LidIsClosed"}, &DesktopSignals::screenParametersChanged);

    // The cast is null when the application is only a QCoreApplication; then no screen or
    // activation signals are wired and displays() reads Qt's screen list as it is.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app) {
        // Screens present now are watched here; later ones are watched in the screenAdded handler,
        // which also reports the change because the set of displays differs.
        for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watchScreen(screen);
            emit screenParametersChanged();
        });
        connect(app, &QGuiApplication::screenRemoved, this, &DesktopSignals::screenParametersChanged);
        // Only becoming active is reported; inactive, hidden and suspended states are ignored.
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) emit applicationActivated();
        });
    }

    connect(&cameras, &CameraNotices::connected, this, &DesktopSignals::cameraConnected);
    connect(&cameras, &CameraNotices::disconnected, this, &DesktopSignals::cameraDisconnected);
    connect(&permission, &CameraPermission::changed, this, &DesktopSignals::cameraPermissionChanged);
}

LiveDesktop::~LiveDesktop() = default;

void LiveDesktop::watch(BusProperties& properties, std::initializer_list<const char*> names,
                        void (DesktopSignals::*notice)()) {
    QStringList watched;
    for (const char* name : names) watched << QString::fromLatin1(name);
    // One change batch emits at most once, so a batch holding both LidIsPresent and LidIsClosed
    // gives a single screenParametersChanged; a batch with no watched name emits nothing.
    connect(&properties, &BusProperties::changed, this, [this, watched, notice](const QStringList& changed) {
        for (const QString& name : changed) {
            if (watched.contains(name)) {
                emit(this->*notice)();
                return;
            }
        }
    });
    // Each reader's finished first fetch counts as a settled bus answer.
    connect(&properties, &BusProperties::fetched, this, &LiveDesktop::busSettled);
}

void LiveDesktop::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &DesktopSignals::screenParametersChanged);
}

bool LiveDesktop::lowPower() const {
    const QString saver = QStringLiteral("power-saver");
    // Either daemon name reporting "power-saver" is enough; an absent value converts to an empty
    // string and so reads as false.
    return profiles_->value(activeProfile).toString() == saver ||
           upowerProfiles_->value(activeProfile).toString() == saver;
}

bool LiveDesktop::lidPresent() const {
    // An absent or unanswered value converts to false.
    return upower_->value(lidIsPresent).toBool();
}

bool LiveDesktop::lidClosed() const {
    return upower_->value(lidIsClosed).toBool();
}

DisplaysPresent LiveDesktop::displays() const {
    QStringList names;
    for (const QScreen* screen : QGuiApplication::screens()) names << screen->name();
    // Built afresh from the current screen names and the lid state at each call.
    return displaysPresent(names, lidClosed());
}

bool LiveDesktop::busy() const {
    // True while any of the four sources still waits for a first answer.
    return lock_->busy() || profiles_->fetching() || upowerProfiles_->fetching() || upower_->fetching();
}

SystemObservers::Probes LiveDesktop::probes() {
    SystemObservers::Probes probes;
    probes.lowPower = [this] { return lowPower(); };
    probes.hasBuiltinDisplay = [this] { return displays().builtIn; };
    probes.hasExternalDisplay = [this] { return displays().external; };
    // Device presence is read through the monitor's static call and needs nothing of this object.
    probes.devicesPresent = [] { return VideoDeviceMonitor::devicesPresent(); };
    probes.cameraAuthorized = [this] { return permission_.authorized(); };
    // Portable when UPower reports a lid or hasSystemBattery answers true for the configured
    // power-supply folder.
    probes.isPortable = [this] { return lidPresent() || hasSystemBattery(options_.powerSupplyRoot); };
    return probes;
}

}  // namespace ostrel
