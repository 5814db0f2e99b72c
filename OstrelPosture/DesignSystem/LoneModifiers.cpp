#include "DesignSystem/LoneModifiers.hpp"

#include <QKeyEvent>
#include <X11/keysym.h>
#include <algorithm>
#include <optional>

namespace ostrel {
namespace {

// A lone modifier: its key symbol, and the key Qt names it where Qt names it one (Qt delivers the others as key 0).
struct LoneModifier {
    std::uint32_t symbol;
    std::optional<Qt::Key> key;
};

// Xlib's modifier keys (IsModifierKey: Shift_L to Hyper_R, the ISO lock, latch and group keys, Mode_switch), Num
// Lock and Scroll Lock. AltGr is one of them on every layout, as ISO_Level3_Shift or, on some, as Mode_switch:
// pressed alone it types nothing either way.
constexpr LoneModifier loneModifiers[] = {
    {XK_Shift_L, Qt::Key_Shift},
    {XK_Shift_R, Qt::Key_Shift},
    {XK_Control_L, Qt::Key_Control},
    {XK_Control_R, Qt::Key_Control},
    {XK_Caps_Lock, Qt::Key_CapsLock},
    {XK_Shift_Lock, Qt::Key_Shift},
    {XK_Meta_L, Qt::Key_Meta},
    {XK_Meta_R, Qt::Key_Meta},
    {XK_Alt_L, Qt::Key_Alt},
    {XK_Alt_R, Qt::Key_Alt},
    // Qt's X11 keyboard names Super and Hyper Meta; its names of their own come where the window system has them.
    {XK_Super_L, Qt::Key_Super_L},
    {XK_Super_R, Qt::Key_Super_R},
    {XK_Hyper_L, Qt::Key_Hyper_L},
    {XK_Hyper_R, Qt::Key_Hyper_R},
    {XK_ISO_Level3_Shift, Qt::Key_AltGr},
    {XK_Mode_switch, Qt::Key_Mode_switch},
    {XK_ISO_Lock, std::nullopt},
    {XK_ISO_Level2_Latch, std::nullopt},
    {XK_ISO_Level3_Latch, std::nullopt},
    {XK_ISO_Level3_Lock, std::nullopt},
    {XK_ISO_Level5_Shift, std::nullopt},
    {XK_ISO_Level5_Latch, std::nullopt},
    {XK_ISO_Level5_Lock, std::nullopt},
    {XK_ISO_Group_Latch, std::nullopt},
    {XK_ISO_Group_Lock, std::nullopt},
    {XK_ISO_Next_Group, std::nullopt},
    {XK_ISO_Next_Group_Lock, std::nullopt},
    {XK_ISO_Prev_Group, std::nullopt},
    {XK_ISO_Prev_Group_Lock, std::nullopt},
    {XK_ISO_First_Group, std::nullopt},
    {XK_ISO_First_Group_Lock, std::nullopt},
    {XK_ISO_Last_Group, std::nullopt},
    {XK_ISO_Last_Group_Lock, std::nullopt},
    {XK_Num_Lock, Qt::Key_NumLock},
    {XK_Scroll_Lock, Qt::Key_ScrollLock},
};

}  // namespace

bool isLoneModifier(const QKeyEvent& key) {
    if (key.nativeVirtualKey() != 0) return isLoneModifierSymbol(key.nativeVirtualKey());
    return std::any_of(std::begin(loneModifiers), std::end(loneModifiers),
                       [&key](const LoneModifier& lone) { return lone.key == key.key(); });
}

bool isLoneModifierSymbol(std::uint32_t symbol) {
    return std::any_of(std::begin(loneModifiers), std::end(loneModifiers),
                       [symbol](const LoneModifier& lone) { return lone.symbol == symbol; });
}

}  // namespace ostrel
