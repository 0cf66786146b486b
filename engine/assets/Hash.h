#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// Lower-case hex SHA-256 of the bytes (64 digits).
std::string Sha256Hex(std::span<const uint8_t> bytes);
std::string Sha256Hex(std::string_view bytes);

// A bundle's content hash: the first 128 bits of SHA-256, as 32 lower-case hex digits.
std::string BundleHash(std::span<const uint8_t> bytes);
std::string BundleHash(std::string_view bytes);

// True for exactly 32 hexadecimal digits (either case).
bool IsBundleHashText(std::string_view text);

}  // namespace engine
