// The automated player as a program: plays one session per seed on a fresh data folder, writes the
// report, and exits 1 on an error or warning line, a stuck state or a run that never started.
//   autoplay [--seed N] [--runs N] [--frames N] [--continue-after N | --no-quit] [--data DIR (kept)]
//   [--report FILE] [--fail-on-cjk] [--strict (every check fails)]
//            [--keep-alive] [--boss-challenge] [--chapter N] [--dev-strong] [--dev-drops K/N]
//            [--long [--seeds N]]
// --long plays seeds 1 to 100 and prints the figures over all of them (not run by CI).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <system_error>

#include "tests/e2e/autoplay/AutoPlayReport.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    autoplay::Options opt;
    opt.package = fs::path(TAMBLE_BINARY_DIR) / "package";
    fs::path report, data;
    bool longMode = false;
    int seeds = 100;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--seed")
            opt.seed = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--runs")
            opt.runs = std::atoi(next().c_str());
        else if (a == "--report")
            report = next();
        else if (a == "--long")
            longMode = true;
        else if (a == "--seeds")
            seeds = std::atoi(next().c_str());
        else if (a == "--fail-on-cjk")
            opt.failOnCjk = true;
        else if (a == "--keep-alive")
            opt.keepAlive = true;
        else if (a == "--boss-challenge")
            opt.bossChallenge = true;
        else if (a == "--dev-drops") {
            // K/N: share K of N of the item rows
            const std::string v = next();
            opt.dropShare = std::atoi(v.c_str());
            const auto slash = v.find('/');
            opt.dropShares = slash == std::string::npos ? 0 : std::atoi(v.c_str() + slash + 1);
            if (opt.dropShares <= 0 || opt.dropShare < 0 || opt.dropShare >= opt.dropShares) {
                std::fprintf(stderr, "--dev-drops wants K/N with 0 <= K < N\n");
                return 2;
            }
        } else if (a == "--dev-strong")
            opt.devStrong = true;
        else if (a == "--chapter")
            opt.onlyChapter = std::atoi(next().c_str());
        else if (a == "--strict")
            opt.failOnCjk = true;  // every check fails the session
        else if (a == "--continue-after") {
            // Quit in the second run after this many frames of it, then continue.
            opt.quitMidRun = true;
            opt.quitAfterFrames = std::atoi(next().c_str());
        } else if (a == "--no-quit")
            opt.quitMidRun = false;
        else if (a == "--frames")
            opt.frameLimit = std::atoi(next().c_str());
        else if (a == "--data")
            data = next();
        else {
            std::fprintf(stderr, "unknown option '%s'\n", a.c_str());
            return 2;
        }
    }
    if (!fs::exists(opt.package / "boot" / "boot_scene.json")) {
        std::fprintf(stderr, "package not built\n");
        return 2;
    }
    const fs::path base = fs::temp_directory_path() / ("tamble_autoplay_" + std::to_string(::getpid()));
    if (!longMode) {
        opt.data = data.empty() ? base / ("seed" + std::to_string(opt.seed)) : data;
        autoplay::Result r = autoplay::PlayFresh(opt);
        if (report.empty()) report = base / ("report_seed" + std::to_string(opt.seed) + ".json");
        autoplay::WriteReport(report, opt, r);
        std::printf("report: %s\n", report.string().c_str());
        const std::string verdict = autoplay::Verdict(opt, r);
        std::printf("%s\n", verdict.empty() ? "ok" : verdict.c_str());
        if (data.empty()) {
            // A failed run's data folder stays to look at; a passed run leaves nothing behind.
            if (verdict.empty()) {
                std::error_code ec;
                fs::remove_all(opt.data, ec);
                fs::remove(base, ec);  // only when the report went elsewhere and it is empty
            } else {
                std::printf("data kept in %s\n", opt.data.string().c_str());
            }
        }
        return verdict.empty() ? 0 : 1;
    }
    autoplay::Figures all;
    for (int s = 1; s <= seeds; ++s) {
        opt.seed = uint64_t(s);
        opt.data = base / ("seed" + std::to_string(s));
        autoplay::Result r = autoplay::PlayFresh(opt);
        autoplay::WriteReport(base / ("report_seed" + std::to_string(s) + ".json"), opt, r);
        all.Add(r);
        if (r.stuck) all.stuckWhere.push_back("seed " + std::to_string(s) + ": " + r.stuckWhere);
        const std::string verdict = autoplay::Verdict(opt, r);
        std::printf("seed %d: %d runs, %d victories, %d deaths, %d rooms%s%s\n", s, r.runsStarted,
                    r.victories, r.deaths, autoplay::RoomCount(r), verdict.empty() ? "" : ": ",
                    verdict.c_str());
        std::fflush(stdout);
        fs::remove_all(opt.data);
    }
    std::printf("%s\n", all.Text().c_str());
    std::printf("reports: %s\n", base.string().c_str());
    return 0;
}
