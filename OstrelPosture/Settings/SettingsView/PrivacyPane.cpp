/*
 * Builds the Privacy settings pane. It holds a notice for damaged day files, a statement, the
 * keep-period pills, a disabled sync row, the analytics switch, CSV and JSON export, and the
 * delete-all row. Slow work goes to the view's worker: applying retention, writing exports, and
 * removing the events folder. Deleting all data goes through withEngine, which resets the
 * coordinator before the events folder is removed. The damaged-file count is scanned when the pane
 * is built and again after a delete, and the notice follows corruptCountChanged.
 */
#include <fmt/format.h>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "App/PostureCoordinator.hpp"
#include "Copy/Copy.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Symbols.hpp"
#include "Foundation/Diagnose.hpp"
#include "MCPShared/SupportFolder.hpp"
#include "Settings/SettingsView/DataFolders.hpp"
#include "Settings/SettingsView/PaneSupport.hpp"
#include "Settings/SettingsView/SettingsPanes.hpp"
#include "Settings/SettingsView/SettingsView.hpp"
#include "Store/DayStore.hpp"

namespace ostrel {
namespace {
using namespace PaneSupport;

// A rounded tile behind the damaged-file notice.
class NoticeBox : public QWidget {
protected:
    // The tile is drawn 8 px inside the top and bottom edges. Against the layout's 18 px vertical
    // margins, that leaves 10 px around the content, the same as the horizontal margins.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedPath(QRectF(rect()).adjusted(0, 8, 0, -8), 14), OstColor::loadMidSoft);
    }
};

void scanCorrupt(SettingsView& view) {
    // setCorruptCount feeds corruptCountChanged, which is what shows or hides the notice.
    view.setCorruptCount(SettingsLines::countCorrupt(view.context().daysDirectory));
}

// The setting is stored first, so the pills update at once even when no day store exists. The time
// is read on this thread when the click happens, and the worker prunes against that moment. The
// worker's result is discarded.
void setRetention(SettingsView& view, RetentionPolicy policy) {
    view.settings().setRetention(policy);
    DayStore* store = view.context().dayStore;
    if (!store) return;
    const Instant now = SystemClock::shared().now();
    view.onWorker([store, policy, now] { (void)store->applyRetention(policy, now); });
}

void exportData(SettingsView& view, ExportFormat format) {
    DayStore* store = view.context().dayStore;
    // Without a day store the export buttons do nothing.
    if (!store) return;
    QFileDialog dialog(view.window());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Start in the home folder, not wherever the process happened to start; overwriting still asks.
    dialog.setDirectory(QDir::homePath());
    dialog.selectFile(QString::fromStdString(SettingsLines::exportFileName(format)));
    // A cancelled dialog, or one that returns no file, exports nothing.
    if (view.context().dialogs.runSave(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::filesystem::path target = dialog.selectedFiles().first().toStdString();
    // The store, format and target are copied into the task. A failed export only writes a
    // diagnostic line; the user sees nothing.
    view.onWorker([store, format, target] {
        auto written = store->export_(format, target);
        if (!written)
            diagnose("OSTREL_SETTINGS",
                     fmt::format("{} export failed: {}", rawValue(format), describe(written.error())));
    });
}

void confirmDelete(SettingsView& view) {
    QMessageBox box(view.window());
    box.setIcon(QMessageBox::Critical);
    box.setText(qstr(Copy::deleteConfirmTitle));
    box.setInformativeText(qstr(Copy::deleteConfirmBody));
    QAbstractButton* yes = box.addButton(qstr(Copy::deleteConfirmYes), QMessageBox::DestructiveRole);
    box.addButton(qstr(Copy::deleteConfirmNo), QMessageBox::RejectRole);
    view.context().dialogs.runAlert(box);
    // Any answer other than the destructive button leaves all data in place.
    if (box.clickedButton() != yes) return;

    // Carried on even when the window closes meanwhile; only the rescan needs the view. Held until the engine's
    // parts arrive, it still resets the engine before the events folder goes, so nothing the engine kept from
    // before the delete is saved again.
    auto removeEvents = [events = view.context().eventsDirectory,
                         worker = view.context().worker](std::function<void()> done) {
        afterWork(
            worker,
            [events] {
                // Without an events directory nothing is removed, but done is still handed on to
                // afterWork.
                if (events) removeEventsFolder(*events, resolveSupportFolder());
            },
            std::move(done));
    };
    // The view may be gone by the time the work ends; the QPointer then turns the rescan into a
    // no-op.
    auto rescan = [self = QPointer<SettingsView>(&view)] {
        if (self) scanCorrupt(*self);
    };
    // The run step resets the coordinator's data and starts the folder removal only from inside
    // that reset's completion. It reports no outcome, after which then rescans for damaged files.
    // The third callback touches no engine parts: it removes the folder and rescans.
    view.withEngine(EngineAction::deleteAllData,
                    {.run =
                         [removeEvents](const EngineParts& parts, std::function<void(ActionOutcome)> done) {
                             parts.coordinator->resetAllData(
                                 [removeEvents, done] { removeEvents([done] { done(std::nullopt); }); });
                         },
                     .then = [rescan](const ActionOutcome&) { rescan(); }},
                    [removeEvents, rescan] { removeEvents(rescan); });
}

QWidget* damagedFileNotice(SettingsView& view) {
    auto* notice = new NoticeBox;
    notice->setObjectName(QStringLiteral("corrupt-notice"));
    auto* layout = new QHBoxLayout(notice);
    layout->setContentsMargins(10, 18, 10, 18);
    layout->setSpacing(8);
    layout->addWidget(SettingsBlocks::symbol("exclamationmark.triangle", 12, QFont::DemiBold, OstColor::sun500, 1), 0, Qt::AlignTop);
    auto* text = settingsWrappingText({}, OstFont::sans(11.5, QFont::Normal), OstColor::stone600);
    text->setObjectName(QStringLiteral("corrupt-text"));
    layout->addWidget(text, 1);
    // The days path is copied into the callback. Without a days folder, the button does nothing.
    auto* reveal = SettingsBlocks::softButton(qstr(Copy::corruptReveal), [days = view.context().daysDirectory] {
        if (days) showInFiles(*days);
    });
    reveal->setObjectName(QStringLiteral("corrupt-reveal"));
    layout->addWidget(reveal, 0, Qt::AlignTop);
    auto refresh = [notice, text, &view] {
        // A count of zero hides the notice; one or more shows it with Copy::corruptNote's text for
        // that count.
        notice->setVisible(view.corruptCount() >= 1);
        text->setText(QString::fromStdString(Copy::corruptNote(view.corruptCount())));
    };
    // Shown or hidden by the pane's first count, once the notice is in the pane: a widget without a parent that is
    // shown opens as a window of its own, which takes the keyboard from the settings window.
    QObject::connect(&view, &SettingsView::corruptCountChanged, notice, refresh);
    return notice;
}

QWidget* heroStatement() {
    return SettingsBlocks::symbolNote(
        SettingsBlocks::symbol("checkmark.shield", 14, QFont::DemiBold, OstColor::brand500, 2), 10,
        SettingsBlocks::textPair(
            settingsText(qstr(Copy::setPrivacyHeroTitle), OstFont::sans(14, QFont::Bold), OstColor::textStrong),
            settingsWrappingText(qstr(Copy::setPrivacyHeroSub), OstFont::sans(11.5, QFont::Normal),
                                 OstColor::stone600)));
}

// The keep period. While the start-up keeps every day, no pill is the period that applies: none is selected and
// a note under the row says so, until a choice is stored.
QWidget* keepRow(SettingsView& view) {
    AppSettings& settings = view.settings();
    auto* box = new QWidget;
    QVBoxLayout* layout = column(box);
    layout->addWidget(SettingsBlocks::row(
        qstr(Copy::setKeepTitle), qstr(Copy::setKeepSub),
        choicePills<RetentionPolicy>(
            settings, SettingsLines::retentionLabels(),
            [&settings]() -> std::optional<RetentionPolicy> {
                // While the start-up is waiting, no value is given, so pillChoices selects no
                // pill.
                if (settings.retentionWaiting()) return std::nullopt;
                return settings.retention();
            },
            {&AppSettings::retentionChanged, &AppSettings::retentionWaitingChanged},
            [&view](RetentionPolicy v) { setRetention(view, v); }, QStringLiteral("pills-retention"))));
    auto* note =
        settingsWrappingText(qstr(Copy::setKeepWaitingNote), OstFont::sans(11.5, QFont::Normal), OstColor::stone600);
    note->setObjectName(QStringLiteral("retention-waiting-note"));
    note->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(note);
    auto refresh = [note, &settings] { note->setVisible(settings.retentionWaiting()); };
    QObject::connect(&settings, &AppSettings::retentionWaitingChanged, note, refresh);
    // The note is already in the box's layout, so its first visibility can be set right away.
    refresh();
    return box;
}

QWidget* syncRow() {
    // This switch is bound to no setting. It stays off, disabled, and dimmed to half opacity.
    auto* sync = new OstSwitch(false);
    sync->setObjectName(QStringLiteral("switch-sync"));
    sync->setEnabled(false);
    SettingsBlocks::dim(sync, 0.5);
    return SettingsBlocks::textsRow(
        SettingsBlocks::textPair(
            SettingsBlocks::badgedTitle(qstr(Copy::setSyncTitle), OstColor::textMuted, qstr(Copy::setSyncLater)),
            settingsWrappingText(qstr(Copy::setSyncSub), OstFont::sans(11.5, QFont::Normal), OstColor::textMuted)),
        sync);
}

QWidget* deleteRow(SettingsView& view) {
    auto* remove = new QPushButton(qstr(Copy::setDeleteCTA));
    remove->setObjectName(QStringLiteral("button-delete"));
    remove->setFlat(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setFont(OstFont::sans(12.5, QFont::Bold));
    remove->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                              .arg(OstColor::loadHigh.name()));
    FocusRing::attachRounded(*remove, FocusRing::textRadiusPx, OstColor::ring);
    // A click only opens the confirmation; nothing is deleted until the destructive button is
    // chosen.
    QObject::connect(remove, &QPushButton::clicked, remove, [&view] { confirmDelete(view); });
    return SettingsBlocks::textsRow(
        SettingsBlocks::textPair(
            settingsText(qstr(Copy::setDeleteTitle), OstFont::sans(13.5, QFont::Bold), OstColor::loadHigh),
            settingsWrappingText(qstr(Copy::setDeleteSub), OstFont::sans(11.5, QFont::Normal), OstColor::stone600)),
        remove);
}

}  // namespace

QWidget* makePrivacyPane(SettingsView& view) {
    AppSettings& settings = view.settings();
    auto* pane = new QWidget;
    QVBoxLayout* layout = column(pane);
    layout->addWidget(damagedFileNotice(view));
    layout->addWidget(heroStatement());
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(keepRow(view));
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(syncRow());
    layout->addWidget(SettingsBlocks::divider());
    auto* analytics = settingSwitch(
        settings, &AppSettings::analyticsEnabled, &AppSettings::analyticsEnabledChanged,
        [&settings, off = view.context().switchAnalyticsOff](bool value) {
            // The setting is stored before anything is switched off, so the switch reads back the
            // new value.
            settings.setAnalyticsEnabled(value);
            // Off takes effect at once, as the subtitle promises; on waits for the next launch.
            if (!value && off) off();
        },
        QStringLiteral("switch-analyticsEnabled"));
    layout->addWidget(SettingsBlocks::row(qstr(Copy::setAnalyticsTitle), qstr(Copy::setAnalyticsSub), analytics));
    layout->addWidget(SettingsBlocks::divider());
    auto* exports = new QWidget;
    auto* exportLayout = new QHBoxLayout(exports);
    exportLayout->setContentsMargins(0, 0, 0, 0);
    exportLayout->setSpacing(8);
    auto* csv = SettingsBlocks::softButton(QStringLiteral("CSV"), [&view] { exportData(view, ExportFormat::csv); });
    csv->setObjectName(QStringLiteral("button-export-csv"));
    auto* json = SettingsBlocks::softButton(QStringLiteral("JSON"), [&view] { exportData(view, ExportFormat::json); });
    json->setObjectName(QStringLiteral("button-export-json"));
    exportLayout->addWidget(csv);
    exportLayout->addWidget(json);
    layout->addWidget(SettingsBlocks::row(qstr(Copy::setExportTitle), qstr(Copy::setExportSub), exports));
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(deleteRow(view));

    // The first scan runs after the notice's connection exists, so its count decides whether the
    // notice starts shown or hidden.
    scanCorrupt(view);
    return pane;
}

}  // namespace ostrel
