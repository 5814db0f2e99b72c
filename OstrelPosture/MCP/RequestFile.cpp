#include "MCP/RequestFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "Analytics/OstrelJSON.hpp"
#include "Analytics/RawNames.hpp"
#include "MCPShared/SnakeCase.hpp"

namespace ostrel {

std::optional<InboxRequest> InboxRequest::parse(std::string_view text) {
    auto parsed = OstrelJSON::parse(text);
    if (!parsed || !parsed.value().is_object()) return std::nullopt;
    const OstrelJSON::Json& object = parsed.value();
    const auto key = object.find("key");
    if (key == object.end() || !key->is_string()) return std::nullopt;

    InboxRequest request{.key = key->get<std::string>(), .requestedAt = std::nullopt, .value = std::nullopt};
    if (const auto at = object.find("requested_at"); at != object.end() && at->is_string()) {
        request.requestedAt = OstrelJSON::parseDate(at->get<std::string>());
    }
    if (const auto value = object.find("value"); value != object.end() && value->is_number()) {
        const double number = value->get<double>();
        if (!std::isfinite(number)) return std::nullopt;
        request.value = number;
    }
    return request;
}

std::optional<std::vector<TuningKey>> requestedTuningKeys(std::string_view key) {
    if (key == "all") return std::vector<TuningKey>(allTuningKeys.begin(), allTuningKeys.end());
    for (TuningKey candidate : allTuningKeys) {
        if (snakeCase(rawValue(candidate)) == key) return std::vector<TuningKey>{candidate};
    }
    return std::nullopt;
}

std::optional<std::string> readRequestFile(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (st.st_size < 0 || static_cast<std::size_t>(st.st_size) > requestFileMaxBytes) return std::nullopt;

    // Read one byte past the limit, so that a file that grew since fstat is refused as well.
    std::string data(requestFileMaxBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < data.size()) {
        const ssize_t n = ::read(fd, data.data() + filled, data.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > requestFileMaxBytes) return std::nullopt;
    data.resize(filled);
    return data;
}

}  // namespace ostrel
