#pragma once

#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "monsters/AvatarNPC.h"

namespace Tamble {

// The hero's companion: follows and fights by its own tree and is never hurt.
class Pet : public AvatarNPC {
public:
    static constexpr uint32_t kPetId = 200001;
    static constexpr const char* kBundle = "char/pet_test";
    static constexpr const char* kTemplate = "pet_test_prf";

    // The pet of the current room, or null.
    static Pet* current();
    // Switches the current pet's tree (nothing without a pet or a tree).
    static void SetAI(bool running);
    // The run's pet at the hero (nothing without a pet record).
    static void CreateAtHero();
    // Loads the pet template and places it at `pos` with its record bound; done(null) when it does not come.
    static void Create(glm::vec3 pos, std::function<void(Pet*)> done);

    void Awake() override;
    void OnDestroy() override;
    bool PlayHurtAnimation() const override {
        TAMBLE_PATCH(bool, "Tamble.Pet.PlayHurtAnimation", this);
        return false;
    }
    bool lookAtForward() const override {
        TAMBLE_PATCH(bool, "Tamble.Pet.lookAtForward", this);
        return false;
    }
    bool hurtCanUseSkill() const override {
        TAMBLE_PATCH(bool, "Tamble.Pet.hurtCanUseSkill", this);
        return false;
    }
    void SetAIRunning(bool run) override;
};

// The offer trigger under a waiting pet: walking in asks whether to take the pet along.
class PetTrigger : public engine::MonoBehaviour {
public:
    static constexpr const char* kQuestion = "跟蜀黍一起去探险吧？";

    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void GetPet();

private:
    bool Asking() const;
};

}  // namespace Tamble
