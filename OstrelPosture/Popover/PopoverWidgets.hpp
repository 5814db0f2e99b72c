#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>

#include "DesignSystem/Card.hpp"
#include "DesignSystem/StyledLabel.hpp"

class QBoxLayout;

// Small pieces the popover's pages share.
namespace ostrel {

// A label in one font and colour; `wraps` lets it take more lines at its width.
StyledLabel* popoverLabel(std::string_view text, const QFont& font, const QColor& colour, bool wraps = false,
                          Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

// The narrowest width within `widthPx` at which `label` takes no more lines than at `widthPx`: its lines then come
// out about equally long.
int balancedLineWidthPx(const StyledLabel& label, int widthPx);

// Centred text whose lines are balanced: it takes as many lines as at its full width, each as long as the
// narrowest width that still gives that many, so no line holds one word alone. Used for the pages' footnotes.
class BalancedText : public QWidget {
    Q_OBJECT
public:
    BalancedText(std::string_view text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
    StyledLabel* label() const { return label_; }
    // The width the text's lines take within `widthPx`.
    int balancedWidthPx(int widthPx) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int widthPx) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    StyledLabel* label_;
};

// A small icon beside a wrapping text, the pair centred on the row. The text's lines are balanced, so a long text
// breaks into lines of even length with the icon beside them, never leaving one word alone on the last line.
class IconTextRow : public QWidget {
    Q_OBJECT
public:
    IconTextRow(QWidget* icon, StyledLabel* text, int spacingPx, QWidget* parent = nullptr);
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int widthPx) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize iconSize() const;
    int textWidthPx(int widthPx) const;
    void place();

    QWidget* icon_;
    StyledLabel* text_;
    int spacingPx_;
};

// A page's footnote: mono 10.5 in the subtle colour, centred, its lines balanced.
BalancedText* popoverFootnote(std::string_view text, QWidget* parent = nullptr);

// A symbol image sized for text of the system font at `fontSizePx`, in one tint.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(std::string_view name, double fontSizePx, QFont::Weight weight, const QColor& tint,
               QWidget* parent = nullptr);
    void setTint(const QColor& tint);
    const QColor& tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    double fontSizePx_;
    QFont::Weight weight_;
    QColor tint_;
};

// A button without chrome of its own: its label is whatever widgets are laid out in content(), drawn over an
// optional surface. The label's widgets never take the mouse, so a press anywhere on it presses the button.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    PlainButton(const QString& accessibleName, QBoxLayout* content, QWidget* parent = nullptr);
    void setSurface(std::optional<SurfaceStyle> surface);
    const std::optional<SurfaceStyle>& surface() const { return surface_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    std::optional<SurfaceStyle> surface_;
};

// A thin determinate bar: the track in sand, the done part in `tint`.
class ProgressLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int heightPx = 4;
    explicit ProgressLine(const QColor& tint, QWidget* parent = nullptr);
    void setProgress(int value, int total);
    // value / total within 0...1; an empty bar without a total.
    double fraction() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
    int value_ = 0;
    int total_ = 0;
};

// Marks every widget under `root` (and `root`) as transparent for the mouse.
void passMouseThrough(QWidget& root);

}  // namespace ostrel
