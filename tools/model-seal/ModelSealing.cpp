/*
 * Packs and seals the posture model's container. packageFiles gathers a package folder's regular
 * files sorted by relative path. packagePlaintext lists each path and size in a JSON header and
 * puts the contents after it in the same order. containerPlaintext prefixes the header's length,
 * and sealContainer encrypts the whole with AES-256-GCM under a key hashed from the pass phrase.
 */
#include "ModelSealing.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Engine/Devices/ModelCache.hpp"
#include "Foundation/Files.hpp"

namespace ostrel::sealing {

namespace fs = std::filesystem;

std::string containerPlaintext(const std::string& header, const std::string& bodies) {
    auto length = static_cast<std::uint32_t>(header.size());
    std::string plain;
    // Writes the length low byte first: a 300-byte header gives 0x2C, 0x01, 0x00, 0x00.
    for (int shift = 0; shift < 32; shift += 8) plain.push_back(static_cast<char>((length >> shift) & 0xff));
    return plain + header + bodies;
}

std::string packagePlaintext(const std::vector<std::pair<std::string, std::string>>& files) {
    nlohmann::json list = nlohmann::json::array();
    std::string bodies;
    for (const auto& [path, content] : files) {
        // Only path and size go in the header; the bodies follow back to back, so files of 10 and
        // 4 bytes start at offsets 0 and 10.
        list.push_back({{"path", path}, {"size", content.size()}});
        bodies += content;
    }
    return containerPlaintext(nlohmann::json{{"files", list}}.dump(), bodies);
}

std::string sealContainer(const std::string& plain, const std::string& passphrase, std::uint8_t version) {
    // The key is the SHA-256 digest of the pass phrase; it is wiped before any throw below.
    ModelCache::Digest key = ModelCache::sha256(passphrase);
    unsigned char nonce[12];
    // Each container gets a new random nonce, as GCM needs a unique one per key.
    if (RAND_bytes(nonce, sizeof nonce) != 1) throw std::runtime_error("no random bytes for the nonce");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // GCM adds no padding, so the ciphertext is exactly the plaintext's length.
    std::string cipher(plain.size(), '\0');
    unsigned char tag[16];
    int length = 0;
    int finalLength = 0;
    // The && chain stops at the first failing step and leaves sealed false.
    bool sealed =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, sizeof nonce, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &length,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + length, &finalLength) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, sizeof tag, tag) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!sealed) throw std::runtime_error("AES-256-GCM sealing failed");
    // Layout: magic, version byte, 12-byte nonce, ciphertext, 16-byte tag.
    std::string container = "OSTM";
    container.push_back(static_cast<char>(version));
    container.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
    container += cipher;
    container.append(reinterpret_cast<const char*>(tag), sizeof tag);
    return container;
}

std::vector<std::pair<std::string, std::string>> packageFiles(const fs::path& package) {
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code error;
    fs::recursive_directory_iterator it(package, error);
    if (error) throw std::runtime_error("cannot read " + package.string() + ": " + error.message());
    // Incrementing with an error code turns an unreadable subfolder into an exception rather than
    // an early end.
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) throw std::runtime_error("cannot read " + package.string() + ": " + error.message());
        // is_regular_file follows links, so a link to a regular file is packed with its target's
        // bytes.
        if (!it->is_regular_file()) continue;
        auto bytes = FileSystem::real().readFile(it->path(), ReadLimit::unbounded);
        if (!bytes) throw std::runtime_error(bytes.error().message);
        files.emplace_back(it->path().lexically_relative(package).generic_string(), std::move(bytes).value());
    }
    // Pairs compare by path first, so the order does not depend on the order the folder was listed
    // in.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace ostrel::sealing
