#pragma once

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
class Template;
}  // namespace engine
namespace framework {
class AvatarBase;
}

namespace Tamble {

class BombAvatar;
class Hero;
class HeroData;

// The parent of the current home or room scene's entities: makes the hero (or moves the one that
// survives a room change to the entry point), makes the pet, records other objects made for the scene,
// and clears everything when a state is left.
class SceneEntityManager : public engine::MonoBehaviour {
public:
    // The manager on its own object of the boot scene, so level unloads never take it along.
    static SceneEntityManager* Instance();

    void CreateHero(HeroData* heroData);
    Hero* CreatePlayer(HeroData* heroData, const std::string& name);
    // The entry point: one step inside the door opposite the one used, the level centre without one.
    static glm::vec3 GetPos();
    void CreatePet();
    // A series of `count` bombs at `position`, `delayTime` seconds of game time apart.
    void createBomb(glm::vec3 position, framework::AvatarBase* creator, int32_t count, float delayTime,
                    std::function<void(BombAvatar*)> onCreate);

    static engine::GameObject* Create(const engine::Template* tpl);
    static engine::GameObject* Create(const engine::Template* tpl, glm::vec3 position, glm::quat rotation);
    // Destroys the scene's entities; the hero survives unless `clearHero`.
    void Clear(bool clearHero);

    void Awake() override;

private:
    engine::Routine BombSeries(glm::vec3 position, engine::Ref<framework::AvatarBase> creator, int32_t count,
                               float delayTime, std::function<void(BombAvatar*)> onCreate);

public:
};

}  // namespace Tamble
