#pragma once

#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"

namespace engine {
class Template;
}

namespace framework {

// One pair of hurt effect and hurt sound; hits pick a pair by their damage level.
struct HurtFXSound {
    std::string fxName;
    std::string soundName;
};

// The hit configuration asset's component.
class Config : public engine::MonoBehaviour {
public:
    struct Record {
        std::vector<HurtFXSound> hurtFXSound;
    };
    // The configuration the process uses; empty until it is loaded.
    static Record current;

    std::vector<HurtFXSound> hurtFXSound;

    // The Config component's fields of a template, read without instantiating it; false when the
    // template carries none.
    static bool ReadFromTemplate(const engine::Template& tpl, Record& out);

    void Visit(engine::FieldVisitor& visitor) override;
};

}  // namespace framework
