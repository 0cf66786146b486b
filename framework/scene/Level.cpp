/*
 * Turns a room's child objects and stored areas into gates, a cell grid and spawn points. Visit
 * restores the areas, Awake publishes the instance, and Start runs ResetLevel, which measures the
 * floor, lays the cells and then tests them against the areas. The grid has to be built before the
 * spawn pass, because the candidate points are cell centres. RefreshSpawnPos can add points later,
 * but the next ResetLevel clears and rebuilds both lists.
 */
#include "framework/scene/Level.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Transform.h"

namespace framework {

engine::Ref<Level> Level::Instance;
TAMBLE_REGISTER_RESET("framework.scene.level", [] { Level::Instance = {}; });

namespace {
engine::GameObject* Child(engine::Transform* root, const std::string& name) {
    for (engine::Transform* c : root->children())
        if (c->gameObject()->name == name) return c->gameObject();
    return nullptr;
}
nlohmann::json Vec(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
bool ReadVec(const nlohmann::json& j, glm::vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (const auto& e : j)
        if (!e.is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}
}  // namespace

void Level::Visit(engine::FieldVisitor& v) {
    v.Visit("playerPos", playerPos);
    // Areas as JSON texts {"firstPos": [x, y, z] (optional), "distBetweenPos"}.
    std::vector<std::string> areas;
    // An area's spawnPosList is not written, since ResetLevel derives it again.
    for (const auto& a : spawnAreaList) {
        nlohmann::json j{{"distBetweenPos", a.distBetweenPos}};
        if (a.firstPos) j["firstPos"] = Vec(*a.firstPos);
        areas.push_back(j.dump());
    }
    v.Visit("spawnAreaList", areas);
    if (!v.reading()) return;
    spawnAreaList.clear();
    for (const auto& e : areas) {
        auto j = engine::ParseJsonBounded(e);
        // An unreadable entry is dropped on its own; the remaining areas still load.
        if (!j.is_object()) {
            engine::Log::Warn("Level: unreadable spawn area " + engine::LogSafe(e));
            continue;
        }
        SpawnArea a;
        glm::vec3 p;
        // A missing or malformed firstPos leaves the area unanchored, and AreaTakes then refuses
        // every position for it.
        if (j.contains("firstPos") && ReadVec(j["firstPos"], p)) a.firstPos = p;
        a.distBetweenPos = j.value("distBetweenPos", 1.f);
        spawnAreaList.push_back(std::move(a));
    }
}

void Level::Awake() {
    Instance = this;
}

void Level::OnDestroy() {
    // A newer level may have taken over Instance in its Awake; its registration has to survive
    // this one's destruction.
    if (Instance.get() == this) Instance = nullptr;
}

void Level::Start() {
    ResetLevel();
}

glm::vec3 Level::centerPos() const {
    return floor_ ? floor_->transform()->position() : transform()->position();
}

bool Level::AreaTakes(const SpawnArea& area, const glm::vec3& pos) const {
    if (!area.firstPos) return false;
    // With a floor x scale of 2 the reach is 5.2 units; without a floor it stays 2.6.
    const float scale = floor_ ? floor_->transform()->lossyScale().x : 1.f;
    return glm::distance(*area.firstPos, pos) < AreaRange * scale;
}

bool Level::RefreshSpawnPos(const glm::vec3& pos) {
    bool taken = false;
    for (auto& a : spawnAreaList)
        if (AreaTakes(a, pos)) {
            a.spawnPosList.push_back(pos);
            taken = true;
        }
    // Added once to the level's list, even when overlapping areas each took the position.
    if (taken) spawnPosList.push_back(pos);
    return taken;
}

const Level::Cell* Level::CellAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= gridW_ || y >= gridH_) return nullptr;
    // Cells are stored row by row: at width 10, cell (3, 2) is index 23. The pointer is good only
    // until ResetLevel rebuilds the grid.
    return &grid_[static_cast<size_t>(x + y * gridW_)];
}

void Level::ResetLevel() {
    engine::Transform* root = transform();
    floor_ = Child(root, "Floor");
    // Gates that are already assigned are kept, while the floor is looked up by name on each
    // reset.
    if (!gateTop) gateTop = Child(root, "GateTop");
    if (!gateRight) gateRight = Child(root, "GateRight");
    if (!gateDown) gateDown = Child(root, "GateDown");
    if (!gateLeft) gateLeft = Child(root, "GateLeft");
    gateList.clear();
    for (auto* g : {&gateTop, &gateRight, &gateDown, &gateLeft})
        if (*g) gateList.push_back(*g);
    // A grid of unit cells over the floor (a plane of 10 x 10 units at scale 1).
    grid_.clear();
    values_.clear();
    gridW_ = gridH_ = 0;
    if (floor_) {
        const glm::vec3 s = floor_->transform()->lossyScale();
        // Partial cells are cut off, so an x scale of 1.25 gives 12 columns, and a tiny floor
        // still gets one.
        gridW_ = std::max(1, static_cast<int>(std::floor(10.f * s.x / kCellSize)));
        gridH_ = std::max(1, static_cast<int>(std::floor(10.f * s.z / kCellSize)));
        const glm::vec3 c = centerPos();
        for (int y = 0; y < gridH_; ++y)
            for (int x = 0; x < gridW_; ++x) {
                Cell cell;
                cell.x = x;
                cell.y = y;
                // Centres the grid on the floor, with row 0 at the largest z. For 10 x 10 cells,
                // cell (0, 0) lies at -4.5 in x and +4.5 in z from the centre.
                cell.pos = c + glm::vec3((x + 0.5f - gridW_ * 0.5f) * kCellSize, 0.f,
                                         (gridH_ * 0.5f - y - 0.5f) * kCellSize);
                grid_.push_back(cell);
            }
        values_.assign(grid_.size(), 0);
    }
    // Spawn positions: each anchored area's points, spaced by its distance, inside its range.
    spawnPosList.clear();
    for (auto& a : spawnAreaList) {
        a.spawnPosList.clear();
        if (!a.firstPos) continue;
        for (const Cell& cell : grid_) {
            glm::vec3 p = cell.pos;
            // Taking the anchor's height makes the range test purely horizontal.
            p.y = a.firstPos->y;
            const float step = a.distBetweenPos > 0.f ? a.distBetweenPos : 1.f;
            const glm::vec3 d = p - *a.firstPos;
            // Keeps cells a whole number of steps from the anchor on both axes. At floor scale 1,
            // with the anchor on an inner cell centre and a step of 2, the anchor and its four
            // neighbours 2 units away remain; the diagonal ones, about 2.83 away, fail AreaTakes.
            if (std::fmod(std::fabs(d.x), step) > 1e-3f || std::fmod(std::fabs(d.z), step) > 1e-3f) continue;
            if (AreaTakes(a, p)) {
                a.spawnPosList.push_back(p);
                spawnPosList.push_back(p);
            }
        }
        // Happens without a floor or when no cell lines up with the anchor; the anchor itself then
        // serves, so an anchored area always has a point.
        if (a.spawnPosList.empty()) {
            a.spawnPosList.push_back(*a.firstPos);
            spawnPosList.push_back(*a.firstPos);
        }
    }
}

}  // namespace framework
