#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "BuildConfig.hpp"

// The sealing side of the posture model's container: the exact layout that SealedModel opens.
namespace ostrel::sealing {

// The little-endian 32-bit header length, the header text and the bodies, exactly as given.
std::string containerPlaintext(const std::string& header, const std::string& bodies);

// A well-formed plaintext of the given files (path inside the package, content), in order.
std::string packagePlaintext(const std::vector<std::pair<std::string, std::string>>& files);

// "OSTM", the version byte and an AES-256-GCM box (a fresh 12-byte nonce, the ciphertext, the 16-byte
// tag) under the SHA-256 of `passphrase`. Throws std::runtime_error when sealing fails.
std::string sealContainer(const std::string& plain, const std::string& passphrase = build::modelPassphrase,
                          std::uint8_t version = 1);

// Every regular file under `package`, as ("/"-separated relative path, content), sorted by path.
// Throws std::runtime_error when the folder or a file cannot be read.
std::vector<std::pair<std::string, std::string>> packageFiles(const std::filesystem::path& package);

}  // namespace ostrel::sealing
