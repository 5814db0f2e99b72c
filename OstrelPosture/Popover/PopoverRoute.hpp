#pragma once

namespace ostrel {

// The page the popover opens on.
enum class PopoverRoute { main, peek, fakeDoor };

}  // namespace ostrel
