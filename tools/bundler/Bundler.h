#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bundler {

struct Options {
    std::filesystem::path contentDir;  // holds bundles.json
    std::filesystem::path outDir;      // bundles go to outDir/<platform>/
    std::string platform = "Android";
    // Ed25519 private key (PEM) that signs every asset marked "sign": each gets a sibling asset named
    // after it plus ".sig". Empty: marked assets go unsigned, with a note.
    std::string signingKeyPem;
    // The boot settings to package: copied to outDir/settings.json with "hotfixPublicKey" set to the
    // signing key's public half. Empty: no settings are written.
    std::filesystem::path settingsFile;
};

// The signing key for a build: the file named by TAMBLE_HOTFIX_KEY (a release key, never generated),
// else `devKeyPath`, generated on first use. False with `error` when neither can be had.
bool LoadSigningKey(const std::filesystem::path& devKeyPath, std::string& pem, std::string& error);

struct Result {
    bool ok = false;
    std::vector<std::string> errors;
    std::vector<std::string> notes;
    int bundlesWritten = 0;  // files whose bytes changed
    int bundleCount = 0;
};

// Reads content/bundles.json, builds every bundle and the packaged ResVer.json. A file is rewritten
// only when its bytes change, so unchanged bundles keep their time stamps.
Result Build(const Options& options);

}  // namespace bundler
