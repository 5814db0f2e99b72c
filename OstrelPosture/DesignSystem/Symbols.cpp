#include "DesignSystem/Symbols.hpp"

#include <fmt/format.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <optional>

#include "DesignSystem/Resources.hpp"
#include "DesignSystem/SvgImage.hpp"
#include "Foundation/Diagnose.hpp"

namespace ostrel {
namespace {

constexpr std::array kSymbols{
    SymbolMapping{"apple.logo", "apple"},
    SymbolMapping{"arrow.triangle.2.circlepath", "refresh-cw"},
    SymbolMapping{"arrow.up", "arrow-up"},
    SymbolMapping{"asterisk", "asterisk"},
    SymbolMapping{"battery.25percent", "battery-low"},
    SymbolMapping{"bell", "bell"},
    SymbolMapping{"chart.bar", "chart-column"},
    SymbolMapping{"checkmark", "check"},
    SymbolMapping{"checkmark.shield", "shield-check"},
    SymbolMapping{"chevron.left", "chevron-left"},
    SymbolMapping{"chevron.right", "chevron-right"},
    SymbolMapping{"circle.fill", "circle", true},
    SymbolMapping{"circle.grid.cross", "citrus"},
    SymbolMapping{"clock.arrow.circlepath", "history"},
    SymbolMapping{"exclamationmark.triangle", "triangle-alert"},
    SymbolMapping{"eye", "eye"},
    SymbolMapping{"figure.child", "baby"},
    SymbolMapping{"flame", "flame"},
    SymbolMapping{"gearshape", "settings"},
    SymbolMapping{"leaf", "leaf"},
    SymbolMapping{"leaf.fill", "leaf", true},
    SymbolMapping{"lock", "lock"},
    SymbolMapping{"person", "user"},
    SymbolMapping{"powerplug", "plug"},
    SymbolMapping{"shield", "shield"},
    SymbolMapping{"video", "video"},
    SymbolMapping{"waterbottle", "milk"},
    SymbolMapping{"xmark", "x"},
};

const SymbolMapping* findSymbol(std::string_view name) {
    const auto it =
        std::find_if(kSymbols.begin(), kSymbols.end(), [name](const SymbolMapping& m) { return m.name == name; });
    return it == kSymbols.end() ? nullptr : &*it;
}

}  // namespace

std::span<const SymbolMapping> symbolTable() {
    return kSymbols;
}

namespace {

// The embedded image of a mapped symbol, or nothing (said once on standard error).
std::optional<QByteArray> symbolSvg(std::string_view name) {
    const SymbolMapping* mapping = findSymbol(name);
    if (!mapping) {
        diagnoseOnce(fmt::format("symbol-unmapped-{}", name), "OSTREL_SYMBOL",
                     fmt::format("no image for symbol {}", name));
        return std::nullopt;
    }
    initApplicationResources();
    QFile file(QStringLiteral(":/symbols/%1.svg")
                   .arg(QString::fromUtf8(mapping->lucide.data(), static_cast<qsizetype>(mapping->lucide.size()))));
    if (!file.open(QIODevice::ReadOnly)) {
        diagnoseOnce(fmt::format("symbol-missing-{}", name), "OSTREL_SYMBOL",
                     fmt::format("symbol {} maps to {}, which is not embedded", name, mapping->lucide));
        return std::nullopt;
    }
    QByteArray svg = file.readAll();
    // The outline's own fill is "none"; a solid variant fills its shapes in the same (tinted) colour.
    if (mapping->filled) svg.replace("fill=\"none\"", "fill=\"#000\"");
    return svg;
}

QPixmap drawSymbol(const QByteArray& svg, double sizePx, const QColor& tint, double devicePixelRatio) {
    return QPixmap::fromImage(tinted(renderSvg(svg, QSizeF(sizePx, sizePx), devicePixelRatio), tint));
}

// The images draw their outlines at this width.
constexpr double kImageStrokeWidth = 2.0;
// A symbol's square against the font size it stands beside: the images keep a margin inside their grid, so the
// drawn glyph comes out about as tall as the font's capitals.
constexpr double kSidePerFontSize = 1.3;

}  // namespace

QPixmap symbolPixmap(std::string_view name, double sizePx, const QColor& tint, double devicePixelRatio) {
    const auto svg = symbolSvg(name);
    return svg ? drawSymbol(*svg, sizePx, tint, devicePixelRatio) : QPixmap();
}

double symbolSidePx(double fontSizePx) {
    return fontSizePx * kSidePerFontSize;
}

double symbolStrokeWidth(QFont::Weight weight) {
    // Regular (400) keeps the images' own width; each hundred of weight adds or takes a quarter unit.
    const double width = kImageStrokeWidth + (static_cast<int>(weight) - QFont::Normal) / 100.0 * 0.25;
    return std::clamp(width, 1.0, 3.5);
}

QPixmap symbolForFont(std::string_view name, double fontSizePx, QFont::Weight weight, const QColor& tint,
                      double devicePixelRatio) {
    auto svg = symbolSvg(name);
    if (!svg) return {};
    svg->replace("stroke-width=\"2\"", fmt::format("stroke-width=\"{}\"", symbolStrokeWidth(weight)).c_str());
    return drawSymbol(*svg, symbolSidePx(fontSizePx), tint, devicePixelRatio);
}

}  // namespace ostrel
