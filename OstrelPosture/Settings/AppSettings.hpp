#pragma once
#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "Domain/Settings.hpp"
#include "Settings/SettingsFile.hpp"

namespace ostrel {

// The user's preferences: twenty settings mirrored from the settings file. Every key is read once, here, by
// the text rules of SettingsText; afterwards a getter returns the value in memory. A setter stores the
// value, writes its key at once (also when the value is unchanged, so an absent key becomes present) and
// emits the property's change signal only when the value differs; quietHours is never compared and always
// signals. The model has no other effects and never re-reads the file: a value written into the file by
// someone else is seen at the next launch. Besides the settings, one flag that is not stored: whether the
// start-up keeps every day because the file holds no keep period the user chose (the retention gate), until any
// keep period is stored. Lives on the GUI thread.
class AppSettings final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(MenuNumber menuBarNumber READ menuBarNumber WRITE setMenuBarNumber NOTIFY menuBarNumberChanged)
    Q_PROPERTY(
        IconStyle menuBarIconStyle READ menuBarIconStyle WRITE setMenuBarIconStyle NOTIFY menuBarIconStyleChanged)
    Q_PROPERTY(WeightUnit unit READ unit WRITE setUnit NOTIFY unitChanged)
    Q_PROPERTY(bool nudgesEnabled READ nudgesEnabled WRITE setNudgesEnabled NOTIFY nudgesEnabledChanged)
    Q_PROPERTY(NudgeStyle nudgeStyle READ nudgeStyle WRITE setNudgeStyle NOTIFY nudgeStyleChanged)
    Q_PROPERTY(int cooldownMinutes READ cooldownMinutes WRITE setCooldownMinutes NOTIFY cooldownMinutesChanged)
    Q_PROPERTY(std::optional<QuietHours> quietHours READ quietHours WRITE setQuietHours NOTIFY quietHoursChanged)
    Q_PROPERTY(bool l3Enabled READ l3Enabled WRITE setL3Enabled NOTIFY l3EnabledChanged)
    Q_PROPERTY(bool soundEnabled READ soundEnabled WRITE setSoundEnabled NOTIFY soundEnabledChanged)
    Q_PROPERTY(RetentionPolicy retention READ retention WRITE setRetention NOTIFY retentionChanged)
    Q_PROPERTY(bool retentionWaiting READ retentionWaiting WRITE setRetentionWaiting NOTIFY retentionWaitingChanged)
    Q_PROPERTY(bool analyticsEnabled READ analyticsEnabled WRITE setAnalyticsEnabled NOTIFY analyticsEnabledChanged)
    Q_PROPERTY(bool mcpEnabled READ mcpEnabled WRITE setMcpEnabled NOTIFY mcpEnabledChanged)
    Q_PROPERTY(bool onboardingCompleted READ onboardingCompleted WRITE setOnboardingCompleted NOTIFY
                   onboardingCompletedChanged)
    Q_PROPERTY(bool teachingCardShown READ teachingCardShown WRITE setTeachingCardShown NOTIFY teachingCardShownChanged)
    Q_PROPERTY(bool notifyMeOptIn READ notifyMeOptIn WRITE setNotifyMeOptIn NOTIFY notifyMeOptInChanged)
    Q_PROPERTY(bool mcpTuningAutoApprove READ mcpTuningAutoApprove WRITE setMcpTuningAutoApprove NOTIFY
                   mcpTuningAutoApproveChanged)
    Q_PROPERTY(
        CrashReportingChoice crashReporting READ crashReporting WRITE setCrashReporting NOTIFY crashReportingChanged)
    Q_PROPERTY(std::optional<std::string> calibrationCameraID READ calibrationCameraID WRITE setCalibrationCameraID
                   NOTIFY calibrationCameraIDChanged)
    Q_PROPERTY(std::optional<std::string> calibrationDisplaySignature READ calibrationDisplaySignature WRITE
                   setCalibrationDisplaySignature NOTIFY calibrationDisplaySignatureChanged)

public:
    static constexpr int defaultCooldownMinutes = 5;

    // Reads every key; writes nothing.
    explicit AppSettings(std::unique_ptr<SettingsFile> store, QObject* parent = nullptr);
    ~AppSettings() override;

    bool launchAtLogin() const { return launchAtLogin_; }
    MenuNumber menuBarNumber() const { return menuBarNumber_; }
    IconStyle menuBarIconStyle() const { return menuBarIconStyle_; }
    WeightUnit unit() const { return unit_; }
    bool nudgesEnabled() const { return nudgesEnabled_; }
    NudgeStyle nudgeStyle() const { return nudgeStyle_; }
    int cooldownMinutes() const { return cooldownMinutes_; }
    std::optional<QuietHours> quietHours() const { return quietHours_; }
    bool l3Enabled() const { return l3Enabled_; }
    bool soundEnabled() const { return soundEnabled_; }
    RetentionPolicy retention() const { return retention_; }
    // True while no day is deleted by the keep period: then retention() is only the default that would apply.
    bool retentionWaiting() const { return retentionWaiting_; }
    bool analyticsEnabled() const { return analyticsEnabled_; }
    bool mcpEnabled() const { return mcpEnabled_; }
    bool onboardingCompleted() const { return onboardingCompleted_; }
    bool teachingCardShown() const { return teachingCardShown_; }
    bool notifyMeOptIn() const { return notifyMeOptIn_; }
    bool mcpTuningAutoApprove() const { return mcpTuningAutoApprove_; }
    CrashReportingChoice crashReporting() const { return crashReporting_; }
    std::optional<std::string> calibrationCameraID() const { return calibrationCameraID_; }
    std::optional<std::string> calibrationDisplaySignature() const { return calibrationDisplaySignature_; }

    void setLaunchAtLogin(bool value);
    void setMenuBarNumber(MenuNumber value);
    void setMenuBarIconStyle(IconStyle value);
    void setUnit(WeightUnit value);
    void setNudgesEnabled(bool value);
    void setNudgeStyle(NudgeStyle value);
    void setCooldownMinutes(int value);
    void setQuietHours(const std::optional<QuietHours>& value);
    void setL3Enabled(bool value);
    void setSoundEnabled(bool value);
    // Also ends the waiting: the stored keep period is the user's choice.
    void setRetention(RetentionPolicy value);
    // Set by the start-up when its retention step keeps every day; never written to the file.
    void setRetentionWaiting(bool value);
    void setAnalyticsEnabled(bool value);
    void setMcpEnabled(bool value);
    void setOnboardingCompleted(bool value);
    void setTeachingCardShown(bool value);
    void setNotifyMeOptIn(bool value);
    void setMcpTuningAutoApprove(bool value);
    void setCrashReporting(CrashReportingChoice value);
    void setCalibrationCameraID(const std::optional<std::string>& value);
    void setCalibrationDisplaySignature(const std::optional<std::string>& value);

signals:
    void launchAtLoginChanged();
    void menuBarNumberChanged();
    void menuBarIconStyleChanged();
    void unitChanged();
    void nudgesEnabledChanged();
    void nudgeStyleChanged();
    void cooldownMinutesChanged();
    void quietHoursChanged();
    void l3EnabledChanged();
    void soundEnabledChanged();
    void retentionChanged();
    // The keep period was set (setRetention: the user's choice), also to the value it had.
    void retentionChosen();
    void retentionWaitingChanged();
    void analyticsEnabledChanged();
    void mcpEnabledChanged();
    void onboardingCompletedChanged();
    void teachingCardShownChanged();
    void notifyMeOptInChanged();
    void mcpTuningAutoApproveChanged();
    void crashReportingChanged();
    void calibrationCameraIDChanged();
    void calibrationDisplaySignatureChanged();

private:
    template <typename T>
    void assign(T& field, const T& value, const char* key, void (AppSettings::*changed)());
    void write(const char* key, bool value);
    void write(const char* key, int value);
    template <HasRawNames E>
    void write(const char* key, E value);
    void write(const char* key, const std::optional<QuietHours>& value);
    void write(const char* key, const std::optional<std::string>& value);

    std::unique_ptr<SettingsFile> store_;
    bool launchAtLogin_;
    MenuNumber menuBarNumber_;
    IconStyle menuBarIconStyle_;
    WeightUnit unit_;
    bool nudgesEnabled_;
    NudgeStyle nudgeStyle_;
    int cooldownMinutes_;
    std::optional<QuietHours> quietHours_;
    bool l3Enabled_;
    bool soundEnabled_;
    RetentionPolicy retention_;
    bool retentionWaiting_ = false;
    bool analyticsEnabled_;
    bool mcpEnabled_;
    bool onboardingCompleted_;
    bool teachingCardShown_;
    bool notifyMeOptIn_;
    bool mcpTuningAutoApprove_;
    CrashReportingChoice crashReporting_;
    std::optional<std::string> calibrationCameraID_;
    std::optional<std::string> calibrationDisplaySignature_;
};

}  // namespace ostrel
