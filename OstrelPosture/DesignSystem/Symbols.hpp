#pragma once
#include <QColor>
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

}  // namespace ostrel
