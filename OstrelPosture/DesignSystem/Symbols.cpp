#include "DesignSystem/Symbols.hpp"

#include <fmt/format.h>

#include <QFile>
#include <algorithm>
#include <array>

#include "App/Resources.hpp"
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

QPixmap symbolPixmap(std::string_view name, double sizePx, const QColor& tint, double devicePixelRatio) {
    const SymbolMapping* mapping = findSymbol(name);
    if (!mapping) {
        diagnoseOnce(fmt::format("symbol-unmapped-{}", name), "OSTREL_SYMBOL",
                     fmt::format("no image for symbol {}", name));
        return {};
    }
    initApplicationResources();
    QFile file(QStringLiteral(":/symbols/%1.svg")
                   .arg(QString::fromUtf8(mapping->lucide.data(), static_cast<qsizetype>(mapping->lucide.size()))));
    if (!file.open(QIODevice::ReadOnly)) {
        diagnoseOnce(fmt::format("symbol-missing-{}", name), "OSTREL_SYMBOL",
                     fmt::format("symbol {} maps to {}, which is not embedded", name, mapping->lucide));
        return {};
    }
    QByteArray svg = file.readAll();
    // The outline's own fill is "none"; a solid variant fills its shapes in the same (tinted) colour.
    if (mapping->filled) svg.replace("fill=\"none\"", "fill=\"#000\"");
    const QImage image = tinted(renderSvg(svg, QSizeF(sizePx, sizePx), devicePixelRatio), tint);
    return QPixmap::fromImage(image);
}

}  // namespace ostrel
