#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMargins>
#include <functional>
#include <string_view>
#include <vector>

#include "DesignSystem/StyledLabel.hpp"

namespace ostrel {

// Text in one font and colour on one line.
QLabel* settingsText(const QString& text, const QFont& font, const QColor& colour);
// Text in one font and colour that takes as many lines as its width needs, each placed by `alignment`; it takes
// the width its row offers.
StyledLabel* settingsWrappingText(const QString& text, const QFont& font, const QColor& colour,
                                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

// Text on a filled capsule with the given padding (badges, the pause chip).
class CapsuleLabel : public QLabel {
    Q_OBJECT
public:
    CapsuleLabel(const QString& text, const QFont& font, const QColor& foreground, const QColor& fill, QMargins padding,
                 QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
};

// A small secondary button: bold 12 px text on a soft capsule.
class SoftButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SoftButton(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One pill of a choice: the label, whether it shows as selected, and what a click does.
struct PillOption {
    QString label;
    bool selected = false;
    std::function<void()> action;
};

// A segmented choice: one pill per option in a tinted tray, the selected ones raised in white. It does not
// enforce a single selection, and a selected pill still runs its action when clicked.
class SettingsPills : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPills(std::vector<PillOption> options, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(pills_.size()); }
    QAbstractButton* pill(int index) const { return pills_.at(static_cast<std::size_t>(index)); }
    bool isSelected(int index) const;
    // New selection flags, one per option in order.
    void setSelection(const std::vector<bool>& selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QAbstractButton*> pills_;
};

namespace SettingsBlocks {

// The least room between a row's texts and its control: spacing 16, a spacer of at least 12, spacing 16. Every
// block of texts beside a control keeps it, so a long text wraps at the same distance from its control everywhere.
inline constexpr int rowTextsToControlPx = 16 + 12 + 16;

// A labelled row: bold title over a wrapping subtitle, the control at its own size on the trailing side,
// vertically centred; 12 px above and below. A control that takes the focus scrolls into view with the whole row.
QWidget* row(const QString& title, const QString& subtitle, QWidget* control);
// The subtitle of a row made by `row`.
StyledLabel* subtitleOf(QWidget* row);
SettingsPills* pills(std::vector<PillOption> options);
SoftButton* softButton(const QString& title, std::function<void()> action);
// The 1 px hairline between rows.
QWidget* divider();
// A symbol beside text of the system font at `fontSizePx` and `weight`, with `topPx` of room above it.
QLabel* symbol(std::string_view name, double fontSizePx, QFont::Weight weight, const QColor& tint, int topPx);
// One benefit of a list: a bold check mark, then the text, which wraps in the width the row is given.
QWidget* benefitRow(const QString& text);
// Draws `widget` see-through (controls shown but not offered yet).
void dim(QWidget* widget, double opacity);
// Two texts, a title over its subtitle, 3 px apart, with `paddingPx` above and below.
QWidget* textPair(QWidget* title, QWidget* subtitle, int paddingPx = 0);
// Adds `texts` to `layout`, taking the width to spare, then `control` at its own size a row's room further
// (`rowTextsToControlPx`), placed by `controlAlignment`. `layout` has a spacing of 0, so nothing adds to that room.
// The widget `layout` lays out is the control's row: a key that reaches the control scrolls it into view whole.
void addTextsAndControl(QHBoxLayout& layout, QWidget* texts, QWidget* control, Qt::Alignment controlAlignment);
// A row whose texts the caller builds: `texts` on the leading side, `control` top-aligned on the trailing side a
// row's room further; 12 px above and below.
QWidget* textsRow(QWidget* texts, QWidget* control);
// A note led by a symbol: the symbol top-aligned, `gapPx` before `body`, which takes the rest of the width;
// 12 px above and below.
QWidget* symbolNote(QLabel* symbol, int gapPx, QWidget* body);
// A horizontal stack of a title and a bold mono badge on an inset capsule (the sync and iPhone rows).
QWidget* badgedTitle(const QString& title, const QColor& titleColour, const QString& badge);

}  // namespace SettingsBlocks

}  // namespace ostrel
