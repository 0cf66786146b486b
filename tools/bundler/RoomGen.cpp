#include "tools/bundler/RoomGen.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace bundler {

using nlohmann::json;

namespace {

json Vec3(float x, float y, float z) {
    return json::array({x, y, z});
}

json Colour(const json& c, float fallbackR, float fallbackG, float fallbackB) {
    if (c.is_array() && c.size() >= 3) return json::array({c[0], c[1], c[2], c.size() > 3 ? c[3] : json(1.0)});
    return json::array({fallbackR, fallbackG, fallbackB, 1.0});
}

json Transform(json pos, json scale = nullptr, json rot = nullptr) {
    json t{{"type", "Transform"}, {"localPosition", std::move(pos)}};
    if (!scale.is_null()) t["localScale"] = std::move(scale);
    if (!rot.is_null()) t["localRotation"] = std::move(rot);
    return t;
}

json Mesh(const char* mesh, const json& colour) {
    return json::array({json{{"type", "MeshFilter"}, {"mesh", mesh}},
                        json{{"type", "MeshRenderer"}, {"shader", "Diffuse"}, {"color", colour}}});
}

// A box shape with its own collider: size is the world size of the piece.
json Block(const std::string& name, json pos, json size, const json& colour, const char* layer, bool collide) {
    json o{{"name", name}, {"components", json::array({Transform(std::move(pos), size)})}};
    for (auto& c : Mesh("Cube", colour)) o["components"].push_back(c);
    if (collide) o["components"].push_back({{"type", "BoxCollider"}, {"center", Vec3(0, 0, 0)}, {"size", Vec3(1, 1, 1)}});
    if (layer) o["layer"] = layer;
    return o;
}

// A stable number of a level name, for the obstacle pattern (not a run draw: content only).
uint32_t NameHash(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// The chapter number of "l<chapter><kind>_<nn>" (0 when there is none).
int ChapterOf(const std::string& level) {
    int c = 0;
    for (size_t i = 1; i < level.size() && std::isdigit(static_cast<unsigned char>(level[i])); ++i) c = c * 10 + (level[i] - '0');
    return c;
}

// The kind letter of "l<chapter><kind>_<nn>".
char KindLetter(const std::string& level) {
    size_t i = 1;
    while (i < level.size() && std::isdigit(static_cast<unsigned char>(level[i]))) ++i;
    return i < level.size() ? level[i] : '?';
}

struct Room {
    float w, d, wallH, wallT;
};

// One door: a trigger in front of the wall, the closed frame ("Normal"), the rune frame ("Rune"),
// the open portal ("GateOpening"), the floor shadow and the breakable wall ("Block").
json Door(const char* name, float x, float z, bool alongX, const json& theme) {
    const float across = 2.4f;  // door width
    json frame = Colour(theme.value("door", json()), 0.45f, 0.3f, 0.18f);
    json rune = Colour(theme.value("rune", json()), 0.55f, 0.25f, 0.85f);
    json open = Colour(theme.value("open", json()), 0.35f, 0.95f, 1.0f);
    json slab = Colour(theme.value("slab", json()), 0.2f, 0.14f, 0.1f);
    json rock = Colour(theme.value("rock", json()), 0.5f, 0.5f, 0.52f);
    auto sz = [&](float a, float h, float t) { return alongX ? Vec3(a, h, t) : Vec3(t, h, a); };
    auto off = [&](float a, float y, float t) { return alongX ? Vec3(a, y, t) : Vec3(t, y, a); };
    // Towards the room's inside.
    const float in = alongX ? (z > 0 ? -1.f : 1.f) : (x > 0 ? -1.f : 1.f);
    auto frameParts = [&](const std::string& prefix, const json& c) {
        json parts = json::array();
        parts.push_back(Block(prefix + "PostA", off(-across / 2 - 0.2f, 1.2f, 0), sz(0.4f, 2.4f, 0.6f), c, nullptr, false));
        parts.push_back(Block(prefix + "PostB", off(across / 2 + 0.2f, 1.2f, 0), sz(0.4f, 2.4f, 0.6f), c, nullptr, false));
        parts.push_back(Block(prefix + "Lintel", off(0, 2.55f, 0), sz(across + 0.8f, 0.3f, 0.6f), c, nullptr, false));
        parts.push_back(Block(prefix + "Slab", off(0, 1.1f, 0.05f * in), sz(across, 2.2f, 0.2f), slab, nullptr, false));
        return parts;
    };
    json normal{{"name", "Normal"}, {"components", json::array({Transform(Vec3(0, 0, 0))})}, {"children", frameParts("", frame)}};
    json runeObj{{"name", "Rune"}, {"active", false}, {"components", json::array({Transform(Vec3(0, 0, 0))})}};
    json runeParts = frameParts("", rune);
    runeParts.push_back(Block("Glyph", off(0, 1.3f, 0.2f * in), sz(0.7f, 0.7f, 0.1f), open, nullptr, false));
    runeObj["children"] = runeParts;
    json opening = Block("GateOpening", off(0, 1.1f, 0.2f * in), sz(across - 0.2f, 2.1f, 0.1f), open, nullptr, false);
    opening["active"] = false;
    json shadow = Block("Shadow", off(0, 0.01f, 0.9f * in), sz(across + 0.6f, 0.02f, 1.2f),
                        json::array({0.08, 0.08, 0.1, 1.0}), nullptr, false);
    // The wall in front of a hidden room: only a bomb breaks it.
    json blockObj{{"name", "Block"},
                  {"active", false},
                  {"components", json::array({Transform(Vec3(0, 0, 0)),
                                              json{{"type", "BoxCollider"}, {"center", off(0, 1.0f, 0.3f * in)},
                                                   {"size", sz(across, 2.0f, 1.0f)}},
                                              json{{"type", "BreakableFragment"}, {"breakableType", 1},
                                                   {"fragment", "Props/shitou_sp1"}, {"fragment2", "Props/shitou_sp2"}}})}};
    blockObj["children"] = json::array(
        {Block("RockA", off(-0.6f, 0.6f, 0.3f * in), sz(1.2f, 1.2f, 0.9f), rock, nullptr, false),
         Block("RockB", off(0.6f, 0.5f, 0.4f * in), sz(1.1f, 1.0f, 0.9f), rock, nullptr, false),
         Block("RockC", off(0.0f, 1.5f, 0.3f * in), sz(1.4f, 0.9f, 0.8f), rock, nullptr, false)});
    json door{{"name", name},
              {"layer", "Gate"},
              {"components", json::array({Transform(Vec3(x, 0, z)),
                                          json{{"type", "BoxCollider"},
                                               {"isTrigger", true},
                                               {"center", off(0, 1.0f, 0.9f * in)},
                                               {"size", sz(across, 2.0f, 1.4f)}}})},
              {"children", json::array({normal, runeObj, opening, shadow, blockObj})}};
    return door;
}

json MainScene(const std::string& level, const json& layout, const json& theme) {
    const json& f = layout.value("floor", json::object());
    Room r{f.value("width", 16.f), f.value("depth", 10.f), f.value("wallHeight", 1.6f), f.value("wallThickness", 1.f)};
    json floorColour = Colour(theme.value("floor", json()), 0.35f, 0.35f, 0.4f);
    json wallColour = Colour(theme.value("wall", json()), 0.3f, 0.25f, 0.22f);
    json obstacleColour = Colour(theme.value("obstacle", json()), 0.42f, 0.36f, 0.3f);
    json children = json::array();
    // The floor: a plane of 10 x 10 scaled to the room, with a box below it to stand on.
    children.push_back({{"name", "Floor"},
                        {"layer", "Floor"},
                        {"components", json::array({Transform(Vec3(0, 0, 0), Vec3(r.w / 10.f, 1, r.d / 10.f)),
                                                    json{{"type", "MeshFilter"}, {"mesh", "Plane"}},
                                                    json{{"type", "MeshRenderer"}, {"shader", "Diffuse"}, {"color", floorColour}},
                                                    json{{"type", "BoxCollider"}, {"center", Vec3(0, -0.5f, 0)}, {"size", Vec3(10, 1, 10)}}})}});
    const float hx = r.w / 2, hz = r.d / 2, t = r.wallT;
    // Lower-case "wall" in the names: a wall-sensing monster knows walls by that part of the name.
    // A wall is an obstacle (rays and rushes stop at it), and an unseen box on the default layer
    // from the floor up stops what flies (flyers cross the obstacle layer) and what a blast throws
    // above the wall: beyond the walls there is no floor. A blast by a wall throws a hero some 18
    // units up, so the box reaches 26 wall heights (about 40 units); its foot stays on the floor, as
    // what rolls or is thrown low (pickups, the pet) meets no obstacle layer either.
    auto wall = [&](const char* name, json pos, json size) {
        json w = Block(name, std::move(pos), std::move(size), wallColour, "Obstacle", true);
        w["children"] = json::array({{{"name", std::string(name) + "Edge"},
                                      {"layer", "Default"},
                                      {"components", json::array({Transform(Vec3(0, 12.5f, 0), Vec3(1, 26, 1)),
                                                                  json{{"type", "BoxCollider"},
                                                                       {"center", Vec3(0, 0, 0)},
                                                                       {"size", Vec3(1, 1, 1)}}})}}});
        children.push_back(std::move(w));
    };
    wall("wallTop", Vec3(0, r.wallH / 2, hz + t / 2), Vec3(r.w + 2 * t, r.wallH, t));
    wall("wallDown", Vec3(0, r.wallH / 2, -hz - t / 2), Vec3(r.w + 2 * t, r.wallH, t));
    wall("wallLeft", Vec3(-hx - t / 2, r.wallH / 2, 0), Vec3(t, r.wallH, r.d));
    wall("wallRight", Vec3(hx + t / 2, r.wallH / 2, 0), Vec3(t, r.wallH, r.d));
    // Doors in the order the level lists them: north, east, south, west.
    children.push_back(Door("GateTop", 0, hz, true, theme));
    children.push_back(Door("GateRight", hx, 0, false, theme));
    children.push_back(Door("GateDown", 0, -hz, true, theme));
    children.push_back(Door("GateLeft", -hx, 0, false, theme));
    // Obstacles: a subset of the candidate spots, chosen by the level's name; none in start rooms, so
    // the hero's first steps are free.
    const char kind = KindLetter(level);
    const json& spots = layout.value("obstacles", json::array());
    const uint32_t pick = NameHash(level);
    int n = 0;
    for (size_t i = 0; kind != 's' && i < spots.size(); ++i) {
        if (!((pick >> (i % 32)) & 1u)) continue;
        const json& s = spots[i];
        if (!s.is_array() || s.size() != 4) continue;
        const float x = s[0], z = s[1], w = s[2], d = s[3];
        // A boss room keeps its middle free: the boss, the exit portal and the boss's chest stand there.
        if (kind == 'b' && std::abs(x) - w / 2 < 1.2f && z + d / 2 > -1.2f && z - d / 2 < 4.2f) continue;
        children.push_back(Block("Obstacle" + std::to_string(n++), Vec3(x, 0.75f, z), Vec3(w, 1.5f, d), obstacleColour, "Obstacle", true));
    }
    // Breakable props: a subset of the candidate spots, chosen by another part of the name's hash; and
    // in some normal rooms a coin marker.
    int b = 0;
    const json& propSpots = layout.value("props", json::array());
    for (size_t i = 0; kind == 'n' && i < propSpots.size(); ++i) {
        if (!((pick >> ((i + 11) % 32)) & 1u)) continue;
        const json& s = propSpots[i];
        if (!s.is_array() || s.size() != 2) continue;
        children.push_back({{"name", "Prop" + std::to_string(b++)},
                            {"components", json::array({Transform(Vec3(s[0], 0.5f, s[1])),
                                                        json{{"type", "SpriteRenderer"}, {"sprite", "Props/mutong"}},
                                                        json{{"type", "BreakableFragment"}, {"breakableType", 0},
                                                             {"fragment", "Props/mutong_sp1"},
                                                             {"fragment2", "Props/mutong_sp2"}}})}});
    }
    if (kind == 'n' && ((pick >> 24) & 1u))
        children.push_back({{"name", "Coin"}, {"components", json::array({Transform(Vec3(0, 0, -3.5f)), json{{"type", "Coin"}}})}});
    // Monster markers at the spawn points; about half the normal rooms go without, so their monsters come
    // from the design row or the generated groups and spawn on the weighted spawn points instead.
    const bool monsterMarkers = kind != 'n' || ((pick >> 25) & 1u);
    int m = 0;
    for (const json& p : layout.value("spawnPoints", json::array())) {
        if (!monsterMarkers) break;
        if (!p.is_array() || p.size() != 2) continue;
        children.push_back({{"name", "MonsterConfig" + std::to_string(m++)},
                            {"components", json::array({Transform(Vec3(p[0], 0, p[1])),
                                                        json{{"type", "MonsterConfig"}, {"modelName", ""}, {"monsterGroupIndex", 0}}})}});
    }
    // Hazards from the chapter the layout names on: one kind per room, chosen by the name, at a free
    // spot away from the hero's entry. Their objects come whole from the layout.
    const json& hazards = layout.value("hazards", json::object());
    const json& hazardSpots = layout.value("hazardSpots", json::array());
    const json& hazardKinds = hazards.value("kinds", json::array());
    if ((kind == 'n' || kind == 'c') && ChapterOf(level) >= hazards.value("fromChapter", 99) && hazardKinds.is_array() &&
        !hazardKinds.empty() && hazardSpots.is_array()) {
        const json& pickKind = hazardKinds[(pick >> 26) % hazardKinds.size()];
        const json& proto = hazards.value("objects", json::object()).value(pickKind.get<std::string>(), json());
        int placed = 0;
        for (size_t i = 0; proto.is_object() && i < hazardSpots.size() && placed < hazards.value("perRoom", 2); ++i) {
            if (!((pick >> ((i + 5) % 32)) & 1u) && i + 1 < hazardSpots.size()) continue;
            const json& p = hazardSpots[i];
            if (!p.is_array() || p.size() != 2) continue;
            json h = proto;
            const std::string name = pickKind.get<std::string>() + std::to_string(placed++);
            h["name"] = name;
            json comps = json::array({Transform(Vec3(p[0], 0, p[1]))});
            for (json c : h.value("components", json::array())) {
                if (c.value("type", "") == "Transform") continue;
                // A level resolves object references from its root, a template from its own: the
                // hazard's reference to its model child gets the hazard's name in front.
                if (auto m = c.find("modelTemplate");
                    m != c.end() && m->is_string() && !m->get<std::string>().empty() && m->get<std::string>().front() != '/')
                    *m = name + "/" + m->get<std::string>();
                comps.push_back(c);
            }
            h["components"] = comps;
            children.push_back(h);
        }
    }
    // Loot markers of normal rooms: one kind per room, chosen by the name, at the room's far side.
    const json& markers = layout.value("lootMarkers", json::array());
    if (kind == 'n' && markers.is_array() && !markers.empty()) {
        json marker = markers[(pick >> 20) % markers.size()];
        if (marker.is_object()) {
            json comp = marker;
            children.push_back({{"name", "Loot" + marker.value("type", std::string())},
                                {"components", json::array({Transform(Vec3(hx - 2.f, 0, 2.5f)), comp})}});
        }
    }
    // A treasure room's coin pit: a few loose coins fall in and are drawn to its middle.
    if (kind == 't') {
        json coins = json::array();
        for (int i = 0; i < 3; ++i) {
            json coin = Block("Coin" + std::to_string(i), Vec3(-0.4f + 0.4f * i, 1.2f + 0.3f * i, 0.2f * i),
                              Vec3(0.3f, 0.06f, 0.3f), json::array({1.0, 0.82, 0.2, 1.0}), nullptr, false);
            coin["components"].push_back({{"type", "Rigidbody"}, {"mass", 0.1}, {"useGravity", true}});
            coin["components"].push_back({{"type", "SphereCollider"}, {"radius", 0.5}});
            coin["components"].push_back({{"type", "R_Coin"}, {"force", Vec3(0, 0, 0)}});
            coins.push_back(coin);
        }
        children.push_back({{"name", "CoinPit"},
                            {"components", json::array({Transform(Vec3(2.5f, 0, -3.0f)),
                                                        json{{"type", "BoxCollider"}, {"isTrigger", true},
                                                             {"center", Vec3(0, 0.5f, 0)}, {"size", Vec3(2, 1, 2)}},
                                                        json{{"type", "R_CoinEnter"}, {"pullSpeed", 2}}})},
                            {"children", coins}});
    }
    // A boss room's area for the reinforcements its boss calls in, and past the tutorial the coin each
    // fight lays by the entry (laid again when the fight starts over after a reload).
    if (kind == 'b') {
        children.push_back({{"name", "CreateMonsterRect"},
                            {"components", json::array({Transform(Vec3(0, 0, 0)),
                                                        json{{"type", "CreateMonsterRect"}, {"radius", 4}, {"monsterGroupIndex", 0}}})}});
    }
    if (kind == 'b' && ChapterOf(level) >= 1) {
        children.push_back({{"name", "LevelItem"},
                            {"components", json::array({Transform(Vec3(-hx + 3.f, 0, -2.5f)),
                                                        json{{"type", "ItemLevelConfig"}, {"ItemId", 101}}})}});
    }
    if (kind == 's')
        children.push_back({{"name", "PetSpawnPos"},
                            {"components", json::array({Transform(Vec3(-3, 0, 2)), json{{"type", "PetSpawnPos"}}})}});
    json areas = json::array();
    for (const json& p : layout.value("spawnAreas", json::array()))
        if (p.is_array() && p.size() == 2)
            areas.push_back(json{{"firstPos", Vec3(p[0], 0, p[1])}, {"distBetweenPos", 2}}.dump());
    json root{{"name", "Room"},
              {"components", json::array({Transform(Vec3(0, 0, 0)),
                                          json{{"type", "Level"}, {"playerPos", Vec3(-hx + 1.5f, 0, 0)}, {"spawnAreaList", areas}},
                                          // The trees' globals follow the chapter: its difficulty table has four
                                          // steps, one for each two chapters.
                                          json{{"type", "BehaviorVariable"}, {"curChapterIndex", std::min(3, ChapterOf(level) / 2)}}})},
              {"children", children}};
    return {{"name", level}, {"roots", json::array({root})}};
}

json CompanionScene(const std::string& name, const json& layout, const json& theme) {
    const json& f = layout.value("floor", json::object());
    const float w = f.value("width", 16.f), d = f.value("depth", 10.f);
    const json& cam = layout.value("camera", json::object());
    json camPos = cam.value("position", Vec3(0, 13, -9.5f));
    json camRot = cam.value("rotation", json::array({0.4617486, 0, 0, 0.8870108}));
    json roots = json::array();
    roots.push_back({{"name", "Main Camera"},
                     {"tag", "MainCamera"},
                     {"components", json::array({Transform(camPos, nullptr, camRot),
                                                 json{{"type", "Camera"}, {"fieldOfView", cam.value("fieldOfView", 45)},
                                                      {"backgroundColor", Colour(theme.value("sky", json()), 0.06f, 0.07f, 0.1f)}},
                                                 json{{"type", "Camera_Editor"},
                                                      {"topLeft", Vec3(-w / 2 + 5, 0, d / 2 - 3)},
                                                      {"bottomRight", Vec3(w / 2 - 5, 0, -d / 2 + 3)},
                                                      {"followSmooth", 8}},
                                                 // The target a darkened view draws into.
                                                 json{{"type", "DarkScene"}}})}});
    roots.push_back({{"name", "Sun"},
                     {"components", json::array({Transform(Vec3(0, 10, 0), nullptr, json::array({0.4126, 0.19616, -0.09147, 0.884825})),
                                                 json{{"type", "Light"}, {"color", Colour(theme.value("light", json()), 1, 0.96f, 0.9f)},
                                                      {"intensity", 1.0}},
                                                 // The level's light as skills that darken the room find it.
                                                 json{{"type", "Scene"}, {"lightIntensity", 1.0},
                                                      {"lightColor", Colour(theme.value("light", json()), 1, 0.96f, 0.9f)}}})}});
    // Corner torches: the look of the theme, no colliders.
    json torch = Colour(theme.value("torch", json()), 1.0f, 0.6f, 0.2f);
    json torches = json::array();
    int i = 0;
    for (float sx : {-1.f, 1.f})
        for (float sz : {-1.f, 1.f})
            torches.push_back(Block("Torch" + std::to_string(i++), Vec3(sx * (w / 2 - 0.6f), 0.9f, sz * (d / 2 - 0.6f)),
                                    Vec3(0.4f, 1.8f, 0.4f), torch, nullptr, false));
    // The torches light up a moment after the room appears; their animators run at the scene's speed and
    // only while the hero is near.
    roots.push_back({{"name", "Decor"},
                     {"components", json::array({Transform(Vec3(0, 0, 0)), json{{"type", "SceneSpeed"}, {"speed", 1}},
                                                 json{{"type", "SceneAnimation"}, {"distance", 6}},
                                                 json{{"type", "AnimationPlayConfig"}},
                                                 json{{"type", "DelayPlay"}, {"m_DelayTime", 0.3}}})},
                     {"children", torches}});
    // Where the theme has them, fireflies that drift after the nearest creature; they light nothing and
    // touch nothing.
    const int fireflies = std::clamp(theme.value("fireflies", 0), 0, 8);
    for (int k = 0; k < fireflies; ++k) {
        json fly = Block("Firefly" + std::to_string(k), Vec3(-w / 2 + 2.f + 3.f * k, 1.6f + 0.2f * (k % 2), d / 2 - 2.f),
                         Vec3(0.12f, 0.12f, 0.12f), Colour(theme.value("firefly", json()), 0.9f, 1.f, 0.5f), nullptr, false);
        fly["components"].push_back({{"type", "ItemFollow"}, {"Radius", 1.5f + 0.4f * k}, {"speedX", 0.03}, {"speedZ", 0.03}});
        roots.push_back(fly);
    }
    return {{"name", name}, {"roots", roots}};
}

}  // namespace

std::string CompanionName(const std::string& level) {
    const size_t cut = level.rfind('_');
    if (cut == std::string::npos) return {};
    std::string name = level.substr(0, cut);
    std::replace(name.begin(), name.end(), 'l', 's');
    return name;
}

bool GenerateRoomScenes(const json& layout, const json& theme, const std::vector<std::string>& levelNames,
                        std::vector<GeneratedLevel>& out, std::vector<std::string>& errors) {
    if (!layout.is_object() || !layout.contains("floor") || !layout["floor"].is_object()) {
        errors.push_back("room description: expected {\"floor\": {...}, ...}");
        return false;
    }
    // A level named under "levels" has its own shape (the home level is deeper than a room): its entry
    // is merged over the shared description.
    const json& own = layout.value("levels", json::object());
    auto layoutOf = [&](const std::string& level) {
        if (!own.is_object() || !own.contains(level)) return layout;
        json merged = layout;
        merged.erase("levels");
        merged.merge_patch(own[level]);
        return merged;
    };
    std::set<std::string> made;
    for (const std::string& level : levelNames) {
        if (!made.insert(level).second) continue;
        out.emplace_back(level, MainScene(level, layoutOf(level), theme.is_object() ? theme : json::object()).dump());
    }
    for (const std::string& level : levelNames) {
        const std::string companion = CompanionName(level);
        if (companion.empty() || !made.insert(companion).second) continue;
        out.emplace_back(companion,
                         CompanionScene(companion, layoutOf(level), theme.is_object() ? theme : json::object()).dump());
    }
    return true;
}

}  // namespace bundler
