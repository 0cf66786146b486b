/*
 * Hashes bytes with OpenSSL's SHA-256 and keeps the leading hex digits, so for the same bytes a
 * BundleHash is the first half of the Sha256Hex text.
 */
#include "engine/assets/Hash.h"

#include <openssl/evp.h>

#include <array>
#include <cctype>

namespace engine {

namespace {

// Each digest byte gives two digits, high half first, so 0xA7 becomes "a7". The loop tests the
// length once per byte, which is why hexDigits has to be even.
std::string Digest(const void* data, size_t size, size_t hexDigits) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int len = 0;
    EVP_Digest(data, size, md.data(), &len, EVP_sha256(), nullptr);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    out.reserve(hexDigits);
    for (unsigned int i = 0; i < len && out.size() < hexDigits; ++i) {
        out.push_back(kHex[md[i] >> 4]);
        out.push_back(kHex[md[i] & 0xF]);
    }
    return out;
}

}  // namespace

std::string Sha256Hex(std::span<const uint8_t> bytes) {
    return Digest(bytes.data(), bytes.size(), 64);
}
std::string Sha256Hex(std::string_view bytes) {
    return Digest(bytes.data(), bytes.size(), 64);
}
std::string BundleHash(std::span<const uint8_t> bytes) {
    return Digest(bytes.data(), bytes.size(), 32);
}
std::string BundleHash(std::string_view bytes) {
    return Digest(bytes.data(), bytes.size(), 32);
}

bool IsBundleHashText(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        // The cast matters because isxdigit is undefined for negative values, which a plain char
        // above 127 can have.
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace engine
