#pragma once
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "BuildConfig.hpp"
#include "Engine/Devices/ModelCache.hpp"

// The sealing side of the model container, for tests: builds plaintexts and seals them with the
// same layout and pass phrase that the engine opens.
namespace ostrel::test {

// The little-endian header length, the header text and the bodies, exactly as given.
inline std::string containerPlaintext(const std::string& header, const std::string& bodies) {
    auto length = static_cast<std::uint32_t>(header.size());
    std::string plain;
    for (int shift = 0; shift < 32; shift += 8) plain.push_back(static_cast<char>((length >> shift) & 0xff));
    return plain + header + bodies;
}

// A well-formed plaintext of the given files (path, content), in order.
inline std::string packagePlaintext(const std::vector<std::pair<std::string, std::string>>& files) {
    nlohmann::json list = nlohmann::json::array();
    std::string bodies;
    for (const auto& [path, content] : files) {
        list.push_back({{"path", path}, {"size", content.size()}});
        bodies += content;
    }
    return containerPlaintext(nlohmann::json{{"files", list}}.dump(), bodies);
}

// "OSTM", the version byte and an AES-256-GCM box (nonce, ciphertext, tag) under SHA-256(passphrase).
inline std::string sealContainer(const std::string& plain, const std::string& passphrase = build::modelPassphrase,
                                 std::uint8_t version = 1) {
    ModelCache::Digest key = ModelCache::sha256(passphrase);
    unsigned char nonce[12];
    if (RAND_bytes(nonce, sizeof nonce) != 1) throw std::runtime_error("no random bytes");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::string cipher(plain.size(), '\0');
    unsigned char tag[16];
    int length = 0;
    int finalLength = 0;
    bool sealed =
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &length,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + length, &finalLength) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, tag) == 1;
    if (!sealed) throw std::runtime_error("sealing failed");
    std::string container = "OSTM";
    container.push_back(static_cast<char>(version));
    container.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
    container += cipher;
    container.append(reinterpret_cast<const char*>(tag), sizeof tag);
    return container;
}

}  // namespace ostrel::test
