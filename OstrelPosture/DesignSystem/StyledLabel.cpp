/*
 * Sets plain text runs as lines: QTextLayout only chooses the line breaks, while each line's
 * height and baseline come from the LineBox of the runs it spans, and the last permitted or
 * overflowing line is cut with an ellipsis. layoutFor is the one place lines are computed; the
 * size hints, heightForWidth, lineCount, drawnLine and paintEvent each call it afresh, so they
 * agree at the same width and nothing is cached. paintEvent then draws each line run by run from
 * runs_, each face and colour on the line's baseline. ValueUnitLabel draws a value and its unit on
 * the larger of their ascents.
 */
#include "DesignSystem/StyledLabel.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/Numbers.hpp"

namespace ostrel {
namespace {

// Line width used where text must not wrap: the non-wrapping layout, the natural width, and the
// minimum height of a wrapping label.
constexpr double kUnbounded = 1.0e6;

int ceilPx(double px) {
    // Rounds up to whole pixels, but a value only a hair over an integer stays there: 20.0000001
    // gives 20, while 20.3 gives 21.
    return clampedTrunc<int>(std::ceil(px - 1e-6));
}

// Gives the layout each run's face and the wrapping rule.
void prepare(QTextLayout& layout, const std::vector<TextRun>& runs, bool wraps) {
    QTextOption option;
    option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    // Ranges are laid end to end in run order, matching the offsets of joined(); only the font is
    // set, as paintEvent applies each run's colour itself.
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    for (const TextRun& run : runs) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = static_cast<int>(run.text.size());
        range.format.setFont(run.font);
        formats.append(range);
        start += range.length;
    }
    layout.setFormats(formats);
}

// The text as the line breaker sees it. A dash after a space may open a line under the usual rules; the spaces
// before an em or en dash become no-break spaces, so the dash stays with the word before it and the break falls
// after it. Each character keeps its offset, so the lines are cut from the text itself and draw its own characters.
QString withSpacedDashesHeld(QString text) {
    // Starts at 1 because a dash at offset 0 has no space before it; each dash turns the whole
    // stretch of plain spaces before it into no-break spaces, so "a  — b" gets two. The string's
    // length never changes.
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] != QChar(0x2014) && text[i] != QChar(0x2013)) continue;
        for (qsizetype j = i - 1; j >= 0 && text[j] == QLatin1Char(' '); --j) text[j] = QChar(0x00A0);
    }
    return text;
}

}  // namespace

LineBox LineBox::of(const QFont& font) {
    const QFontMetricsF metrics(font);
    // Leading is floored at 0, so a font reporting a negative leading never pulls lines closer.
    return {metrics.ascent(), metrics.descent(), std::max(0.0, metrics.leading())};
}

LineBox LineBox::united(const LineBox& other) const {
    // Each part is a maximum on its own, so the union can be taller than either box: ascent from
    // one font, descent from the other.
    return {std::max(ascentPx, other.ascentPx), std::max(descentPx, other.descentPx),
            std::max(leadingPx, other.leadingPx)};
}

int LineBox::pitchPx() const {
    // The extent rounded up so lines start on whole pixels: an extent of 16.8 steps 17.
    return ceilPx(extentPx());
}

QSizeF lineSizePx(const QFont& font, const QString& text) {
    return {QFontMetricsF(font).horizontalAdvance(text), LineBox::of(font).extentPx()};
}

QSize wholePx(const QSizeF& size) {
    return {ceilPx(size.width()), ceilPx(size.height())};
}

// The horizontal and vertical flags are read separately; without AlignHCenter or AlignRight the
// box stays at the left, without AlignVCenter or AlignBottom at the top. A box larger than the
// rect overhangs: right-aligning a width of 120 in 100 starts it 20 left of the rect.
QRectF placedIn(const QRectF& rect, Qt::Alignment alignment, const QSizeF& size) {
    double x = rect.left();
    if (alignment & Qt::AlignHCenter) x += (rect.width() - size.width()) / 2.0;
    if (alignment & Qt::AlignRight) x += rect.width() - size.width();
    double y = rect.top();
    if (alignment & Qt::AlignVCenter) y += (rect.height() - size.height()) / 2.0;
    if (alignment & Qt::AlignBottom) y += rect.height() - size.height();
    return {QPointF(x, y), size};
}

void drawTextLine(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text) {
    const QRectF box = placedIn(rect, alignment, lineSizePx(painter.font(), text));
    // The baseline lies one ascent of the font's own box below the placed top, the same box
    // lineSizePx measured.
    painter.drawText(QPointF(box.left(), box.top() + LineBox::of(painter.font()).ascentPx), text);
}

StyledLabel::StyledLabel(const QString& text, const TextStyle& style, QWidget* parent)
    : StyledLabel(std::vector<TextRun>{TextRun{text, style.font, style.colour}}, style, parent) {}

StyledLabel::StyledLabel(std::vector<TextRun> runs, const TextStyle& style, QWidget* parent)
    : QWidget(parent), runs_(std::move(runs)), style_(style) {
    setFont(style_.font);
    // A non-wrapping label keeps a fixed height; a wrapping one takes its height from
    // heightForWidth.
    QSizePolicy policy(QSizePolicy::Preferred, style_.wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(style_.wraps);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(joined());
}

StyledLabel* wrappingText(const QString& text, const QFont& font, const QColor& colour, Qt::Alignment alignment,
                          QSizePolicy::Policy horizontal, QWidget* parent) {
    auto* label = new StyledLabel(text, TextStyle{.font = font, .colour = colour, .alignment = alignment}, parent);
    // Replaces the policy the constructor set, with height-for-width kept on; the style keeps the
    // default wraps, so hasHeightForWidth agrees.
    QSizePolicy policy(horizontal, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

StyledLabel* StyledLabel::withItalicRun(const QString& lead, const QString& italic, const TextStyle& style,
                                        const QFont& italicFont, QWidget* parent) {
    return new StyledLabel(
        std::vector<TextRun>{TextRun{lead, style.font, style.colour}, TextRun{italic, italicFont, style.colour}}, style,
        parent);
}

QString StyledLabel::joined() const {
    QString text;
    // Runs are joined in order; every offset the layout and runAt use indexes this string.
    for (const TextRun& run : runs_) text += run.text;
    return text;
}

QString StyledLabel::text() const {
    return joined();
}

void StyledLabel::setText(const QString& text) {
    // A label of several runs is always collapsed to one run in the style's font, even when its
    // joined text equals `text`; only a single run with the same text returns early.
    if (runs_.size() == 1 && runs_.front().text == text) return;
    runs_ = {TextRun{text, style_.font, style_.colour}};
    setAccessibleName(text);
    updateGeometry();
    update();
}

void StyledLabel::setColour(const QColor& colour) {
    // Every run takes the colour, an italic run included; colour leaves the size unchanged, so
    // only a repaint is asked.
    if (style_.colour == colour) return;
    style_.colour = colour;
    for (TextRun& run : runs_) run.colour = colour;
    update();
}

// A boundary offset belongs to the later run: for runs "ab" and "cd", offset 2 gives "cd". Offsets
// past the end give the last run, which needs runs_ non-empty, as each shown constructor and
// setText leave it.
const TextRun& StyledLabel::runAt(int offset) const {
    int end = 0;
    for (const TextRun& run : runs_) {
        end += static_cast<int>(run.text.size());
        if (offset < end) return run;
    }
    return runs_.back();
}

// Starts from the run at `start`, so a zero-length line still gets a box, then unites every run
// overlapping [start, start + length): with runs over 0–5 and 5–9, a line at 3 of length 4 takes
// both boxes.
LineBox StyledLabel::boxOf(int start, int length) const {
    // The runs' own faces, not the faces that drew the line: see LineBox.
    LineBox box = LineBox::of(runAt(start).font);
    int runStart = 0;
    for (const TextRun& run : runs_) {
        const int runEnd = runStart + static_cast<int>(run.text.size());
        if (runStart < start + length && runEnd > start) box = box.united(LineBox::of(run.font));
        runStart = runEnd;
    }
    return box;
}

StyledLabel::Layout StyledLabel::layoutFor(double widthPx) const {
    const QString text = joined();
    // Dashes are held only when wrapping; the held copy has the same length, so line offsets still
    // index `text`, from which the drawn lines are cut.
    QTextLayout layout(style_.wraps ? withSpacedDashesHeld(text) : text, style_.font);
    prepare(layout, runs_, style_.wraps);

    Layout result;
    const int limit = style_.maxLines > 0 ? style_.maxLines : std::numeric_limits<int>::max();
    // At least one pixel, so a zero or negative width still lays lines out; a maxLines of 0 or
    // less above means no limit.
    const double lineWidth = style_.wraps ? std::max(1.0, widthPx) : kUnbounded;
    double y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        // The box comes from the runs in the line, not from QTextLine's own ascent and descent.
        const LineBox box = boxOf(line.textStart(), line.textLength());
        Line drawn{text.mid(line.textStart(), line.textLength()), line.textStart(), y + box.ascentPx,
                   line.naturalTextWidth(), false};
        const bool last = static_cast<int>(result.lines.size()) + 1 == limit;
        const bool textRemains = line.textStart() + line.textLength() < text.size();
        // Elides when the limit is hit with text still to come, or when a line overflows by more
        // than half a pixel: a non-wrapping label is one unbounded line, so a natural width of 120
        // given 100 is cut here.
        if ((last && textRemains) || drawn.widthPx > widthPx + 0.5) {
            // The last permitted line takes what is left, cut to the width with an ellipsis.
            const QFontMetricsF metrics(runAt(line.textStart()).font);
            // The rest is flattened by simplified(), joining further lines and whitespace runs
            // into single spaces, and measured in the font of the run where the line starts.
            QString rest = text.mid(line.textStart()).simplified();
            drawn.text = metrics.elidedText(rest, Qt::ElideRight, widthPx);
            drawn.widthPx = metrics.horizontalAdvance(drawn.text);
            // Marked elided only when the ellipsis actually cut something.
            drawn.elided = drawn.text != rest;
        }
        // y moves by whole-pixel pitches, so heightPx is a sum of integers.
        y += box.pitchPx();
        result.lines.push_back(drawn);
        // An elided line already holds the rest of the text, so layout ends there.
        if (last || drawn.elided) break;
    }
    layout.endLayout();
    result.heightPx = y;
    return result;
}

double StyledLabel::naturalWidthPx() const {
    // Laid out without dash holding or wrapping; the result is the widest line created.
    QTextLayout layout(joined(), style_.font);
    prepare(layout, runs_, false);
    double width = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kUnbounded);
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    return width;
}

int StyledLabel::lineCount(int widthPx) const {
    return static_cast<int>(layoutFor(widthPx).lines.size());
}

QString StyledLabel::drawnLine(int index) const {
    // Uses the contents width, as paintEvent does, so the text returned is the text painted.
    const Layout layout = layoutFor(contentsRect().width());
    return index >= 0 && index < static_cast<int>(layout.lines.size()) ? layout.lines[index].text : QString();
}

QSize StyledLabel::sizeHint() const {
    const double width = naturalWidthPx();
    // Lays out one pixel wider than the natural width so the widest line clears the half-pixel
    // overflow test and is neither wrapped nor elided.
    return wholePx({width, layoutFor(width + 1).heightPx}).grownBy(contentsMargins());
}

QSize StyledLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    // A non-wrapping label may shrink to its margins horizontally, eliding its text, but keeps its
    // full height.
    if (!style_.wraps) return {margins.left() + margins.right(), sizeHint().height()};
    // A wrapping label's minimum height is its unbounded layout, the fewest lines it can take.
    return QSize(0, ceilPx(layoutFor(kUnbounded).heightPx)).grownBy(margins);
}

int StyledLabel::heightForWidth(int widthPx) const {
    const QMargins margins = contentsMargins();
    // Horizontal margins come off the width before layout; vertical ones are added back.
    return ceilPx(layoutFor(widthPx - margins.left() - margins.right()).heightPx) + margins.top() + margins.bottom();
}

void StyledLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area(contentsRect());
    const Layout layout = layoutFor(area.width());
    // Vertical alignment places the block of lines; horizontal alignment places each line.
    const double top = placedIn(area, style_.alignment, {area.width(), layout.heightPx}).top();
    for (const Line& line : layout.lines) {
        // Only the line's width is placed; with the full area height the vertical offset is zero,
        // as top already holds it.
        double x = placedIn(area, style_.alignment, {line.widthPx, area.height()}).left();
        // Draw run by run so each keeps its face and colour on the shared baseline.
        int offset = line.start;
        int consumed = 0;
        // Walks the line run by run: the run at the current offset, its end found by identity in
        // runs_, and a piece up to that end or the line's end. For runs "Hello " and "world" and a
        // line from 0, the pieces are 6 and 5 characters.
        while (consumed < line.text.size()) {
            const TextRun& run = runAt(offset);
            int runEnd = 0;
            for (const TextRun& r : runs_) {
                runEnd += static_cast<int>(r.text.size());
                if (&r == &run) break;
            }
            // An elided line is drawn whole in its first run's font, the font its ellipsis was
            // measured in.
            const int take = line.elided ? static_cast<int>(line.text.size()) - consumed
                                         : std::min(static_cast<int>(line.text.size()) - consumed, runEnd - offset);
            const QString piece = line.text.mid(consumed, take);
            painter.setFont(run.font);
            painter.setPen(run.colour);
            painter.drawText(QPointF(x, top + line.baselineY), piece);
            x += QFontMetricsF(run.font).horizontalAdvance(piece);
            consumed += take;
            offset += take;
        }
    }
}

QString qstr(std::string_view text) {
    // The size is passed explicitly, as a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

ValueUnitLabel::ValueUnitLabel(const TextRun& value, const TextRun& unit, double gapPx, QWidget* parent)
    : QWidget(parent), value_(value), unit_(unit), gapPx_(gapPx) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(value_.text + QLatin1Char(' ') + unit_.text);
}

// Unlike setColours, always relayouts and repaints, even for the same text.
void ValueUnitLabel::setValue(const QString& value) {
    value_.text = value;
    setAccessibleName(value_.text + QLatin1Char(' ') + unit_.text);
    updateGeometry();
    update();
}

void ValueUnitLabel::setColours(const QColor& value, const QColor& unit) {
    if (value_.colour == value && unit_.colour == unit) return;
    value_.colour = value;
    unit_.colour = unit;
    update();
}

double ValueUnitLabel::baselineY() const {
    // The larger ascent, so the taller face's top fits and both runs share this baseline.
    return std::max(QFontMetricsF(value_.font).ascent(), QFontMetricsF(unit_.font).ascent());
}

QSize ValueUnitLabel::sizeHint() const {
    const QFontMetricsF valueMetrics(value_.font);
    const QFontMetricsF unitMetrics(unit_.font);
    const double width =
        valueMetrics.horizontalAdvance(value_.text) + gapPx_ + unitMetrics.horizontalAdvance(unit_.text);
    // No leading is added: the height ends at the larger descent.
    const double height = baselineY() + std::max(valueMetrics.descent(), unitMetrics.descent());
    return wholePx({width, height});
}

void ValueUnitLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double baseline = baselineY();
    painter.setFont(value_.font);
    painter.setPen(value_.colour);
    painter.drawText(QPointF(0, baseline), value_.text);
    // The unit starts after the value's advance plus the gap, e.g. 30.4 + 4 = 34.4, the same sum
    // sizeHint uses for the width.
    const double unitX = QFontMetricsF(value_.font).horizontalAdvance(value_.text) + gapPx_;
    painter.setFont(unit_.font);
    painter.setPen(unit_.colour);
    painter.drawText(QPointF(unitX, baseline), unit_.text);
}

}  // namespace ostrel
