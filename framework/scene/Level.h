#pragma once

#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace framework {

// The layout of the loaded room scene: gates, floor, centre, spawn areas and a grid over the floor.
// Its children name the parts: "Floor", "GateTop", "GateRight", "GateDown", "GateLeft".
class Level : public engine::MonoBehaviour {
public:
    struct SpawnArea {
        std::optional<glm::vec3> firstPos;
        std::vector<glm::vec3> spawnPosList;
        float distBetweenPos = 1.f;
    };
    struct Cell {
        bool flag = false;
        glm::vec3 pos{0.f};
        int value = 0;
        int x = 0, y = 0;
        std::string ToString() const { return std::to_string(x) + " " + std::to_string(y); }
    };

    static constexpr float AreaRange = 2.6f;
    static constexpr float kCellSize = 1.f;
    static engine::Ref<Level> Instance;

    engine::Ref<engine::GameObject> gateTop, gateRight, gateDown, gateLeft;
    std::vector<engine::Ref<engine::GameObject>> gateList;
    glm::vec3 playerPos{0.f};
    std::vector<SpawnArea> spawnAreaList;
    std::vector<glm::vec3> spawnPosList;

    glm::vec3 centerPos() const;
    engine::GameObject* floor() const { return floor_.get(); }
    // Whether `area` takes a navigation hit at `pos`: strictly within AreaRange times the floor's x scale.
    bool AreaTakes(const SpawnArea& area, const glm::vec3& pos) const;
    // Adds `pos` to every area that takes it and to the level's list; false when none does.
    bool RefreshSpawnPos(const glm::vec3& pos);
    int gridWidth() const { return gridW_; }
    int gridHeight() const { return gridH_; }
    const Cell* CellAt(int x, int y) const;
    int cellCount() const { return static_cast<int>(grid_.size()); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& visitor) override;

    // The reset step: finds the parts, builds the grid and the spawn positions.
    void ResetLevel();

private:
    engine::Ref<engine::GameObject> floor_;
    std::vector<Cell> grid_;
    std::vector<int> values_;  // the integer grid beside the cells
    int gridW_ = 0, gridH_ = 0;
};

}  // namespace framework
