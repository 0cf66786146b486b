#pragma once

#include <cstdint>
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

// What a signed script says of itself: the application version it was written for and its patch
// number, which only rises from one release of a script to the next. Both are signed with the
// script, so an old signed script cannot be served to a newer build.
struct ScriptStamp {
    std::string app;
    std::int64_t patch = 0;
};
inline constexpr std::int64_t kMaxPatchNumber = 2147483647;

// The stamp as text, "app <version>\npatch <number>\n": signed in front of the script's bytes and
// stored after the 64 signature bytes in the script's signature asset.
std::string StampText(const ScriptStamp& stamp);
// The signature asset for `script`.
bool SignScript(const std::string& privateKeyPem, const ScriptStamp& stamp, std::string_view script,
                std::string& signatureAsset, std::string* error);
// Checks a signature asset against `script` and reads its stamp. False with `error` when the asset
// is malformed or the signature does not cover this stamp and these bytes.
bool VerifyScript(std::string_view publicKeyHex, std::string_view script, std::string_view signatureAsset,
                  ScriptStamp& stamp, std::string* error);

}  // namespace engine::script
