/*
 * Turns a sealed model container into a compiled model in the cache. open() hashes the whole
 * container to name the destination and returns one that already exists. Otherwise it checks the
 * magic and version bytes, decrypts the rest with AES-256-GCM under a key hashed from the build
 * passphrase, unpacks the plaintext's files into a staging folder, and compiles that folder into
 * the destination. The plaintext is a 4-byte little-endian header length, then a JSON header
 * listing each entry's path and size, then the bodies back to back in header order. Format and
 * decryption failures throw a SealedModelError of the matching kind; file-system failures throw
 * ModelCacheWriteError.
 */
#include "Engine/Devices/SealedModel.hpp"

#include <openssl/evp.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "BuildConfig.hpp"
#include "Engine/Devices/ModelCache.hpp"
#include "Foundation/Files.hpp"
#include "Foundation/OstrelJSON.hpp"

namespace ostrel {

namespace fs = std::filesystem;

namespace {

std::string_view nameOf(const SealedModelError::Kind& kind) {
    // std::visit with one lambda per alternative: a kind added to the variant without a lambda
    // here does not compile.
    return std::visit(
        overloaded{
            [](const SealedModelError::CompileFailed&) { return std::string_view("compile failed"); },
            [](const SealedModelError::BadMagic&) { return std::string_view("bad magic"); },
            [](const SealedModelError::BadVersion&) { return std::string_view("bad version"); },
            [](const SealedModelError::DecryptFailed&) { return std::string_view("decrypt failed"); },
            [](const SealedModelError::MalformedContainer&) { return std::string_view("malformed container"); },
        },
        kind);
}

std::string describe(const SealedModelError::Kind& kind) {
    std::string text(nameOf(kind));
    // Only a compile failure carries text, which is appended after the name as "compile failed: "
    // plus its description.
    if (const auto* compile = std::get_if<SealedModelError::CompileFailed>(&kind)) text += ": " + compile->description;
    return text;
}

[[noreturn]] void malformed() {
    throw SealedModelError(SealedModelError::MalformedContainer{});
}

// The key is derived anew at every opening and never kept.
ModelCache::Digest deriveKey() {
    // The SHA-256 digest gives the 32 bytes that AES-256 takes as its key.
    return ModelCache::sha256(build::modelPassphrase);
}

std::string decrypt(std::string_view box) {
    // The box must hold at least the nonce and the tag. With exactly that much, it decrypts an
    // empty ciphertext whose tag must still match.
    if (box.size() < SealedModel::nonceBytes + SealedModel::tagBytes) {
        throw SealedModelError(SealedModelError::DecryptFailed{});
    }
    // Layout: the nonce first, then the ciphertext, then the tag in the last tagBytes bytes.
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.data());
    std::string_view cipher =
        box.substr(SealedModel::nonceBytes, box.size() - SealedModel::nonceBytes - SealedModel::tagBytes);
    // The tag is copied because EVP_CIPHER_CTX_ctrl takes a non-const pointer.
    std::string tag(box.substr(box.size() - SealedModel::tagBytes));
    ModelCache::Digest key = deriveKey();

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::string plain(cipher.size(), '\0');
    int length = 0;
    int finalLength = 0;
    // The steps run in order and stop at the first failure. The nonce length is set before the key
    // and nonce, and the expected tag before DecryptFinal checks it. Any failing step, or a tag
    // mismatch, leaves opened false.
    bool opened =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(SealedModel::nonceBytes), nullptr) ==
            1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                          reinterpret_cast<const unsigned char*>(cipher.data()),
                          static_cast<int>(cipher.size())) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(SealedModel::tagBytes), tag.data()) ==
            1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &finalLength) == 1;
    // The key is wiped before the failure check, so it is gone whether the function returns or
    // throws.
    OPENSSL_cleanse(key.data(), key.size());
    if (!opened) throw SealedModelError(SealedModelError::DecryptFailed{});
    // GCM yields as many plaintext bytes as ciphertext, so this resize keeps the reserved length.
    plain.resize(static_cast<std::size_t>(length + finalLength));
    return plain;
}

struct Entry {
    std::string path;
    std::uint64_t size = 0;
};

// Reads the header's entries; every failure is a malformed container.
std::vector<Entry> readHeader(std::string_view headerText, std::uint64_t bodyBytes) {
    std::vector<Entry> entries;
    try {
        auto header = nlohmann::json::parse(headerText);
        const auto& files = header.at("files");
        if (!files.is_array()) malformed();
        // remaining counts body bytes not yet claimed. Each size is checked against it before
        // subtracting, so no sum can overflow. For example, with a 100-byte body, sizes 60 and 50
        // fail at the second entry.
        std::uint64_t remaining = bodyBytes;
        for (const auto& file : files) {
            std::string path = OstrelJSON::readString(file.at("path"), "path");
            std::int64_t size = OstrelJSON::readInt(file.at("size"), "size");
            // A negative size is refused before the cast to unsigned below.
            if (!SealedModel::isSafeEntryPath(path) || size < 0) malformed();
            auto bytes = static_cast<std::uint64_t>(size);
            if (bytes > remaining) malformed();
            remaining -= bytes;
            entries.push_back({std::move(path), bytes});
        }
        if (remaining != 0) malformed();  // bytes left after the last body
    } catch (const nlohmann::json::exception&) {
        malformed();
    } catch (const OstrelJSON::DecodeError&) {
        malformed();
    }
    return entries;
}

void writeFiles(std::string_view plain, const fs::path& package) {
    if (plain.size() < 4) malformed();
    const auto* p = reinterpret_cast<const unsigned char*>(plain.data());
    // The length is little-endian: bytes 10 00 00 00 give a 16-byte header.
    std::uint64_t headerLength =
        std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 | std::uint64_t{p[2]} << 16 | std::uint64_t{p[3]} << 24;
    // Compared against size − 4, which cannot underflow after the check above, so the header ends
    // inside the plaintext.
    if (headerLength > plain.size() - 4) malformed();
    std::size_t position = 4 + static_cast<std::size_t>(headerLength);
    // Everything after the header is bodies, and readHeader requires the sizes to sum to exactly
    // that length.
    std::vector<Entry> entries = readHeader(plain.substr(4, headerLength), plain.size() - position);

    FileSystem& files = FileSystem::real();
    for (const Entry& entry : entries) {
        // entry.path has no leading slash, no "..", no backslash and no empty or "." part, so the
        // join names a path below package.
        fs::path target = package / entry.path;
        ModelCache::createFolder(target.parent_path());
        // A later entry of the same path replaces the earlier file.
        if (auto removed = files.remove(target); !removed) throw ModelCacheWriteError(removed.error(), false);
        // Bodies follow one another in header order, so position advances by each entry's size.
        auto body = plain.substr(position, static_cast<std::size_t>(entry.size));
        if (auto written = files.createExclusive(target, body); !written)
            throw ModelCacheWriteError(written.error(), false);
        position += static_cast<std::size_t>(entry.size);
    }
}

// The package rebuilt in a fresh folder of the cache, held while it is there and removed however the opening ends; one
// that an opening which was killed left is removed by the next (ModelCache::removeLeftovers).
class StagingFolder {
public:
    explicit StagingFolder(const fs::path& beside) {
        auto made = FileSystem::real().createHeldFolder(beside);
        // Throwing here leaves no object behind, so the destructor only runs for a folder that was
        // actually made.
        if (!made) throw ModelCacheWriteError(made.error(), false);
        held_ = std::move(made).value();
    }
    // Removes the staging tree when open() returns or when an exception leaves it.
    ~StagingFolder() { FileSystem::real().removeAll(held_.path); }
    // Not copyable, so the folder is removed by one owner only.
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const fs::path& path() const { return held_.path; }

private:
    HeldTemporary held_;
};

}  // namespace

SealedModelError::SealedModelError(Kind k) : std::runtime_error(describe(k)), kind(std::move(k)) {}

bool SealedModel::isSafeEntryPath(std::string_view path) {
    // For example, "/etc", "a/../b", "a..b", "a//b", "./a" and "a/" are refused, while
    // "model/weights.bin" passes.
    if (path.empty() || path.front() == '/') return false;
    if (path.find("..") != std::string_view::npos) return false;
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The loop runs while start <= size, so the part after the last slash is checked too; a
    // trailing slash leaves an empty last part and fails.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == ".") return false;
        start = end + 1;
    }
    return true;
}

fs::path SealedModel::open(const fs::path& sealed, const fs::path& cacheDir, PostureNetworkFactory& factory) {
    const std::string container = ModelCache::readWhole(sealed);
    // Naming the destination by the container's hash means a changed container gets a new
    // destination, while an unchanged one is found again.
    const std::string prefix = ModelCache::shortHex(ModelCache::sha256(container));
    const fs::path destination = cacheDir / ("sealed-" + prefix + ModelCache::compiledExtension);
    // Leftovers of a killed opening are cleared before the destination is looked for.
    ModelCache::removeLeftovers(cacheDir);
    // An existing destination for this hash is returned before the magic, version and decryption
    // checks.
    if (FileSystem::real().exists(destination)) return destination;

    // Byte 4 holds the version and the box starts at byte 5, so the length test keeps those reads
    // in range.
    if (container.size() < 6 ||
        container.compare(0, magic.size(),
                          std::string_view(reinterpret_cast<const char*>(magic.data()), magic.size())) != 0) {
        throw SealedModelError(SealedModelError::BadMagic{});
    }
    if (static_cast<std::uint8_t>(container[4]) != version) throw SealedModelError(SealedModelError::BadVersion{});
    const std::string plain = decrypt(std::string_view(container).substr(5));

    ModelCache::createCacheFolder(cacheDir);
    // The staging folder takes the same hash prefix as the destination.
    StagingFolder staging(cacheDir / ("sealed-" + prefix + ".mlpackage"));
    writeFiles(plain, staging.path());
    try {
        // A compile error is rethrown as a SealedModelError carrying its message, and the staging
        // folder is removed as the exception leaves.
        ModelCache::compileInto(staging.path(), destination, factory);
    } catch (const ModelCompileError& e) {
        throw SealedModelError(SealedModelError::CompileFailed{e.what()});
    }
    return destination;
}

}  // namespace ostrel
