#pragma once
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <span>
#include <string_view>

namespace ostrel {

// One symbol name of the interface and the lucide image that draws it. Lucide draws outlines; `filled` fills the
// outline's shapes too, for the solid variants.
struct SymbolMapping {
    std::string_view name;
    std::string_view lucide;
    bool filled = false;
};

// Every symbol name the interface uses, with its image.
std::span<const SymbolMapping> symbolTable();

// The symbol `name` as a square image of `sizePx` logical pixels in `tint`, at the given device-pixel ratio. A name
// that is not in the table, or whose image is not embedded, gives a null pixmap and says so once on standard error.
QPixmap symbolPixmap(std::string_view name, double sizePx, const QColor& tint, double devicePixelRatio = 1.0);

// A symbol beside text of the system font at `fontSizePx` (logical pixels) and `weight`: its square is a fixed
// share larger than the font size, and heavier weights draw thicker strokes.
QPixmap symbolForFont(std::string_view name, double fontSizePx, QFont::Weight weight, const QColor& tint,
                      double devicePixelRatio = 1.0);

// The side of the symbol's square for a font size, and the stroke width (in the images' 24-unit grid) for a weight.
double symbolSidePx(double fontSizePx);
double symbolStrokeWidth(QFont::Weight weight);

}  // namespace ostrel
