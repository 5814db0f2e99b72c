#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DesignSystem/AfterWork.hpp"
#include "Domain/Calibration.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Executor.hpp"
#include "MCP/MCPAuditEntry.hpp"
#include "Settings/SettingsView/SettingsContext.hpp"
#include "Settings/SettingsView/SettingsTab.hpp"

class QAbstractButton;

namespace ostrel {

class AppSettings;
class OverlayScrollArea;

// The settings window's root view: the header, the sidebar of seven tabs and a scroll area holding only the
// selected tab's pane. Selecting a tab destroys the old pane and builds the new one, whose appear work (loading
// the profile, counting damaged day files, reading the audit list) runs again each time.
//
// It owns the per-window state the panes share; two windows share the settings model and the services but not
// this state. Lives on the GUI thread; work handed to the application worker comes back here.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 720;
    static constexpr int heightPx = 470;
    static constexpr int sidebarWidthPx = 192;
    // The pane's padding inside the scroll area, side by side.
    static constexpr int paneLeadingPaddingPx = 26;
    static constexpr int paneTrailingPaddingPx = 26;
    static constexpr int paneTopPaddingPx = 10;
    static constexpr int paneBottomPaddingPx = 10;

    SettingsView(AppSettings& settings, SettingsTab tab, SettingsContext context, QWidget* parent = nullptr);

    AppSettings& settings() const { return settings_; }
    const SettingsContext& context() const { return context_; }
    const Calendar& calendar() const { return SystemCalendar::shared(); }

    // The engine's parts arrived after this window opened: the view takes the coordinator, the inbox watcher and
    // the recalibration hint's mismatch from `newer` into its context and tells the shown pane, which loads again
    // what it loads through them; its buttons reach them from now on. The pane itself stays, with its scroll
    // position and any dialog it has open. Nothing happens when the view has them already.
    void attach(const SettingsContext& newer);

    SettingsTab tab() const { return tab_; }
    // Shows `tab`'s pane, built afresh, also when it is the tab shown already.
    void selectTab(SettingsTab tab);
    QWidget* pane() const { return pane_; }
    // The sidebar's button for `tab`.
    QAbstractButton* tabButton(SettingsTab tab) const;

    const std::optional<CalibrationProfile>& profile() const { return profile_; }
    const std::optional<std::string>& calibrationNotice() const { return calibrationNotice_; }
    bool slouchBusy() const { return slouchBusy_; }
    int corruptCount() const { return corruptCount_; }
    const std::vector<MCPAuditEntry>& auditEntries() const { return auditEntries_; }

    void setProfile(std::optional<CalibrationProfile> profile);
    void setCalibrationNotice(std::optional<std::string> notice);
    void setSlouchBusy(bool busy);
    void setCorruptCount(int count);
    void setAuditEntries(std::vector<MCPAuditEntry> entries);

    // Whether `action` would be held for the engine's parts rather than carried out or left undone now.
    bool holdsForEngine(EngineAction action) const;
    // Carries out `action` through the engine's parts when this window has them; while the application is still
    // making them, holds it until they arrive (also when this window is closed meanwhile); where no engine ever
    // comes, runs `without` instead.
    void withEngine(EngineAction action, EngineWork work, const std::function<void()>& without);

    // Runs `work` on the application worker (at once without one) and hands its result to `done` on the GUI
    // thread, unless this view is gone by then.
    template <typename T>
    void onWorker(std::function<T()> work, std::function<void(T)> done);
    void onWorker(std::function<void()> work, std::function<void()> done = {});

signals:
    void tabChanged();
    // The context took newer parts (attach).
    void contextChanged();
    void profileChanged();
    void calibrationNoticeChanged();
    void slouchBusyChanged();
    void corruptCountChanged();
    void auditEntriesChanged();

private:
    QWidget* makeHeader();
    QWidget* makeSidebar();
    QWidget* makePane(SettingsTab tab);

    AppSettings& settings_;
    SettingsTab tab_;
    SettingsContext context_;
    std::optional<CalibrationProfile> profile_;
    std::optional<std::string> calibrationNotice_;
    bool slouchBusy_ = false;
    int corruptCount_ = 0;
    std::vector<MCPAuditEntry> auditEntries_;

    OverlayScrollArea* scroll_ = nullptr;
    QWidget* pane_ = nullptr;
};

template <typename T>
void SettingsView::onWorker(std::function<T()> work, std::function<void(T)> done) {
    // Written on the worker before the hand-back is queued, read on the GUI thread after it.
    auto result = std::make_shared<std::optional<T>>();
    afterWork(
        context_.worker, [work = std::move(work), result] { result->emplace(work()); },
        [self = QPointer<SettingsView>(this), done = std::move(done), result] {
            if (self) done(std::move(**result));
        });
}

}  // namespace ostrel
