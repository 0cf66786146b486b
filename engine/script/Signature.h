#pragma once

#include <string>
#include <string_view>

// Ed25519 signatures over downloaded scripts. Public keys travel as 64 hexadecimal digits (the raw
// 32-byte key), signatures as their raw 64 bytes, private keys as PEM (PKCS#8).
namespace engine::script {

inline constexpr size_t kSignatureBytes = 64;

bool VerifyEd25519(std::string_view publicKeyHex, std::string_view message, std::string_view signature,
                   std::string* error);
bool SignEd25519(const std::string& privateKeyPem, std::string_view message, std::string& signature,
                 std::string* error);
bool GenerateEd25519(std::string& privateKeyPem, std::string* error);
bool PublicKeyHex(const std::string& privateKeyPem, std::string& publicKeyHex, std::string* error);

}  // namespace engine::script
