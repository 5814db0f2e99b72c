/*
 * Reads every stored key once in the constructor; where a reader yields no value, the field takes
 * a default given there. Each setter except setQuietHours and setRetentionWaiting goes through
 * assign. It stores the value, writes it with the write overload that matches the field's type,
 * and emits the given signal through a member-function pointer. Enums are stored by their raw
 * names; optional text and quiet hours remove their key when there is no value. setRetention adds
 * two steps after assign, and retentionWaiting never touches the file.
 */
#include "Settings/AppSettings.hpp"

#include "Settings/RetentionGate.hpp"
#include "Settings/SettingsStore.hpp"

namespace ostrel {

AppSettings::AppSettings(std::unique_ptr<SettingsFile> store, QObject* parent)
    : QObject(parent), store_(std::move(store)) {
    // Hands the raw stored value to SettingsText's readers, which decide what an absent or
    // unreadable value becomes.
    auto stored = [this](const char* key) { return store_->value(key); };
    launchAtLogin_ = SettingsText::readFlag(stored(SettingsKey::launchAtLogin));
    // value_or supplies the default whenever readEnum yields no value.
    menuBarNumber_ =
        SettingsText::readEnum<MenuNumber>(stored(SettingsKey::menuBarNumber)).value_or(MenuNumber::fatigue);
    menuBarIconStyle_ =
        SettingsText::readEnum<IconStyle>(stored(SettingsKey::menuBarIconStyle)).value_or(IconStyle::color);
    // The default unit follows the locale at construction; it is written to the file only when a
    // setter runs.
    unit_ = SettingsText::readEnum<WeightUnit>(stored(SettingsKey::unit)).value_or(weightUnitFromLocale());
    nudgesEnabled_ = SettingsText::readFlag(stored(SettingsKey::nudgesEnabled));
    nudgeStyle_ = SettingsText::readEnum<NudgeStyle>(stored(SettingsKey::nudgeStyle)).value_or(NudgeStyle::standard);
    cooldownMinutes_ =
        SettingsText::readWholeNumber(stored(SettingsKey::cooldownMinutes)).value_or(defaultCooldownMinutes);
    quietHours_ = SettingsText::readQuietHours(stored(SettingsKey::quietHours));
    l3Enabled_ = SettingsText::readFlag(stored(SettingsKey::l3Enabled));
    soundEnabled_ = SettingsText::readFlag(stored(SettingsKey::soundEnabled));
    retention_ = SettingsText::readEnum<RetentionPolicy>(stored(SettingsKey::retention)).value_or(defaultRetention);
    // The only setting read with readFlagDefaultTrue.
    analyticsEnabled_ = SettingsText::readFlagDefaultTrue(stored(SettingsKey::analyticsEnabled));
    mcpEnabled_ = SettingsText::readFlag(stored(SettingsKey::mcpEnabled));
    onboardingCompleted_ = SettingsText::readFlag(stored(SettingsKey::onboardingCompleted));
    teachingCardShown_ = SettingsText::readFlag(stored(SettingsKey::teachingCardShown));
    notifyMeOptIn_ = SettingsText::readFlag(stored(SettingsKey::notifyMeOptIn));
    mcpTuningAutoApprove_ = SettingsText::readFlag(stored(SettingsKey::mcpTuningAutoApprove));
    crashReporting_ = SettingsText::readEnum<CrashReportingChoice>(stored(SettingsKey::crashReporting))
                          .value_or(CrashReportingChoice::ask);
    // Optional text; no value is kept as std::nullopt, not as an empty string.
    calibrationCameraID_ = SettingsText::readText(stored(SettingsKey::calibrationCameraID));
    calibrationDisplaySignature_ = SettingsText::readText(stored(SettingsKey::calibrationDisplaySignature));
}

AppSettings::~AppSettings() = default;

template <typename T>
void AppSettings::assign(T& field, const T& value, const char* key, void (AppSettings::*changed)()) {
    // Compared before the assignment, so T only needs operator==. For example,
    // setSoundEnabled(true) when the value is already true gives differs false: the key is still
    // written, but no signal is emitted.
    const bool differs = !(field == value);
    field = value;
    write(key, field);
    // Calls the signal through the member-function pointer; emit expands to nothing.
    if (differs) emit(this->*changed)();
}

void AppSettings::write(const char* key, bool value) {
    store_->store(key, value);
}

void AppSettings::write(const char* key, int value) {
    store_->store(key, value);
}

template <HasRawNames E>
void AppSettings::write(const char* key, E value) {
    const std::string_view raw = rawValue(value);
    // Converted with an explicit length because a string_view need not end in NUL.
    store_->store(key, QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
}

void AppSettings::write(const char* key, const std::optional<QuietHours>& value) {
    // A window that cannot be encoded leaves no key behind, like no window.
    auto bytes = value ? SettingsText::quietHoursBytes(*value) : std::nullopt;
    if (bytes)
        store_->store(key, *bytes);
    else
        store_->remove(key);
}

// No value removes the key, so the next launch reads it as absent.
void AppSettings::write(const char* key, const std::optional<std::string>& value) {
    if (value)
        store_->store(key, QString::fromStdString(*value));
    else
        store_->remove(key);
}

void AppSettings::setLaunchAtLogin(bool value) {
    assign(launchAtLogin_, value, SettingsKey::launchAtLogin, &AppSettings::launchAtLoginChanged);
}

void AppSettings::setMenuBarNumber(MenuNumber value) {
    assign(menuBarNumber_, value, SettingsKey::menuBarNumber, &AppSettings::menuBarNumberChanged);
}

void AppSettings::setMenuBarIconStyle(IconStyle value) {
    assign(menuBarIconStyle_, value, SettingsKey::menuBarIconStyle, &AppSettings::menuBarIconStyleChanged);
}

void AppSettings::setUnit(WeightUnit value) {
    assign(unit_, value, SettingsKey::unit, &AppSettings::unitChanged);
}

void AppSettings::setNudgesEnabled(bool value) {
    assign(nudgesEnabled_, value, SettingsKey::nudgesEnabled, &AppSettings::nudgesEnabledChanged);
}

void AppSettings::setNudgeStyle(NudgeStyle value) {
    assign(nudgeStyle_, value, SettingsKey::nudgeStyle, &AppSettings::nudgeStyleChanged);
}

void AppSettings::setCooldownMinutes(int value) {
    assign(cooldownMinutes_, value, SettingsKey::cooldownMinutes, &AppSettings::cooldownMinutesChanged);
}

void AppSettings::setQuietHours(const std::optional<QuietHours>& value) {
    // Never compared: every assignment signals, also of the same window.
    quietHours_ = value;
    // Writes even when the window is unchanged; std::nullopt removes the key, as an unencodable
    // window does.
    write(SettingsKey::quietHours, quietHours_);
    emit quietHoursChanged();
}

void AppSettings::setL3Enabled(bool value) {
    assign(l3Enabled_, value, SettingsKey::l3Enabled, &AppSettings::l3EnabledChanged);
}

void AppSettings::setSoundEnabled(bool value) {
    assign(soundEnabled_, value, SettingsKey::soundEnabled, &AppSettings::soundEnabledChanged);
}

void AppSettings::setRetention(RetentionPolicy value) {
    // Order matters: retentionChanged is emitted first, only if the value differed; then waiting
    // ends, emitting only if it was true; then retentionChosen is always emitted. A listener to
    // retentionChosen therefore already sees retentionWaiting false.
    assign(retention_, value, SettingsKey::retention, &AppSettings::retentionChanged);
    setRetentionWaiting(false);
    emit retentionChosen();
}

void AppSettings::setRetentionWaiting(bool value) {
    // Compared so that repeating the same value emits nothing; nothing is written to the file.
    if (retentionWaiting_ == value) return;
    retentionWaiting_ = value;
    emit retentionWaitingChanged();
}

void AppSettings::setAnalyticsEnabled(bool value) {
    assign(analyticsEnabled_, value, SettingsKey::analyticsEnabled, &AppSettings::analyticsEnabledChanged);
}

void AppSettings::setMcpEnabled(bool value) {
    assign(mcpEnabled_, value, SettingsKey::mcpEnabled, &AppSettings::mcpEnabledChanged);
}

void AppSettings::setOnboardingCompleted(bool value) {
    assign(onboardingCompleted_, value, SettingsKey::onboardingCompleted, &AppSettings::onboardingCompletedChanged);
}

void AppSettings::setTeachingCardShown(bool value) {
    assign(teachingCardShown_, value, SettingsKey::teachingCardShown, &AppSettings::teachingCardShownChanged);
}

void AppSettings::setNotifyMeOptIn(bool value) {
    assign(notifyMeOptIn_, value, SettingsKey::notifyMeOptIn, &AppSettings::notifyMeOptInChanged);
}

void AppSettings::setMcpTuningAutoApprove(bool value) {
    assign(mcpTuningAutoApprove_, value, SettingsKey::mcpTuningAutoApprove, &AppSettings::mcpTuningAutoApproveChanged);
}

void AppSettings::setCrashReporting(CrashReportingChoice value) {
    assign(crashReporting_, value, SettingsKey::crashReporting, &AppSettings::crashReportingChanged);
}

void AppSettings::setCalibrationCameraID(const std::optional<std::string>& value) {
    // optional<string> compares by presence and content, so clearing an ID that is already empty
    // emits nothing but still removes the key.
    assign(calibrationCameraID_, value, SettingsKey::calibrationCameraID, &AppSettings::calibrationCameraIDChanged);
}

void AppSettings::setCalibrationDisplaySignature(const std::optional<std::string>& value) {
    assign(calibrationDisplaySignature_, value, SettingsKey::calibrationDisplaySignature,
           &AppSettings::calibrationDisplaySignatureChanged);
}

}  // namespace ostrel
