#include <QHBoxLayout>
#include <QPointer>

#include "Copy/Copy.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/StyledLabel.hpp"
#include "MCP/MCPInboxWatcher.hpp"
#include "Settings/SettingsView/PaneSupport.hpp"
#include "Settings/SettingsView/SettingsPanes.hpp"
#include "Settings/SettingsView/SettingsView.hpp"

namespace ostrel {
namespace {
using namespace PaneSupport;

void loadAudit(SettingsView& view) {
    const QPointer<SettingsView> self(&view);
    if (MCPInboxWatcher* inbox = view.context().mcpInbox) {
        // The log only grows and is read whole: too slow for the GUI thread once it is long, so the worker reads
        // it. The watcher lives as long as the application; reading touches only its log path.
        view.onWorker<std::vector<MCPAuditEntry>>(
            [inbox] { return inbox->recentAudit(SettingsContext::auditLimit); },
            [self](std::vector<MCPAuditEntry> entries) {
                if (self) self->setAuditEntries(std::move(entries));
            });
    } else if (view.context().readStoredAudit) {
        // Until the watcher is there the stored log stands for it; once it has arrived, its answer is the one
        // shown, whichever comes back first.
        view.context().readStoredAudit([self](std::vector<MCPAuditEntry> entries) {
            if (self && !self->context().mcpInbox) self->setAuditEntries(std::move(entries));
        });
    } else {
        view.setAuditEntries({});
    }
}

// A reset asked for in any window, or held until the engine came, shows in this pane once its entry is written.
void followResets(SettingsView& view, QWidget& pane) {
    MCPInboxWatcher* inbox = view.context().mcpInbox;
    const char* const followed = "followsResetsOf";
    if (!inbox || pane.property(followed).value<QObject*>() == inbox) return;
    pane.setProperty(followed, QVariant::fromValue<QObject*>(inbox));
    QObject::connect(inbox, &MCPInboxWatcher::resetRecorded, &pane, [&view] { loadAudit(view); });
}

void resetAll(SettingsView& view) {
    view.withEngine(EngineAction::mcpReset,
                    {.run =
                         [](const EngineParts& parts, std::function<void(ActionOutcome)> done) {
                             parts.mcpInbox->resetAllToDefaults([done] { done({}); });
                         },
                     // Every pane on screen, this one too, loads the list again once the entry is written.
                     .then = {}},
                    [&view] { view.setAuditEntries({}); });
}

QWidget* auditBlock(SettingsView& view) {
    auto* block = new QWidget;
    auto* layout = new QHBoxLayout(block);
    layout->setContentsMargins(0, 12, 0, 12);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("audit-list"));
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    lines->addWidget(
        settingsText(QStringLiteral("Recent tuning changes"), OstFont::sans(13.5, QFont::Bold), OstColor::textStrong));
    layout->addWidget(list, 1, Qt::AlignTop);
    auto* reset = SettingsBlocks::softButton(QStringLiteral("Reset all to defaults"), [&view] { resetAll(view); });
    reset->setObjectName(QStringLiteral("button-reset-all"));
    layout->addWidget(reset, 0, Qt::AlignTop);

    auto show = [&view, list, lines] {
        while (lines->count() > 1) {
            QLayoutItem* item = lines->takeAt(1);
            delete item->widget();
            delete item;
        }
        if (view.auditEntries().empty()) {
            lines->addWidget(settingsText(QStringLiteral("No changes yet."), OstFont::sans(11.5, QFont::Normal),
                                          OstColor::textMuted));
            return;
        }
        // Every line holds an arrow and a check mark or a cross, which the mono face lacks: the kit's label keeps
        // the lines at the face's own pitch.
        for (const MCPAuditEntry& entry : view.auditEntries()) {
            auto* line = new StyledLabel(QString::fromStdString(SettingsLines::auditLine(entry, view.calendar())),
                                         TextStyle{.font = OstFont::mono(10, QFont::Normal),
                                                   .colour = OstColor::stone600,
                                                   .wraps = false});
            line->setObjectName(QStringLiteral("audit-line"));
            lines->addWidget(line);
        }
        (void)list;
    };
    QObject::connect(&view, &SettingsView::auditEntriesChanged, block, show);
    show();
    return block;
}

}  // namespace

QWidget* makeMcpPane(SettingsView& view) {
    AppSettings& settings = view.settings();
    auto* pane = new QWidget;
    QVBoxLayout* layout = column(pane);
    auto* server = settingSwitch(settings, &AppSettings::mcpEnabled, &AppSettings::setMcpEnabled,
                                 &AppSettings::mcpEnabledChanged, QStringLiteral("switch-mcpEnabled"));
    layout->addWidget(SettingsBlocks::row(qstr(Copy::mcpServerTitle), qstr(Copy::mcpServerSub), server));
    layout->addWidget(SettingsBlocks::divider());
    auto* autoApprove =
        settingSwitch(settings, &AppSettings::mcpTuningAutoApprove, &AppSettings::setMcpTuningAutoApprove,
                      &AppSettings::mcpTuningAutoApproveChanged, QStringLiteral("switch-mcpTuningAutoApprove"));
    layout->addWidget(SettingsBlocks::row(
        QStringLiteral("Always allow tuning changes"),
        QStringLiteral("Agents' tuning requests apply without a prompt. Every change is still audited below."),
        autoApprove));
    layout->addWidget(SettingsBlocks::divider());
    layout->addWidget(auditBlock(view));
    layout->addWidget(SettingsBlocks::divider());
    auto* guide = SettingsBlocks::softButton(qstr(Copy::mcpGuideCTA), {});
    guide->setObjectName(QStringLiteral("button-guide"));
    guide->setEnabled(false);
    SettingsBlocks::dim(guide, 0.5);
    layout->addWidget(SettingsBlocks::row(qstr(Copy::mcpGuideTitle), qstr(Copy::mcpGuideSub), guide));

    loadAudit(view);
    followResets(view, *pane);
    // The watcher arrived: its audit replaces the empty list shown without it.
    QObject::connect(&view, &SettingsView::contextChanged, pane, [&view, pane] {
        loadAudit(view);
        followResets(view, *pane);
    });
    return pane;
}

}  // namespace ostrel
