#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// `bytes` as one gzip member (zlib's deflate with a gzip wrapper); nothing if zlib fails.
std::optional<std::string> gzipCompress(std::string_view bytes);

}  // namespace ostrel
