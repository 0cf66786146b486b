/*
 * Checks a built package for names that lead nowhere: bundle and asset pairs asked for by table
 * rows, by components in templates and levels, and by a list of references from code. The pairs
 * are first gathered into one list and compared with the package at the end. Two problems are
 * found apart from that list: an animator controller that no reachable bundle holds, and a
 * behaviour tree that starts a skill its creature lacks. The tree check runs after the walk over
 * the templates, because it works on the creatures collected there. Findings are appended as text
 * to the caller's errors.
 */
#include "tools/bundler/AssetCheck.h"

#include <functional>
#include <set>

#include "tools/bundler/RoomGen.h"

namespace bundler {

using nlohmann::json;

namespace {

// Bounds the three recursions over JSON: objects, tree nodes and table rows. Depth starts at 0, so
// levels 0 to 64 are visited and anything deeper is skipped without an error.
constexpr int kMaxDepth = 64;

const char* kBehaviorBundle = "behavior";
const char* kSoundBundle = "sound";
const char* kFxBundle = "fx";

// A missing key, a value that is not a string and a j that is not an object all give an empty
// string. Ask drops empty names, so optional fields can be passed to it unchecked.
std::string Str(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Effect and sound lists hold JSON texts ({"fxName", "soundName", ...}) or plain names.
std::string NamedIn(const json& entry, const char* key) {
    // With the key "fxName", both the text {"fxName":"hit"} and the plain text hit give hit.
    // Parsing runs with exceptions off, so broken JSON yields a value that is not an object and
    // ends as an empty name.
    if (!entry.is_string()) return {};
    const std::string text = entry.get<std::string>();
    if (text.empty() || text[0] != '{') return text;
    json parsed = json::parse(text, nullptr, false);
    return parsed.is_object() ? Str(parsed, key) : std::string();
}

// Collects what a whole template or level names, across all its objects. The sets merge names that
// several components repeat.
struct Creature {
    std::string where;  // bundle/asset
    std::set<std::string> skills;
    std::set<std::string> trees;
};

// Holds references to the package, the list and the errors, so these must outlive it. It is built
// by listing its members in order, so reordering the fields means changing CheckPackageAssets too.
struct Walker {
    const Package& package;
    std::vector<AssetRef>& refs;
    std::vector<std::string>& errors;
    std::vector<Creature> creatures;

    // Only records the request; whether the asset exists is decided at the end of
    // CheckPackageAssets. A pair with either half empty counts as nothing asked for.
    void Ask(const std::string& bundle, const std::string& asset, const std::string& from) {
        if (!bundle.empty() && !asset.empty()) refs.push_back({bundle, asset, from});
    }

    // The bundle and everything it depends on, as the loader brings them in.
    bool Reachable(const std::string& bundle, const std::string& asset) const {
        // Walks the dependencies with a stack instead of recursion. The seen set lets the walk end
        // even when two bundles depend on each other, and a dependency absent from the package is
        // passed over.
        std::set<std::string> seen;
        std::vector<std::string> todo{bundle};
        while (!todo.empty()) {
            const std::string n = todo.back();
            todo.pop_back();
            if (!seen.insert(n).second) continue;
            auto b = package.find(n);
            if (b == package.end()) continue;
            if (b->second.assets.count(asset)) return true;
            for (const auto& d : b->second.dependencies) todo.push_back(d);
        }
        return false;
    }

    void Component(const json& c, const std::string& bundle, const std::string& from, Creature& creature) {
        const std::string type = Str(c, "type");
        if (type == "Animator") {
            const std::string ctrl = Str(c, "controller");
            // A controller is given by asset name alone, with no bundle, so it cannot go through
            // Ask. It is searched for from the template's own bundle and reported at once.
            if (!ctrl.empty() && !Reachable(bundle, ctrl))
                errors.push_back("missing controller " + ctrl + " for the animator in " + from +
                                 " (not in bundle " + bundle + " or a bundle it depends on)");
        }
        if (type == "BehaviorTree" || type == "ShuangZiAvatar") {
            // The tree is both asked for as an asset and remembered on the creature, for the later
            // comparison with its skills.
            const std::string tree = Str(c, "externalBehavior");
            Ask(kBehaviorBundle, tree, from);
            if (!tree.empty()) creature.trees.insert(tree);
        }
        if (auto ext = c.find("externalBehaviors"); ext != c.end() && ext->is_array())
            for (const auto& n : *ext)
                if (n.is_string()) {
                    Ask(kBehaviorBundle, n.get<std::string>(), from);
                    creature.trees.insert(n.get<std::string>());
                }
        if (type == "EventSound") {
            // A component without the list falls back to an empty array, so the loop does nothing.
            for (const auto& e : c.value("soundInfoList", json::array())) Ask(kSoundBundle, NamedIn(e, "soundName"), from);
            for (const auto& e : c.value("hurtSoundList", json::array())) Ask(kSoundBundle, NamedIn(e, "soundName"), from);
        }
        if (type == "EventFX") {
            for (const auto& e : c.value("fxInfoList", json::array())) Ask(kFxBundle, NamedIn(e, "fxName"), from);
            for (const auto& e : c.value("hurtFxList", json::array())) Ask(kFxBundle, NamedIn(e, "fxName"), from);
        }
        if (type == "Config")
            for (const auto& e : c.value("hurtFXSound", json::array())) {
                Ask(kFxBundle, NamedIn(e, "fxName"), from);
                Ask(kSoundBundle, NamedIn(e, "soundName"), from);
            }
        if (type == "WeaponInfo") Ask(kSoundBundle, Str(c, "HurtSoundName"), from);
        if (type == "BombAvatar") {
            Ask(kSoundBundle, Str(c, "m_BoomAudio"), from);
            Ask(kFxBundle, Str(c, "explosionFx"), from);
        }
        // A creature loads its skills one by one from the bundle named after its model: the name of the
        // object the reference points to, its path's last part.
        std::string model = Str(c, "modelTemplate");
        // A reference such as units/wolf becomes wolf, and one without a slash stays whole.
        // Without a model no skills are recorded, and the template then takes no part in the tree
        // check.
        if (const size_t slash = model.rfind('/'); slash != std::string::npos) model = model.substr(slash + 1);
        if (!model.empty())
            for (const auto& s : c.value("skillList", json::array())) {
                if (!s.is_string()) continue;
                const std::string entry = s.get<std::string>();
                // Only the part before the colon is the skill's name: bite:3 gives bite. Without a
                // colon, find returns npos and substr keeps the whole entry.
                const std::string skill = entry.substr(0, entry.find(':'));
                Ask("skill/" + model, skill, from);
                creature.skills.insert(skill);
            }
    }

    // The same creature is handed down to children and nested objects, so a skill list on one
    // object and a tree on another still meet. The depth grows on both paths.
    void Object(const json& o, const std::string& bundle, const std::string& from, Creature& creature, int depth) {
        if (depth > kMaxDepth || !o.is_object()) return;
        for (const auto& c : o.value("components", json::array()))
            if (c.is_object()) Component(c, bundle, from, creature);
        for (const auto& k : o.value("children", json::array())) Object(k, bundle, from, creature, depth + 1);
        // Objects nested in a component's field (a weapon's model, a window's cell) are objects too.
        for (const auto& c : o.value("components", json::array()))
            if (c.is_object())
                for (const auto& [key, value] : c.items())
                    if (value.is_object() && value.contains("components")) Object(value, bundle, from, creature, depth + 1);
    }

    void Template(const std::string& bundle, const std::string& asset, const json& root) {
        Creature creature;
        creature.where = bundle + "/" + asset;
        // A file may hold several objects under "roots" or be a single object itself. All roots
        // feed one creature, so a level's skills and trees are pooled.
        if (root.contains("roots")) {
            for (const auto& r : root.value("roots", json::array())) Object(r, bundle, creature.where, creature, 0);
        } else {
            Object(root, bundle, creature.where, creature, 0);
        }
        // With no skills or no trees there is nothing to compare, so such a template is dropped
        // here. Its asset requests are already recorded.
        if (!creature.skills.empty() && !creature.trees.empty()) creatures.push_back(std::move(creature));
    }

    // Skill names a tree starts, in any task.
    static void TreeSkills(const json& node, std::set<std::string>& out, int depth = 0) {
        if (depth > kMaxDepth) return;
        if (node.is_object()) {
            const std::string s = Str(node, "skillName");
            if (!s.empty()) out.insert(s);
            for (const auto& [k, v] : node.items()) TreeSkills(v, out, depth + 1);
        } else if (node.is_array()) {
            for (const auto& v : node) TreeSkills(v, out, depth + 1);
        }
    }

    // If a tree starts bite and howl and the creature lists only bite, one error is added for
    // howl. Whether the skill's asset exists is a separate matter, settled through Ask.
    void CreaturesAgainstTrees() {
        auto behavior = package.find(kBehaviorBundle);
        if (behavior == package.end()) return;
        for (const Creature& c : creatures)
            for (const auto& tree : c.trees) {
                auto t = behavior->second.assets.find(tree);
                if (t == behavior->second.assets.end()) continue;  // reported as a missing tree
                std::set<std::string> asked;
                // Text that does not parse gives a value that is neither object nor array, so no
                // skills are found in it and no error is added here.
                TreeSkills(json::parse(t->second.text, nullptr, false), asked);
                for (const auto& s : asked)
                    if (!c.skills.count(s))
                        errors.push_back("tree " + tree + " uses skill " + s + ", which " + c.where +
                                         " does not have");
            }
    }
};

void TableRefs(const std::string& table, const json& row, Walker& w) {
    std::string id;
    // The loop does not stop at the first match, so ID wins over id when a row has both. Since
    // dump writes JSON, a text id shows up in quotes.
    for (const char* key : {"id", "ID"})
        if (row.contains(key) && (row[key].is_number() || row[key].is_string())) id = row[key].dump();
    const std::string from = table + " row " + id;
    // The lambda calls itself, so it needs a std::function it can capture by reference. It finds
    // bundle and asset pairs at any level of the row, and goes on into an object that is itself a
    // pair.
    std::function<void(const json&, int)> pairs = [&](const json& j, int depth) {
        if (depth > kMaxDepth) return;
        if (j.is_object()) {
            if (j.contains("bundle") && j.contains("asset")) w.Ask(Str(j, "bundle"), Str(j, "asset"), from);
            for (const auto& [k, v] : j.items()) pairs(v, depth + 1);
        } else if (j.is_array()) {
            for (const auto& v : j) pairs(v, depth + 1);
        }
    };
    pairs(row, 0);
    if (table == "SKILL") w.Ask(Str(row, "bundle_name"), Str(row, "asset_name"), from);
    if (table == "MONSTER") {
        const std::string m = Str(row, "model_name");
        // The names are built from the model: wolf asks for wolf_prf in char/wolf. The check for
        // an empty model is needed because the added prefix and suffix would keep Ask from
        // dropping the pair.
        if (!m.empty()) w.Ask("char/" + m, m + "_prf", from);
    }
    if (table == "ITEM" && Str(row, "item_type") == "ITEM_TYPE_WEAPON" && row.contains("icon_config"))
        w.Ask(Str(row, "profession"), Str(row["icon_config"], "asset") + "_prf", from);
    if (table == "SCENE") {
        const std::string bundle = Str(row, "bundle_name"), level = Str(row, "file_name");
        w.Ask(bundle, level, from);
        // The level's companion, named by CompanionName, must be in the same bundle as the level.
        if (!level.empty()) w.Ask(bundle, CompanionName(level), from);
    }
}

}  // namespace

// Errors are added to whatever the caller's list already holds, so an unchanged list means that
// nothing was found.
void CheckPackageAssets(const Package& package, const std::map<std::string, json>& tables, const json& codeList,
                        std::vector<std::string>& errors) {
    std::vector<AssetRef> refs;
    Walker w{package, refs, errors, {}};
    for (const auto& [table, j] : tables)
        for (const auto& row : j.value("rows", json::array()))
            if (row.is_object()) TableRefs(table, row, w);
    for (const auto& [bundle, b] : package)
        for (const auto& [asset, a] : b.assets) {
            // Other asset types are not searched for references, though they can still be the
            // target of one.
            if (a.type != engine::AssetType::Template && a.type != engine::AssetType::Level) continue;
            json root = json::parse(a.text, nullptr, false);
            if (root.is_object()) w.Template(bundle, asset, root);
        }
    w.CreaturesAgainstTrees();
    if (codeList.is_object())
        for (const auto& e : codeList.value("assets", json::array()))
            if (e.is_object()) w.Ask(Str(e, "bundle"), Str(e, "asset"), "code " + Str(e, "from"));
    // The asker is part of the message, so an asset missing for two rows is reported twice, while
    // one row that asks for it twice gets a single error. The filter covers only this loop, not
    // the controller and tree errors added earlier.
    std::set<std::string> said;
    for (const AssetRef& r : refs) {
        auto b = package.find(r.bundle);
        std::string problem;
        if (b == package.end())
            problem = "missing bundle " + r.bundle + " (for " + r.asset + "), asked for by " + r.from;
        else if (!b->second.assets.count(r.asset))
            problem = "missing asset " + r.asset + " in bundle " + r.bundle + ", asked for by " + r.from;
        if (!problem.empty() && said.insert(problem).second) errors.push_back(problem);
    }
}

}  // namespace bundler
