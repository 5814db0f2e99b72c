// The interface's kit: colour, type, spacing and motion tokens, symbols, the timer seam and the widgets every view
// shares. It includes only itself, Domain and Foundation; never App/, Engine/ or a view's folder.
#pragma once
#include <QColor>
#include <string_view>

#include "Domain/LoadModel.hpp"

namespace ostrel {

// Colour from a literal of "#" and six hexadecimal digits, fully opaque, in sRGB. The character after "#" starts
// a hexadecimal scan that stops at the first non-digit; a literal with no digits there gives black. Channels keep
// Qt's 16-bit precision, so 0x0b reads back exactly as 11/255.
constexpr QColor colorFromHex(std::string_view literal, double opacity = 1.0) {
    unsigned long long value = 0;
    for (std::size_t i = 1; i < literal.size() && i <= 16; ++i) {
        const char c = literal[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            break;
        }
        value = value * 16 + digit;
    }
    const auto channel = [value](int shift) { return static_cast<ushort>(((value >> shift) & 0xffu) * 0x101u); };
    const double clamped = opacity < 0.0 ? 0.0 : (opacity > 1.0 ? 1.0 : opacity);
    const auto alpha = static_cast<ushort>(clamped * 65535.0 + 0.5);
    return QColor(QColor::Rgb, alpha, channel(16), channel(8), channel(0));
}

// The interface's one palette; nothing here follows light or dark appearance, settings or locale.
struct OstColor {
    static constexpr QColor white = colorFromHex("#ffffff");
    static constexpr QColor sand25 = colorFromHex("#fffcf4");
    static constexpr QColor sand50 = colorFromHex("#fff8ea");
    static constexpr QColor sand100 = colorFromHex("#f7f0dd");
    static constexpr QColor sand150 = colorFromHex("#f0e7d1");
    static constexpr QColor sand200 = colorFromHex("#e7dcc3");
    static constexpr QColor sand300 = colorFromHex("#d6c9ac");
    static constexpr QColor sand400 = colorFromHex("#b3a68a");
    static constexpr QColor stone500 = colorFromHex("#8c8069");
    static constexpr QColor stone600 = colorFromHex("#6e6350");
    static constexpr QColor stone700 = colorFromHex("#55493a");
    static constexpr QColor stone800 = colorFromHex("#3b3227");
    static constexpr QColor stone900 = colorFromHex("#2a221a");
    static constexpr QColor stone950 = colorFromHex("#1c1610");
    static constexpr QColor loadLow = colorFromHex("#0ba774");
    static constexpr QColor loadMid = colorFromHex("#f5a623");
    static constexpr QColor loadHigh = colorFromHex("#ef4444");
    static constexpr QColor loadLowSoft = colorFromHex("#e2f8ec");
    static constexpr QColor loadMidSoft = colorFromHex("#fff2c4");
    static constexpr QColor loadHighSoft = colorFromHex("#ffe7e0");
    static constexpr QColor previewMint = colorFromHex("#7fe0b8");
    static constexpr QColor previewScrim = colorFromHex("#14100b", 0.65);
    static constexpr QColor brand50 = colorFromHex("#e9f9f1");
    static constexpr QColor brand100 = colorFromHex("#cbf0df");
    static constexpr QColor brand200 = colorFromHex("#99e2c0");
    static constexpr QColor brand300 = colorFromHex("#5fce9d");
    static constexpr QColor brand400 = colorFromHex("#26b57b");
    static constexpr QColor brand500 = colorFromHex("#0ba774");
    static constexpr QColor brand600 = colorFromHex("#0a8f63");
    static constexpr QColor brand700 = colorFromHex("#087a54");
    static constexpr QColor brand800 = colorFromHex("#075f42");
    static constexpr QColor brand900 = colorFromHex("#064b35");
    static constexpr QColor sun200 = colorFromHex("#ffe985");
    static constexpr QColor sun300 = colorFromHex("#ffd64a");
    static constexpr QColor sun400 = colorFromHex("#ffb300");
    static constexpr QColor sun500 = colorFromHex("#f5a623");
    static constexpr QColor clay400 = colorFromHex("#ff8a5c");
    static constexpr QColor clay500 = colorFromHex("#f2653a");
    static constexpr QColor lime200 = colorFromHex("#f0f6a0");
    static constexpr QColor lime300 = colorFromHex("#e4f065");
    static constexpr QColor lime400 = colorFromHex("#c8e03c");
    static constexpr QColor lime500 = colorFromHex("#a8c51e");
    static constexpr QColor info = colorFromHex("#3b82f6");

    // Semantic aliases.
    static constexpr QColor success = brand500;
    static constexpr QColor warning = sun500;
    static constexpr QColor danger = loadHigh;
    static constexpr QColor surfacePage = sand50;
    static constexpr QColor surfaceSubtle = sand100;
    static constexpr QColor surfaceCard = white;
    static constexpr QColor surfaceInset = sand150;
    static constexpr QColor surfaceInverse = stone950;
    static constexpr QColor surfacePine = brand800;
    static constexpr QColor textStrong = stone950;
    static constexpr QColor textBody = stone700;
    static constexpr QColor textMuted = stone500;
    static constexpr QColor textSubtle = sand400;
    static constexpr QColor textInverse = sand50;
    static constexpr QColor textBrand = brand700;
    static constexpr QColor textLink = brand800;
    static constexpr QColor borderSubtle = sand200;
    static constexpr QColor borderDefault = sand300;
    static constexpr QColor borderStrong = sand400;
    static constexpr QColor borderInverse = stone800;
    static constexpr QColor btnPrimaryBg = stone950;
    static constexpr QColor btnPrimaryBgHover = stone800;
    static constexpr QColor btnPrimaryFg = white;
    static constexpr QColor btnBrandBg = brand500;
    static constexpr QColor btnBrandBgHover = brand600;
    static constexpr QColor btnBrandFg = white;
    static constexpr QColor btnSoftBg = sand100;
    static constexpr QColor btnSoftBgHover = sand150;
    static constexpr QColor btnSoftFg = stone900;
    static constexpr QColor ring = stone950;
    static constexpr QColor ringBrand = brand500;

    // The load colour of a posture zone: good low, watch mid, heavy high.
    static QColor load(Zone zone);
    // Its soft companion for surfaces: good lowSoft, watch midSoft, heavy highSoft.
    static QColor loadSoft(Zone zone);
};

// `colour` with its opacity multiplied by `opacity` (clamped to 0...1).
QColor withOpacity(QColor colour, double opacity);

}  // namespace ostrel
