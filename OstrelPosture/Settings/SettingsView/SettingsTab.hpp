#pragma once

namespace ostrel {

// The settings window's tabs, in sidebar order.
enum class SettingsTab { account, general, nudges, calibration, privacy, mcp, subscription };

}  // namespace ostrel
