/*
 * Compresses the whole input with one deflate call into a buffer sized by deflateBound, so
 * Z_FINISH can finish in a single pass; any zlib failure gives nothing.
 */
#include "Analytics/Gzip.hpp"

#include <zlib.h>

#include <limits>

namespace ostrel {

std::optional<std::string> gzipCompress(std::string_view bytes) {
    // avail_in is a uInt, so longer input is refused instead of being cut short.
    if (bytes.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream stream{};
    // 15 window bits plus 16 asks zlib for the gzip wrapper instead of the zlib one.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::nullopt;
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    // Read before deflateEnd frees the stream's state; becomes the final length.
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    out.resize(written);
    return out;
}

}  // namespace ostrel
