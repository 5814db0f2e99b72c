/*
 * Builds the header row of mark, name, subtitle and a badge button, and presents the whole row to
 * assistive technology as one button. BadgeView keeps the look it last showed and repaints its
 * dot, text and chevron only when a new look differs; PopoverHeader passes each update on to it. A
 * factory installed once per process gives Qt a HeaderAccessible for every PopoverHeader. That
 * object names the row from combinedLabel() and presses it by clicking the badge, so the peek
 * action runs through the same clicked signal as a mouse press.
 */
#include "Popover/PopoverHeader.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <mutex>

#include "Copy/Copy.hpp"
#include "DesignSystem/ColourDot.hpp"
#include "DesignSystem/OstAsset.hpp"
#include "DesignSystem/OstColor.hpp"
#include "DesignSystem/OstFont.hpp"
#include "DesignSystem/Shapes.hpp"

namespace ostrel {
namespace {

constexpr int kLogoSidePx = 18;
constexpr double kLogoRadiusPx = 5;

// The header row as assistive technology sees it: one element, no children, pressed like its badge.
class HeaderAccessible final : public QAccessibleWidget {
public:
    explicit HeaderAccessible(PopoverHeader* header) : QAccessibleWidget(header, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return header()->combinedLabel();
        return QAccessibleWidget::text(t);
    }
    // Reporting no children hides the labels and the badge inside the row, so the row is read as
    // one element.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        // Clicking the badge emits its clicked signal, which runs the onPeek action connected in
        // the PopoverHeader constructor.
        if (action == pressAction()) header()->badge()->click();
    }

private:
    PopoverHeader* header() const { return static_cast<PopoverHeader*>(widget()); }
};

QAccessibleInterface* headerAccessible(const QString& className, QObject* object) {
    // Matches the class name Qt reports for this namespaced Q_OBJECT class. For any other object
    // it returns nullptr, so Qt tries its other factories.
    if (className == QLatin1String("ostrel::PopoverHeader") && object && object->isWidgetType())
        return new HeaderAccessible(static_cast<PopoverHeader*>(object));
    return nullptr;
}

}  // namespace

BadgeView::BadgeView(const EngineUpdate& update, QWidget* parent)
    : PlainButton(QString(), new QHBoxLayout(), parent), look_(PopoverLooks::badge(update)) {
    setObjectName(QStringLiteral("badge"));
    // Assumes that layout() is the QHBoxLayout handed to the base constructor.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    dot_ = new ColourDot(look_.dot, 6, this);
    dot_->setObjectName(QStringLiteral("badgeDot"));
    text_ = popoverLabel(look_.text, OstFont::tracked(OstFont::mono(10, QFont::Bold), 0.7), look_.textColour, false,
                         Qt::AlignLeft, this);
    text_->setObjectName(QStringLiteral("badgeText"));
    chevron_ = new SymbolView("chevron.right", 8, QFont::Bold, OstColor::textBrand, this);
    chevron_->setObjectName(QStringLiteral("badgeChevron"));
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    chevron_->setVisible(look_.chevron);
    // The accessible name tracks the badge text; setLook renews it on each change.
    setAccessibleName(qstr(look_.text));
}

void BadgeView::apply(const EngineUpdate& update) {
    setLook(PopoverLooks::badge(update));
}

void BadgeView::setLook(PopoverLooks::BadgeLook look) {
    // An equal look returns early, so frequent updates with an unchanged state leave the widgets
    // untouched.
    if (look == look_) return;
    look_ = std::move(look);
    dot_->setColour(look_.dot);
    text_->setText(qstr(look_.text));
    text_->setColour(look_.textColour);
    chevron_->setVisible(look_.chevron);
    setAccessibleName(qstr(look_.text));
}

PopoverHeader::PopoverHeader(const EngineUpdate& update, std::function<void()> onPeek, QWidget* parent)
    : QWidget(parent) {
    // The function-local once_flag installs the factory with the first header only; each later
    // header would otherwise add it again.
    static std::once_flag registered;
    std::call_once(registered, [] { QAccessible::installFactory(headerAccessible); });
    setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ProductMarkView(kLogoSidePx, kLogoRadiusPx, this), 0, Qt::AlignVCenter);
    row->addWidget(popoverLabel(Copy::appName, OstFont::sans(14, QFont::ExtraBold), OstColor::textStrong, false,
                                Qt::AlignLeft, this),
                   0, Qt::AlignVCenter);
    row->addWidget(popoverLabel(Copy::appSubtitle, OstFont::sans(14, QFont::Medium), OstColor::textMuted, false,
                                Qt::AlignLeft, this),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    badge_ = new BadgeView(update, this);
    connect(badge_, &QAbstractButton::clicked, this, [onPeek = std::move(onPeek)] { onPeek(); });
    row->addWidget(badge_, 0, Qt::AlignVCenter);
}

void PopoverHeader::apply(const EngineUpdate& update) {
    badge_->apply(update);
}

void PopoverHeader::showStarting() {
    badge_->setLook(PopoverLooks::startingBadge());
}

QString PopoverHeader::combinedLabel() const {
    // Reads the badge's current look, so the name follows whatever apply() or showStarting() set
    // last.
    return QStringList{qstr(Copy::appName), qstr(Copy::appSubtitle), qstr(badge_->look().text)}.join(
        QStringLiteral(", "));
}

}  // namespace ostrel
