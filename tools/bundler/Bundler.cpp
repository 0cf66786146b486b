/*
 * Builds asset bundles in memory from the content folder's bundles.json, checks them as a set, and
 * then writes them out with a version list. BuildUnchecked drives a Builder, whose methods fill
 * one BundleWriter per bundle and record problems in a shared Result. A bundle with a failed part
 * is dropped but the loop goes on, so one run can report several errors. An error recorded by then
 * stops the build before the bundle files are written; loose icon files go out earlier. Build
 * turns JSON exceptions into an ordinary error. The signing key must already be in the options,
 * and LoadSigningKey can supply it.
 */
#include "tools/bundler/Bundler.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/assets/Bundle.h"
#include "engine/assets/BundleName.h"
#include "engine/assets/Hash.h"
#include "engine/nav/NavBake.h"
#include "engine/script/Signature.h"
#include "framework/assets/BundleInfoMgr.h"
#include "tables/TableCodec.h"
#include "tools/bundler/AssetCheck.h"
#include "tools/bundler/IconGen.h"
#include "tools/bundler/RoomGen.h"
#include "tools/bundler/SoundGen.h"
#include "tools/bundler/TreeCheck.h"

namespace bundler {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as stored, which the comparison of old and new files depends on.
// False means the file could not be opened, and out then keeps its old content; an empty file is a
// success with an empty string.
bool ReadFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Writes to a temporary neighbour and renames it over the target, so a write that fails partway
// leaves the old file in place. When this returns false, changed is already true, so callers must
// look at the return value first.
bool WriteIfChanged(const fs::path& p, const std::string& bytes, bool& changed) {
    std::string old;
    // A missing file, an unreadable one and one with other bytes all count as changed.
    changed = !(fs::exists(p) && ReadFile(p, old) && old == bytes);
    if (!changed) return true;
    // The error code is not looked at here: if the folder could not be made, opening the temporary
    // file below fails and that is reported.
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    // "~" is outside the bundle name alphabet, so no bundle can be another's temporary file.
    fs::path tmp = p;
    tmp += "~tmp";
    {
        // The inner block ends the stream's life, so the file is closed before it is renamed.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    fs::rename(tmp, p, ec);
    return !ec;
}

// State shared by the steps of one build. It holds references, so the options and the result must
// outlive it. The bool methods report through result.errors and return false, so the caller only
// has to mark the bundle as failed.
struct Builder {
    const Options& opt;
    Result& result;
    std::vector<TreeFile> trees;  // checked together once all are read

    void Add(engine::BundleWriter& w, const std::string& rel, const std::string& name, engine::AssetType type,
             std::string bytes) {
        // The tree's text is copied here because the next line moves the bytes away; swapping the
        // two would record an empty tree.
        if (type == engine::AssetType::BehaviourTree) trees.push_back({rel, bytes});
        w.AddAsset(name, type, std::move(bytes));
    }

    void Error(std::string e) { result.errors.push_back(std::move(e)); }

    // Content files are named relative to the content folder and may not leave it.
    bool ContentFile(const std::string& rel, std::string& bytes) {
        // The check has to come before the join: when the right-hand side is an absolute path,
        // operator/ on paths drops contentDir altogether.
        if (!engine::IsSafeBundleName(rel)) {
            Error("content path \"" + rel + "\" is not a plain relative path");
            return false;
        }
        if (!ReadFile(opt.contentDir / rel, bytes)) {
            Error("cannot read " + (opt.contentDir / rel).string());
            return false;
        }
        return true;
    }

    // Packs a level and, when one can be baked, its navigation mesh as a second asset whose name
    // is derived from the level's. The level is named by its JSON "name", or else by the file:
    // "levels/cave.json" without a name becomes "cave".
    bool AddLevel(engine::BundleWriter& w, const std::string& rel) {
        std::string text;
        if (!ContentFile(rel, text)) return false;
        // With exceptions switched off, bad JSON gives a discarded value; it is not an object, so
        // the test below catches syntax errors and wrong structure alike.
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (!j.is_object() || !j.contains("roots") || !j["roots"].is_array()) {
            Error(rel + ": a level scene is {\"name\", \"roots\": [...]}");
            return false;
        }
        std::string name = j.value("name", fs::path(rel).stem().string());
        // The text is passed as a copy, since the bake below still reads it.
        w.AddAsset(name, engine::AssetType::Level, text);
        std::vector<uint8_t> nav;
        std::string err;
        if (engine::BakeLevelNavMesh(text, nav, &err)) {
            w.AddAsset(engine::NavMeshAssetName(name), engine::AssetType::NavMesh,
                       std::string(nav.begin(), nav.end()));
        } else {
            // A level without a mesh is allowed, so this is a note and the bundle still succeeds.
            result.notes.push_back("level " + name + " has no navigation mesh: " + err);
        }
        return true;
    }

    // The room scenes of a scene bundle: every level its SCENE rows and the level list name, each with
    // its companion, generated from the room description.
    bool AddRooms(engine::BundleWriter& w, const std::string& bundle, const std::string& rel) {
        std::string text;
        if (!ContentFile(rel, text)) return false;
        nlohmann::json layout = nlohmann::json::parse(text, nullptr, false);
        if (!layout.is_object()) {
            Error(rel + ": not a room description");
            return false;
        }
        std::vector<std::string> names;
        std::string tableText, listText;
        // Both paths have defaults, so a room description need not name them. The || stops at the
        // first file that fails, and ContentFile has then recorded the reason.
        if (!ContentFile(layout.value("sceneTable", "tables/SCENE.json"), tableText) ||
            !ContentFile(layout.value("levelList", "config/LevelData.json"), listText))
            return false;
        nlohmann::json table = nlohmann::json::parse(tableText, nullptr, false);
        nlohmann::json list = nlohmann::json::parse(listText, nullptr, false);
        // If the table or the list did not parse to an object, value() throws here, and Build
        // turns that into an error.
        for (const auto& row : table.value("rows", nlohmann::json::array()))
            if (row.is_object() && row.value("bundle_name", "") == bundle && row.value("file_name", "") != "")
                names.push_back(row.value("file_name", ""));
        for (const auto& entry : list.value("dataList", nlohmann::json::array()))
            if (entry.is_object() && entry.value("bundleName", "") == bundle)
                for (const auto& n : entry.value("levelNameList", nlohmann::json::array()))
                    if (n.is_string()) names.push_back(n);
        if (names.empty()) {
            Error(bundle + ": no SCENE row or level list entry names a level of this bundle");
            return false;
        }
        // A bundle without a theme of its own gets an empty object, so having no theme is not an
        // error at this point.
        const nlohmann::json themes = layout.value("themes", nlohmann::json::object());
        std::vector<GeneratedLevel> levels;
        if (!GenerateRoomScenes(layout, themes.value(bundle, nlohmann::json::object()), names, levels, result.errors))
            return false;
        for (auto& [name, json] : levels) {
            std::vector<uint8_t> nav;
            std::string err;
            // The bake must run first, because the next line moves the JSON into the writer.
            const bool baked = engine::BakeLevelNavMesh(json, nav, &err);
            w.AddAsset(name, engine::AssetType::Level, std::move(json));
            if (baked)
                w.AddAsset(engine::NavMeshAssetName(name), engine::AssetType::NavMesh, std::string(nav.begin(), nav.end()));
        }
        return true;
    }

    // Packs the tables the program has row types for, reading each from <row>.json; other files in
    // the folder are ignored. A missing table only leaves a note, while one that cannot be read or
    // encoded stops the work and fails the bundle.
    bool AddTables(engine::BundleWriter& w, const std::string& relDir) {
        for (const auto& row : Table::AllRowNames()) {
            std::string rel = relDir + "/" + row + ".json";
            if (!fs::exists(opt.contentDir / rel)) {
                result.notes.push_back("no table file " + rel);
                continue;
            }
            std::string json, err;
            if (!ContentFile(rel, json)) return false;
            auto bytes = Table::EncodeTableJson(row, json, &err);
            if (!bytes) {
                Error(rel + ": " + err);
                return false;
            }
            w.AddAsset(Table::TableAssetName(row), engine::AssetType::Text, std::move(*bytes));
        }
        return true;
    }

    // Takes the regular files directly inside the folder, without descending into subfolders, and
    // stops at the first that fails. Levels go through AddLevel and so may be named by their JSON;
    // other assets take the file name without its extension.
    bool AddDir(engine::BundleWriter& w, const std::string& relDir, engine::AssetType type) {
        if (!engine::IsSafeBundleName(relDir) || !fs::is_directory(opt.contentDir / relDir)) {
            Error("no content folder \"" + relDir + "\"");
            return false;
        }
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(opt.contentDir / relDir)) {
            if (e.is_regular_file()) files.push_back(e.path());
        }
        // Directory iteration has no fixed order. Sorting hands the assets to the writer in the
        // same order on each run, so unchanged content is not reordered and rewritten.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::string rel = relDir + "/" + f.filename().string();
            if (type == engine::AssetType::Level) {
                if (!AddLevel(w, rel)) return false;
                continue;
            }
            std::string bytes;
            if (!ContentFile(rel, bytes)) return false;
            Add(w, rel, f.stem().string(), type, std::move(bytes));
        }
        return true;
    }
};

// Dependencies must name listed bundles and never come back to where they started.
void CheckDependencies(const std::vector<framework::BundleInfo>& infos, Result& result) {
    // The pointers refer into infos, which must not change while the map is used. infos holds only
    // bundles that were built, so a dependency on one that failed earlier is reported as unknown
    // too.
    std::map<std::string, const framework::BundleInfo*> byName;
    for (const auto& i : infos) byName[i.name] = &i;
    for (const auto& i : infos) {
        for (const auto& d : i.dependencies) {
            if (!byName.count(d))
                result.errors.push_back("bundle " + i.name + " depends on unknown bundle " + d);
        }
    }
    std::map<std::string, int> state;  // 1 visiting, 2 done
    // Depth-first walk; path holds the names from the starting bundle down to the current one. It
    // is a std::function so that the lambda can call itself.
    std::function<void(const std::string&, std::vector<std::string>&)> visit =
        [&](const std::string& n, std::vector<std::string>& path) {
            if (state[n] == 2 || !byName.count(n)) return;
            // A bundle still being visited is on the current path, so reaching it again closes a
            // cycle. With x needing a, a needing b and b needing a, the path is x, a, b and the
            // message reads "x -> a -> b -> a", lead-in included.
            if (state[n] == 1) {
                std::string cycle;
                for (const auto& p : path) cycle += p + " -> ";
                result.errors.push_back("dependency cycle: " + cycle + n);
                return;
            }
            state[n] = 1;
            path.push_back(n);
            for (const auto& d : byName[n]->dependencies) visit(d, path);
            path.pop_back();
            // Marking it done lets a dependency shared by two bundles be met again without being
            // walked twice or mistaken for a cycle.
            state[n] = 2;
        };
    for (const auto& i : infos) {
        std::vector<std::string> path;
        visit(i.name, path);
    }
}

// Every asset a loader can be asked for must be in the package: a build that lacks one is refused, so a
// missing model, sound or tree is found here and not as a silent gap in play.
void CheckAssetsAskedFor(const Options& opt, const nlohmann::json& spec, const std::vector<framework::BundleInfo>& infos,
                         const std::map<std::string, std::string>& bytesByName, const std::vector<std::string>& tableDirs,
                         const std::vector<std::pair<std::string, std::string>>& unsignedSignatures, Result& result) {
    // The package is rebuilt by opening the finished bytes, not from what the Builder was told, so
    // the check sees the names and types that were really packed.
    Package package;
    for (const auto& info : infos) {
        auto it = bytesByName.find(info.name);
        if (it == bytesByName.end()) continue;
        std::string err;
        auto archive = engine::BundleArchive::Open(it->second, &err);
        if (!archive) {
            result.errors.push_back("bundle " + info.name + " cannot be read back: " + err);
            continue;
        }
        PackedBundle& packed = package[info.name];
        packed.dependencies = archive->manifest().dependencies;
        for (const auto& entry : archive->manifest().assets) {
            PackedAsset& a = packed.assets[entry.name];
            a.type = entry.type;
            // Only these types name other assets, so only their text is unpacked; for the rest the
            // name and type are enough.
            if (entry.type == engine::AssetType::Template || entry.type == engine::AssetType::Level ||
                entry.type == engine::AssetType::BehaviourTree)
                a.text = archive->ReadEntry(entry.path, &err).value_or(std::string());
        }
    }
    // Without a signing key the ".sig" assets were not packed, so they are entered here by name
    // alone. The count test keeps operator[] from creating a bundle that is not in the package.
    for (const auto& [bundle, asset] : unsignedSignatures)
        if (package.count(bundle)) package[bundle].assets[asset].type = engine::AssetType::Text;
    std::map<std::string, nlohmann::json> tables;
    // The tables are read again from their source JSON, because the bundles hold them in encoded
    // form. Files that cannot be opened are skipped, and if two folders hold the same table, the
    // later one replaces the earlier.
    for (const auto& dir : tableDirs)
        for (const auto& row : Table::AllRowNames()) {
            std::string text;
            if (ReadFile(opt.contentDir / dir / (row + ".json"), text))
                tables[row] = nlohmann::json::parse(text, nullptr, false);
        }
    // Stays null when the spec has no "codeAssets" entry, so the list is optional; once named, it
    // must be readable and an object.
    nlohmann::json codeList;
    if (const std::string list = spec.value("codeAssets", ""); !list.empty()) {
        std::string text;
        if (!engine::IsSafeBundleName(list) || !ReadFile(opt.contentDir / list, text)) {
            result.errors.push_back("cannot read the list of assets the code loads: " + list);
            return;
        }
        codeList = nlohmann::json::parse(text, nullptr, false);
        if (!codeList.is_object()) {
            result.errors.push_back(list + ": expected {\"assets\": [{\"bundle\", \"asset\", \"from\"}]}");
            return;
        }
    }
    CheckPackageAssets(package, tables, codeList, result.errors);
}

}  // namespace

namespace {
// Does the whole build but lets JSON exceptions escape, for instance when a value has the wrong
// type, so it is to be called through Build. Each early return leaves result.ok false.
Result BuildUnchecked(const Options& opt) {
    Result result;
    Builder b{opt, result, {}};
    std::string text;
    if (!ReadFile(opt.contentDir / "bundles.json", text)) {
        b.Error("cannot read " + (opt.contentDir / "bundles.json").string());
        return result;
    }
    nlohmann::json spec = nlohmann::json::parse(text, nullptr, false);
    if (!spec.is_object() || !spec.contains("bundles") || !spec["bundles"].is_array()) {
        b.Error("bundles.json: expected {\"version\", \"packageLev\", \"bundles\": [...]}");
        return result;
    }
    framework::BundleInfoMgr list;
    list.m_Version = spec.value("version", "1.0.0");
    // The application a signed script is written for; the resource version by default.
    const std::string appVersion = spec.value("appVersion", list.m_Version);
    list.m_CurPackageLev = spec.value("packageLev", 0);
    std::vector<framework::BundleInfo> infos;
    std::map<std::string, std::string> bytesByName;
    // Holds every accepted name, including those of bundles that fail later, so the duplicate and
    // folder checks do not depend on whether a bundle could be built.
    std::set<std::string> names;
    std::vector<std::string> tableDirs;
    // Signatures a keyed build would add: the check counts them as there.
    std::vector<std::pair<std::string, std::string>> unsignedSignatures;

    for (const auto& bj : spec["bundles"]) {
        std::string name = bj.value("name", "");
        std::string problem = engine::BundleNameProblem(name);
        if (!problem.empty()) {
            b.Error("bundle name \"" + name + "\": " + problem);
            continue;
        }
        if (framework::IsReservedBundleName(name)) {
            b.Error("bundle name \"" + name + "\" is taken by the version list the bundler writes");
            continue;
        }
        if (!names.insert(name).second) {
            b.Error("bundle " + name + " listed twice");
            continue;
        }
        engine::BundleWriter w(name);
        framework::BundleInfo info;
        info.name = name;
        info.packageLev = bj.value("packageLev", 0);
        info.netState = bj.value("netState", 0);
        for (const auto& d : bj.value("dependencies", std::vector<std::string>{})) {
            w.AddDependency(d);
            info.dependencies.push_back(d);
        }
        // Falls to false on the first problem while the remaining parts are still tried, so their
        // errors are reported in the same run.
        bool ok = true;
        for (const auto& a : bj.value("assets", nlohmann::json::array())) {
            auto type = engine::ParseAssetType(a.value("type", ""));
            std::string file = a.value("file", "");
            if (!type) {
                b.Error(name + ": unknown asset type \"" + a.value("type", "") + "\"");
                ok = false;
                continue;
            }
            if (*type == engine::AssetType::Level) {
                // The call stands before && ok on purpose: the other way round, an earlier failure
                // would skip it and hide its errors.
                ok = b.AddLevel(w, file) && ok;
                continue;
            }
            std::string bytes;
            if (!b.ContentFile(file, bytes)) {
                ok = false;
                continue;
            }
            // A sound given as a JSON description is synthesised here: the sample game has no recordings.
            if (*type == engine::AssetType::Sound && fs::path(file).extension() == ".json") {
                std::string err;
                // The synthesised sound replaces its JSON description in bytes, and an empty
                // result is the sign of failure.
                bytes = SynthesizeSound(nlohmann::json::parse(bytes, nullptr, false), &err);
                if (bytes.empty()) {
                    b.Error(name + ": sound " + file + ": " + err);
                    ok = false;
                    continue;
                }
            }
            // Only the last extension is dropped when no name is given: "main.lua.txt" becomes
            // "main.lua".
            const std::string assetName = a.value("name", fs::path(file).stem().string());
            if (a.value("sign", false)) {
                if (opt.signingKeyPem.empty()) {
                    result.notes.push_back(name + "/" + assetName + " is not signed: no signing key");
                    unsignedSignatures.push_back({name, assetName + ".sig"});
                } else {
                    std::string signature, err;
                    engine::script::ScriptStamp stamp;
                    stamp.app = appVersion;
                    const auto patch = a.find("patch");
                    // Presence and type are tested before get is called. A value of 1.0 is
                    // refused, as it parses as a floating-point number, and so are negative
                    // numbers and those above kMaxPatchNumber.
                    if (patch == a.end() || !patch->is_number_integer() || patch->get<std::int64_t>() < 0 ||
                        patch->get<std::int64_t>() > engine::script::kMaxPatchNumber) {
                        b.Error(name + ": signed asset " + assetName +
                                " needs its \"patch\" number (a whole number of 0 or more, raised with each "
                                "release)");
                        ok = false;
                        continue;
                    }
                    stamp.patch = patch->get<std::int64_t>();
                    // The signature covers the very bytes that are packed, together with the
                    // stamp, so this must happen before Add moves them away.
                    if (!engine::script::SignScript(opt.signingKeyPem, stamp, bytes, signature, &err)) {
                        b.Error(name + ": cannot sign " + assetName + ": " + err);
                        ok = false;
                        continue;
                    }
                    w.AddAsset(assetName + ".sig", engine::AssetType::Text, std::move(signature));
                }
            }
            b.Add(w, file, assetName, *type, std::move(bytes));
        }
        for (const auto& d : bj.value("dirs", nlohmann::json::array())) {
            auto type = engine::ParseAssetType(d.value("type", ""));
            if (!type) {
                b.Error(name + ": unknown asset type in dirs");
                ok = false;
                continue;
            }
            ok = b.AddDir(w, d.value("dir", ""), *type) && ok;
        }
        if (bj.contains("tables")) {
            // The folder is remembered so that CheckAssetsAskedFor later reads the same tables
            // that are packed here.
            tableDirs.push_back(bj.value("tables", "tables"));
            ok = b.AddTables(w, tableDirs.back()) && ok;
        }
        if (bj.contains("rooms")) ok = b.AddRooms(w, name, bj.value("rooms", "")) && ok;
        // Icon sets drawn into the bundle as texture assets named after the icons.
        for (const auto& f : bj.value("iconSets", std::vector<std::string>{})) {
            std::vector<std::pair<std::string, std::string>> icons;
            if (!engine::IsSafeBundleName(f) || !DrawIconSet(opt.contentDir / f, icons, result.errors)) {
                b.Error(name + ": icon set \"" + f + "\" not drawn");
                ok = false;
                continue;
            }
            for (auto& [iconName, png] : icons) w.AddAsset(iconName, engine::AssetType::Texture, std::move(png));
        }
        // The reasons are already recorded, so an incomplete bundle is dropped without a further
        // message and never reaches infos.
        if (!ok) continue;
        std::string err;
        auto bytes = w.Finish(&err);
        if (!bytes) {
            b.Error(name + ": " + err);
            continue;
        }
        // Size and hash are taken from the final bytes, the same ones written to disk later, so
        // the version list agrees with the files.
        info.size = static_cast<int64_t>(bytes->size());
        info.hash = engine::BundleHash(*bytes);
        // infos and bytesByName are filled together; the write loop relies on finding the bytes of
        // each listed bundle.
        infos.push_back(info);
        bytesByName[name] = std::move(*bytes);
    }
    // A bundle file cannot also be the folder of another bundle.
    for (const auto& n : names) {
        // In the sorted set, lower_bound gives the first name not below "ui/" for a bundle "ui".
        // If "ui/icons" exists, it is found there and the prefix test reports it; "ui2" also sorts
        // after "ui/" but lacks the prefix, so it is no clash.
        if (names.lower_bound(n + "/") != names.end() && names.lower_bound(n + "/")->rfind(n + "/", 0) == 0) {
            b.Error("bundle " + n + " is also the folder of bundle " + *names.lower_bound(n + "/"));
        }
    }
    // Icon sets drawn into the package as loose PNG files (the packaged resources read by path).
    for (const auto& f : spec.value("icons", std::vector<std::string>{})) {
        if (!engine::IsSafeBundleName(f)) {
            b.Error("icon list \"" + f + "\": not a content path");
            continue;
        }
        int written = 0;
        // The returned flag is not needed, since failures land in result.errors and stop the build
        // below.
        GenerateIcons(opt.contentDir / f, opt.outDir, opt.platform, result.errors, written);
    }
    CheckDependencies(infos, result);
    CheckTreeFiles(b.trees, result.errors);
    // Runs only when nothing has failed so far; otherwise a dropped bundle would bring a trail of
    // missing assets that merely follow from the first error.
    if (result.errors.empty()) CheckAssetsAskedFor(opt, spec, infos, bytesByName, tableDirs, unsignedSignatures, result);
    if (!result.errors.empty()) return result;

    fs::path root = opt.outDir / opt.platform;
    // Bundles go out before the version list, so if one cannot be written, the old list stays and
    // does not announce files that are not there.
    for (const auto& info : infos) {
        bool changed = false;
        if (!WriteIfChanged(root / info.name, bytesByName[info.name], changed)) {
            b.Error("cannot write " + (root / info.name).string());
            return result;
        }
        result.bundlesWritten += changed ? 1 : 0;
    }
    list.SetInfoList(infos);
    bool changed = false;
    if (!WriteIfChanged(root / framework::BundleInfoMgr::m_VersionFileName, list.ToJson(), changed)) {
        b.Error("cannot write " + (root / framework::BundleInfoMgr::m_VersionFileName).string());
        return result;
    }
    if (!opt.settingsFile.empty()) {
        std::string settingsText;
        nlohmann::json settings;
        // If the file cannot be read, settings stays null, and if it does not parse, it is
        // discarded; the object test below covers both.
        if (ReadFile(opt.settingsFile, settingsText)) settings = nlohmann::json::parse(settingsText, nullptr, false);
        if (!settings.is_object()) {
            b.Error("cannot read the boot settings " + opt.settingsFile.string());
            return result;
        }
        std::string publicKey, err;
        if (!opt.signingKeyPem.empty() && !engine::script::PublicKeyHex(opt.signingKeyPem, publicKey, &err)) {
            b.Error("signing key: " + err);
            return result;
        }
        // Replaces whatever value the source settings hold, so the packaged public key always
        // comes from this build's options.
        settings["hotfixPublicKey"] = publicKey;
        // The JSON library keeps object keys sorted, so reordering keys in the source does not
        // alter the output.
        if (!WriteIfChanged(opt.outDir / "settings.json", settings.dump(2) + "\n", changed)) {
            b.Error("cannot write " + (opt.outDir / "settings.json").string());
            return result;
        }
    }
    result.bundleCount = static_cast<int>(infos.size());
    result.ok = true;
    return result;
}

}  // namespace

// A set, non-empty TAMBLE_HOTFIX_KEY decides alone: if its file is unreadable or empty, the call
// fails and does not fall back to the development key, which would sign a release with the wrong
// key.
bool LoadSigningKey(const fs::path& devKeyPath, std::string& pem, std::string& error) {
    if (const char* release = std::getenv("TAMBLE_HOTFIX_KEY"); release && *release) {
        if (!ReadFile(release, pem) || pem.empty()) {
            error = std::string("cannot read the signing key named by TAMBLE_HOTFIX_KEY: ") + release;
            return false;
        }
        return true;
    }
    // An empty key file counts as none and is replaced by a new key.
    if (ReadFile(devKeyPath, pem) && !pem.empty()) return true;
    // A development key of this build folder only: never committed, made again for a fresh build.
    if (!engine::script::GenerateEd25519(pem, &error)) return false;
    std::error_code ec;
    fs::create_directories(devKeyPath.parent_path(), ec);
    // Going through a temporary file keeps a half-written key from appearing at the final path,
    // where the next run would accept it as non-empty.
    fs::path tmp = devKeyPath;
    tmp += "~tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << pem;
        if (!out) {
            error = "cannot write " + tmp.string();
            return false;
        }
    }
    // The rights are set before the rename, while the key still has its temporary name. The rename
    // then sets ec anew, so the test below speaks of the rename alone.
    fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, ec);
    fs::rename(tmp, devKeyPath, ec);
    if (ec) {
        error = "cannot write " + devKeyPath.string();
        return false;
    }
    return true;
}

// After an exception the errors and notes gathered so far are lost with the inner result; the
// caller gets a fresh one holding just this error, with ok false.
Result Build(const Options& opt) {
    try {
        return BuildUnchecked(opt);
    } catch (const nlohmann::json::exception& e) {
        // A value of the wrong type in bundles.json or a level file.
        Result r;
        r.errors.push_back(std::string("bad content JSON: ") + e.what());
        return r;
    }
}

}  // namespace bundler
