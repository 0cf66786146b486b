#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "engine/core/MonoBehaviour.h"
#include "monsters/MonsterData.h"

namespace engine {
class TemplateAsset;
}

namespace Tamble {

class Monster;
class Room;

// Owns the logic record of a spawned monster for as long as its object lives; leaving, it takes the
// record out of its room's live list, so the room never keeps a record whose monster is gone.
class MonsterRecord : public engine::MonoBehaviour {
public:
    std::unique_ptr<MonsterData> data;
    std::weak_ptr<Room> room;
    void OnDestroy() override;
};

// The creation entry point of monsters: rooms, summons and tests go through these two.
// Sets up a freshly instantiated monster of design row `tableID` in `room` (may be null): the record by
// the row's kind bound both ways, a boss moved to the level centre, the room's onInitMonster, the live
// list (an enemy leaves it when it dies), the tree chosen by behavior_Index and the room's AI switch.
MonsterData* InitMonster(Monster* monster, uint32_t tableID, Room* room);
// Loads a creature template with the trees it names (bundle "behavior") and its models' controllers
// (from the same bundle); done(null) when the template is missing.
void LoadCreatureTemplate(const std::string& bundle, const std::string& asset,
                          std::function<void(std::shared_ptr<engine::TemplateAsset>)> done);
// Loads the row's template ("char/" + model_name, model_name + "_prf") and the trees it names from the
// bundle "behavior", places a copy at `pos` and sets it up; done(null) when the row or template is missing.
// `arrive`, when given, sees the placed copy before it is set up and names the room it joins (the room
// may have changed while loading); false discards the copy (a summon's placement and tag).
void LoadMonster(uint32_t tableID, glm::vec3 pos, Room* room, std::function<void(Monster*)> done,
                 std::function<bool(Monster*, Room*&)> arrive = {});

}  // namespace Tamble
