/*
 * Runs one session of the automated player and turns what it met into a verdict and a JSON report,
 * or into totals over many sessions. PlayFresh empties the data folder and returns the Result that
 * the rest reads. Verdict weighs that Result against the Options the session ran with, so both
 * must come from the same session; ReportJson embeds the verdict and WriteReport saves it. Figures
 * takes Results one by one through Add and prints the sums with Text.
 */
#pragma once

// A session of the automated player on a fresh data folder, its report file and the verdict; the
// figures over many sessions. The report's format is described in docs/autoplay.md.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/e2e/autoplay/AutoPlayer.h"

namespace autoplay {

// A new player: an empty data folder and English chosen.
inline Result PlayFresh(const Options& o) {
    // Emptied here and not in the player, whose mid-run quit boots again on the same folder and
    // needs the save left there.
    fs::remove_all(o.data);
    fs::create_directories(o.data);
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    // The player's destructor shuts the engine down, so no engine is left running when the caller
    // gets the Result.
    AutoPlayer player(o);
    return player.Play();
}

// Counts entries, not distinct rooms: going from room A to B and back to A gives 3. The size of
// roomLog gives the distinct ones.
inline int RoomCount(const Result& r) {
    int n = 0;
    for (const auto& [kind, count] : r.roomsByKind) n += count;
    return n;
}

// Empty when the session passed; else why not.
inline std::string Verdict(const Options& o, const Result& r) {
    std::string why;
    auto add = [&why](const std::string& s) { why += (why.empty() ? "" : "; ") + s; };
    if (!r.faults.empty())
        add(std::to_string(r.faults.size()) + " error or warning lines, first: " + r.faults.front());
    if (r.stuck) add("no progress for 60 s: " + r.stuckWhere);
    if (r.runsStarted < o.runs)
        add("only " + std::to_string(r.runsStarted) + " of " + std::to_string(o.runs) + " runs started");
    // A run that came home without a result window is neither a victory nor a death, so 2 runs
    // asked for with 1 victory and 1 such run give "only 1 runs ended".
    if (r.victories + r.deaths < o.runs)
        add("only " + std::to_string(r.victories + r.deaths) + " runs ended");
    // The player quits only after one run has ended, so a session of a single run has no continue
    // to ask for.
    if (o.quitMidRun && o.runs >= 2 && r.continues < 1) add("no continue after a quit");
    if (o.failOnCjk && !r.cjkTexts.empty())
        add(std::to_string(r.cjkTexts.size()) + " texts with CJK in English, first: " + *r.cjkTexts.begin());
    return why;
}

inline nlohmann::json ReportJson(const Options& o, const Result& r) {
    nlohmann::json j;
    j["seed"] = o.seed;
    j["frames"] = r.frames;
    j["runsStarted"] = r.runsStarted;
    j["victories"] = r.victories;
    j["deaths"] = r.deaths;
    j["continues"] = r.continues;
    j["stuck"] = r.stuck;
    j["stuckWhere"] = r.stuckWhere;
    j["runSeeds"] = r.runSeeds;
    j["faults"] = r.faults;
    j["roomsByKind"] = r.roomsByKind;
    j["roomLog"] = r.roomLog;
    j["quitRoom"] = r.quitRoom;
    j["layouts"] = r.layouts;
    j["roomsAtQuit"] = r.roomsAtQuit;
    j["titleFrame"] = r.titleFrame;
    j["bossRooms"] = r.bossRooms;
    j["machinePlays"] = r.machinePlays;
    j["cjkTexts"] = std::vector<std::string>(r.cjkTexts.begin(), r.cjkTexts.end());
    j["reach"] = r.reach;
    j["registered"] = r.registered;
    // The same condition under which the player creates its panel hands; without them the stats
    // would be mere defaults, so the key is left out.
    if (o.devStrong || o.dropShares > 0)
        j["devPanel"] = {{"opened", r.dev.panelOpened},
                         {"drops", r.dev.drops},
                         {"refused", r.dev.refused},
                         {"lastTip", r.dev.lastTip}};
    if (o.dropShares > 0) j["dropRound"] = r.dropRound;
    j["verdict"] = Verdict(o, r);
    return j;
}

inline void WriteReport(const fs::path& file, const Options& o, const Result& r) {
    // A bare file name has an empty parent path, which names no folder to create.
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream(file) << ReportJson(o, r).dump(1) << "\n";
}

// Sums over sessions, for the long mode.
struct Figures {
    // Add leaves failed and stuckWhere alone: a Result holds neither the verdict nor the session's
    // seed, so the caller fills them.
    int sessions = 0, victories = 0, deaths = 0, stuck = 0, faultLines = 0, failed = 0, cjk = 0;
    std::map<std::string, int> rooms;
    std::map<std::string, std::set<std::string>> distinct;  // reach kind -> names met
    std::map<std::string, int> faultKinds;
    std::map<std::string, int> bossRows;      // monster rows fought in boss rooms, by sessions
    std::map<std::string, int> machinePlays;  // by machine
    std::vector<std::string> stuckWhere;      // "seed: where"

    void Add(const Result& r) {
        ++sessions;
        victories += r.victories;
        deaths += r.deaths;
        stuck += r.stuck ? 1 : 0;
        faultLines += int(r.faults.size());
        cjk += int(r.cjkTexts.size());
        // Grouped by the first 120 bytes, so long lines that differ only after that share one
        // count.
        for (const auto& f : r.faults) ++faultKinds[f.substr(0, 120)];
        for (const auto& [k, n] : r.roomsByKind) rooms[k] += n;
        // Gathered in a set first, so a row fought in two boss rooms of one session adds 1, not 2.
        std::set<std::string> rows;
        for (const auto& [room, met] : r.bossRooms) rows.insert(met.begin(), met.end());
        for (const auto& row : rows) ++bossRows[row];
        for (const auto& [k, n] : r.machinePlays) machinePlays[k] += n;
        // reach maps kind to name to count; only the names are kept, so a name met in several
        // sessions stays one entry.
        for (auto it = r.reach.begin(); it != r.reach.end(); ++it)
            for (auto n = it.value().begin(); n != it.value().end(); ++n) distinct[it.key()].insert(n.key());
    }
    std::string Text() const {
        std::ostringstream s;
        s << sessions << " sessions: " << victories << " victories, " << deaths << " deaths, " << stuck
          << " stuck, " << faultLines << " error/warning lines\nrooms:";
        for (const auto& [k, n] : rooms) s << " " << k << " " << n;
        s << "\ndistinct:";
        for (const auto& [k, names] : distinct) s << " " << k << " " << names.size();
        s << "\nboss rooms:";
        for (const auto& [row, n] : bossRows) s << " " << row << " (" << n << ")";
        s << "\nmachine plays:";
        for (const auto& [k, n] : machinePlays) s << " " << k << " " << n;
        for (const auto& w : stuckWhere) s << "\n  stuck: " << w;
        for (const auto& [f, n] : faultKinds) s << "\n  " << n << "x " << f;
        return s.str();
    }
};

}  // namespace autoplay
