// tamble-bundler: builds the packaged bundles and ResVer.json from content/.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/bundler/Bundler.h"

int main(int argc, char** argv) {
    bundler::Options opt;
    std::string stamp, devKey;
    // Arguments are read as pairs of flag and value. The bound i + 1 < argc keeps argv[i + 1]
    // valid, so a last flag without a value is not read, and an unknown flag is passed over
    // together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--content")) {
            opt.contentDir = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--out")) {
            opt.outDir = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--platform")) {
            opt.platform = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--sign-key")) {
            devKey = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--settings")) {
            opt.settingsFile = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--stamp")) {
            stamp = argv[i + 1];
        }
    }
    if (opt.contentDir.empty() || opt.outDir.empty()) {
        std::fprintf(
            stderr,
            "usage: tamble-bundler --content <dir> --out <dir> [--platform Android] [--sign-key dev.pem]\n"
            "                      [--settings settings.json] [--stamp file]\n");
        // Exit code 2 means wrong usage; a key that can't be loaded or a failed build gives 1.
        return 2;
    }
    // The key is loaded before the build, so a bad one ends the run before any bundle is built.
    if (!devKey.empty()) {
        std::string error;
        if (!bundler::LoadSigningKey(devKey, opt.signingKeyPem, error)) {
            std::fprintf(stderr, "tamble-bundler: error: %s\n", error.c_str());
            return 1;
        }
    }
    bundler::Result r = bundler::Build(opt);
    for (const auto& n : r.notes) std::fprintf(stderr, "tamble-bundler: note: %s\n", n.c_str());
    for (const auto& e : r.errors) std::fprintf(stderr, "tamble-bundler: error: %s\n", e.c_str());
    if (!r.ok) return 1;
    std::printf("tamble-bundler: %d bundles, %d rewritten, in %s/%s\n", r.bundleCount, r.bundlesWritten,
                opt.outDir.string().c_str(), opt.platform.c_str());
    // Reached only after a successful build: the stamp is created or emptied here, and a failed
    // run leaves an older one untouched.
    if (!stamp.empty()) {
        if (FILE* f = std::fopen(stamp.c_str(), "w")) std::fclose(f);
    }
    return 0;
}
