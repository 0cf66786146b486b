/*
 * Signs and checks scripts with Ed25519 through OpenSSL's EVP interface, and binds each script to
 * a short text stamp. SignScript builds the stamp text, signs it joined with the script and
 * returns signature plus stamp; VerifyScript takes that asset apart, rebuilds the same message and
 * checks it. Both lean on ParseStamp, so a stamp that could not be read back is never signed.
 * Failures come back as false with a message in an optional error string, and the functions share
 * no mutable state.
 */
#include "engine/script/Signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace engine::script {

namespace {

// The three deleters let unique_ptr release OpenSSL objects on every early return.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

bool Fail(std::string* error, const char* what) {
    if (error) *error = what;
    return false;
}

// Accepts both letter cases. -1 marks a non-digit, since 0 is a valid value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Null for anything but an Ed25519 key, so callers need no type check of their own.
Key ReadPrivate(const std::string& pem) {
    // The cap also keeps the size within int for the cast below.
    if (pem.size() > 16384) return nullptr;
    // The BIO reads the string's own bytes without copying them, so pem must outlive it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return nullptr;
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (key && EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
    return key;
}

}  // namespace

bool VerifyEd25519(std::string_view publicKeyHex, std::string_view message, std::string_view signature,
                   std::string* error) {
    if (publicKeyHex.size() != 64) return Fail(error, "the public key is not 64 hexadecimal digits");
    unsigned char raw[32];
    for (size_t i = 0; i < 32; ++i) {
        // Two digits make one byte, high half first: "a7" gives 10 * 16 + 7 = 167.
        const int hi = HexDigit(publicKeyHex[2 * i]), lo = HexDigit(publicKeyHex[2 * i + 1]);
        if (hi < 0 || lo < 0) return Fail(error, "the public key is not 64 hexadecimal digits");
        raw[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    if (signature.size() != kSignatureBytes) return Fail(error, "the signature is not 64 bytes");
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw, sizeof(raw)));
    if (!key) return Fail(error, "the public key is not an Ed25519 key");
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    // The digest argument is null because Ed25519 does its own hashing; naming one makes the call
    // fail.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Fail(error, "cannot start the signature check");
    const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                    signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size());
    // OpenSSL answers 1 for a match, 0 for a mismatch and possibly a negative number for other
    // errors, so a plain truth test would accept an error.
    if (ok != 1) return Fail(error, "the signature does not match");
    return true;
}

bool SignEd25519(const std::string& privateKeyPem, std::string_view message, std::string& signature,
                 std::string* error) {
    Key key = ReadPrivate(privateKeyPem);
    if (!key) return Fail(error, "not an Ed25519 private key in PEM form");
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Fail(error, "cannot start signing");
    // Goes in as the room in the buffer and comes back as the bytes written.
    size_t n = kSignatureBytes;
    signature.assign(kSignatureBytes, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &n,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
        n != kSignatureBytes)
        return Fail(error, "signing failed");
    return true;
}

bool GenerateEd25519(std::string& privateKeyPem, std::string* error) {
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key) return Fail(error, "cannot generate a key");
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // With no cipher and no passphrase the PEM is written unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return Fail(error, "cannot write the key");
    char* data = nullptr;
    // data points into the BIO's own memory, so the text is copied out before the BIO is freed.
    const long n = BIO_get_mem_data(bio.get(), &data);
    privateKeyPem.assign(data, static_cast<size_t>(n));
    return true;
}

bool PublicKeyHex(const std::string& privateKeyPem, std::string& publicKeyHex, std::string* error) {
    Key key = ReadPrivate(privateKeyPem);
    if (!key) return Fail(error, "not an Ed25519 private key in PEM form");
    unsigned char raw[32];
    size_t n = sizeof(raw);
    if (EVP_PKEY_get_raw_public_key(key.get(), raw, &n) != 1 || n != sizeof(raw))
        return Fail(error, "cannot read the public key");
    static const char* digits = "0123456789abcdef";
    publicKeyHex.clear();
    for (unsigned char b : raw) {
        publicKeyHex += digits[b >> 4];
        publicKeyHex += digits[b & 15];
    }
    return true;
}

namespace {

// Leaves out space and newline, so a version cannot end its line early and supply a patch line of
// its own.
bool VersionChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '-' || c == '_';
}

// Reads exactly the text StampText writes; anything else is refused.
bool ParseStamp(std::string_view text, ScriptStamp& stamp) {
    constexpr std::string_view kApp = "app ", kPatch = "\npatch ";
    if (!text.starts_with(kApp)) return false;
    text.remove_prefix(kApp.size());
    const size_t end = text.find('\n');
    // Refuses an empty version, a missing newline and more than 32 characters.
    if (end == 0 || end == std::string_view::npos || end > 32) return false;
    for (char c : text.substr(0, end))
        if (!VersionChar(c)) return false;
    // Written before the patch is checked, so a failed parse can leave stamp half filled; callers
    // pass a local one.
    stamp.app = std::string(text.substr(0, end));
    text.remove_prefix(end);
    if (!text.starts_with(kPatch)) return false;
    text.remove_prefix(kPatch.size());
    // One to ten digits and the closing newline. Ten digits reach at most 9999999999, which cannot
    // overflow the 64-bit sum below.
    if (text.size() < 2 || text.size() > 11 || text.back() != '\n') return false;
    text.remove_suffix(1);
    // "0" passes but "07" does not, so each number has a single spelling.
    if (text.size() > 1 && text.front() == '0') return false;
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n > kMaxPatchNumber) return false;
    stamp.patch = n;
    return true;
}

}  // namespace

std::string StampText(const ScriptStamp& stamp) {
    return "app " + stamp.app + "\npatch " + std::to_string(stamp.patch) + "\n";
}

bool SignScript(const std::string& privateKeyPem, const ScriptStamp& stamp, std::string_view script,
                std::string& signatureAsset, std::string* error) {
    const std::string stampText = StampText(stamp);
    ScriptStamp check;
    // Parsing the text back applies the reader's rules to the writer: a negative patch fails on
    // its minus sign.
    if (!ParseStamp(stampText, check))
        return Fail(
            error,
            "the stamp needs a version of letters, digits and .-_ (up to 32) and a patch of 0 to 2147483647");
    std::string signature;
    if (!SignEd25519(privateKeyPem, stampText + std::string(script), signature, error)) return false;
    // Version 1.2.0 with patch 7 gives 18 bytes of stamp, so an asset of 82 bytes.
    signatureAsset = signature + stampText;
    return true;
}

bool VerifyScript(std::string_view publicKeyHex, std::string_view script, std::string_view signatureAsset,
                  ScriptStamp& stamp, std::string* error) {
    // A coarse bound before parsing; the longest valid stamp is 4 + 32 + 7 + 10 + 1 = 54 bytes.
    if (signatureAsset.size() <= kSignatureBytes || signatureAsset.size() > kSignatureBytes + 64)
        return Fail(error, "the signature asset is not 64 signature bytes and a stamp");
    const std::string_view stampText = signatureAsset.substr(kSignatureBytes);
    ScriptStamp read;
    if (!ParseStamp(stampText, read)) return Fail(error, "the signature asset's stamp is malformed");
    // Stamp first, then script, the order SignScript signed; any other order fails the check.
    std::string message(stampText);
    message.append(script);
    if (!VerifyEd25519(publicKeyHex, message, signatureAsset.substr(0, kSignatureBytes), error)) return false;
    // Handed out only after the signature matched, so on failure the caller's stamp is unchanged.
    // Whether its version and patch are acceptable is not decided here.
    stamp = std::move(read);
    return true;
}

}  // namespace engine::script
