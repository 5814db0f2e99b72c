#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <string_view>
#include <vector>

class QPainter;
class QTextLayout;

namespace ostrel {

// Text of the deck or a builder (UTF-8) as a Qt string.
QString qstr(std::string_view text);

// How a label draws its text. The font carries face, size, weight and letter spacing (OstFont::tracked).
struct TextStyle {
    QFont font{};
    QColor colour{};
    Qt::Alignment alignment = Qt::AlignLeft;
    // At most this many lines, the last one ending in an ellipsis when text remains; 0 for no limit.
    int maxLines = 0;
    // Whether the text wraps onto more lines when the width runs out; a label that does not wrap keeps one line
    // and asks for its whole width.
    bool wraps = true;
};

// The box of a line of text: what its own fonts give as ascent, descent and leading. A character a face lacks is
// drawn by one of the symbol faces, whose box is far taller; left to Qt, a line holding such a character would take
// that box, stand apart from its neighbours and sit off centre. Every line of the kit's text takes this box instead.
struct LineBox {
    double ascentPx = 0;
    double descentPx = 0;
    double leadingPx = 0;

    static LineBox of(const QFont& font);
    // The box of a line that mixes runs of both boxes' fonts.
    LineBox united(const LineBox& other) const;
    // The line's height, as a fraction, and from one line's top to the next, in whole pixels.
    double extentPx() const { return ascentPx + descentPx + leadingPx; }
    int pitchPx() const;
};

// `text` set as one line of `font` on the font's own box: its advance wide and the box's extent high.
QSizeF lineSizePx(const QFont& font, const QString& text);
// A size in whole pixels that holds `size`.
QSize wholePx(const QSizeF& size);
// Where a box of `size` stands in `rect` by `alignment`: at the left and top unless the alignment says otherwise.
QRectF placedIn(const QRectF& rect, Qt::Alignment alignment, const QSizeF& size);

// Draws `text` as one line in the painter's font, placed in `rect` by `alignment`, its box the font's own.
void drawTextLine(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text);

// One stretch of text in its own font and colour.
struct TextRun {
    QString text{};
    QFont font{};
    QColor colour{};
};

// A label for text the user reads. The text is always plain: nothing in it is read as markup, so outside words
// show as written. Runs of different faces share one baseline and wrap together. A spaced dash (" — ", " – ")
// ends the line of the word before it: no wrapped line begins with one. The text keeps inside the contents margins.
class StyledLabel : public QWidget {
    Q_OBJECT
public:
    StyledLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr);
    // A lead in the style's font followed by a run in `italicFont` (the design's serif italic headings).
    static StyledLabel* withItalicRun(const QString& lead, const QString& italic, const TextStyle& style,
                                      const QFont& italicFont, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setColour(const QColor& colour);
    const TextStyle& style() const { return style_; }

    // How many lines the text takes at `widthPx`, after the line limit.
    int lineCount(int widthPx) const;
    // The text of line `index` as drawn at the current width (the last one elided); empty beyond the last line.
    QString drawnLine(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return style_.wraps; }
    int heightForWidth(int widthPx) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Line {
        QString text;   // the line's own text; the last one elided when text remains
        int start = 0;  // offset of the line in the whole text
        double baselineY = 0;
        double widthPx = 0;
        bool elided = false;
    };
    struct Layout {
        std::vector<Line> lines;
        double heightPx = 0;
    };

    StyledLabel(std::vector<TextRun> runs, const TextStyle& style, QWidget* parent);
    QString joined() const;
    Layout layoutFor(double widthPx) const;
    LineBox boxOf(int start, int length) const;
    const TextRun& runAt(int offset) const;
    double naturalWidthPx() const;

    std::vector<TextRun> runs_;
    TextStyle style_;
};

// A wrapping label in one font and colour whose height follows the width it gets and never falls below it: a
// layout would otherwise hold it at the height of the narrower width its size hint guesses, leaving empty lines
// under the text. `horizontal` says how it takes the width it is offered.
StyledLabel* wrappingText(const QString& text, const QFont& font, const QColor& colour, Qt::Alignment alignment,
                          QSizePolicy::Policy horizontal, QWidget* parent = nullptr);

// A number and its unit side by side on one baseline, each in its own style, a fixed gap apart.
class ValueUnitLabel : public QWidget {
    Q_OBJECT
public:
    ValueUnitLabel(const TextRun& value, const TextRun& unit, double gapPx, QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setColours(const QColor& value, const QColor& unit);
    QString value() const { return value_.text; }
    QString unit() const { return unit_.text; }
    // The shared baseline, from the top of the label.
    double baselineY() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextRun value_;
    TextRun unit_;
    double gapPx_;
};

}  // namespace ostrel
