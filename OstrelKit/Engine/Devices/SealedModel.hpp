#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "Engine/Devices/PostureNetwork.hpp"

namespace ostrel {

// Why a sealed model container could not be opened. Thrown by SealedModel::open.
struct SealedModelError : std::runtime_error {
    // The rebuilt package could not be compiled, or the compiled model not moved into the cache.
    struct CompileFailed {
        std::string description;
        bool operator==(const CompileFailed&) const = default;
    };
    // The file is shorter than 6 bytes or does not begin with the magic.
    struct BadMagic {
        bool operator==(const BadMagic&) const = default;
    };
    // The version byte is not 1.
    struct BadVersion {
        bool operator==(const BadVersion&) const = default;
    };
    // The sealed box cannot be read, or it does not open with the key.
    struct DecryptFailed {
        bool operator==(const DecryptFailed&) const = default;
    };
    // The decrypted content does not follow the container layout.
    struct MalformedContainer {
        bool operator==(const MalformedContainer&) const = default;
    };
    using Kind = std::variant<CompileFailed, BadMagic, BadVersion, DecryptFailed, MalformedContainer>;

    explicit SealedModelError(Kind k);

    template <typename Case>
    bool is() const {
        return std::holds_alternative<Case>(kind);
    }

    Kind kind;
};

// Opens the posture model's sealed container: "OSTM", the version byte 1, then an AES-256-GCM box
// (12-byte nonce, ciphertext, 16-byte tag) under the SHA-256 of the built-in pass phrase. The
// plaintext is a little-endian 32-bit header length, a JSON header {"files":[{"path","size"}...]}
// and the files' bodies in list order. The package is rebuilt in a staging folder, compiled and kept
// in the cache as "sealed-<16 hex digits of the container's SHA-256>.mlmodelc", so later launches
// only read and hash the file.
struct SealedModel {
    static constexpr std::array<std::uint8_t, 4> magic{'O', 'S', 'T', 'M'};
    static constexpr std::uint8_t version = 1;
    static constexpr std::size_t nonceBytes = 12;
    static constexpr std::size_t tagBytes = 16;

    // The compiled model of the container at `sealed`. Throws SealedModelError, ModelFileError when
    // the container cannot be read, or ModelCacheWriteError when a folder or file of the cache cannot
    // be created or written.
    static std::filesystem::path open(const std::filesystem::path& sealed, const std::filesystem::path& cacheDir,
                                      PostureNetworkFactory& factory = PostureNetworkFactory::opencv());

    // Whether a path taken from a container may name a file inside the package: relative, made of
    // "/"-separated names that are neither empty, "." nor contain "..", without NUL or backslash.
    static bool isSafeEntryPath(std::string_view path);
};

}  // namespace ostrel
