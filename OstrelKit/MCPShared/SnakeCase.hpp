#pragma once
#include <string>
#include <string_view>

namespace ostrel {

// Each upper-case letter becomes "_" and its lower-case form; everything else is kept.
// "messageKey" -> "message_key", "URLKey" -> "_u_r_l_key", "" -> "".
// Not the JSON coder's key rule (that one keeps runs of capitals together).
std::string snakeCase(std::string_view identifier);

}  // namespace ostrel
