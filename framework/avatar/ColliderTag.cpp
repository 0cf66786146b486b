#include "framework/avatar/ColliderTag.h"

#include <algorithm>

#include "engine/core/ResetRegistry.h"

namespace framework {

std::vector<engine::Ref<ColliderTag>> ColliderTag::tags;
TAMBLE_REGISTER_RESET("framework.avatar.collider_tags", [] { ColliderTag::tags.clear(); });

void ColliderTag::OnEnable() {
    // Entries of objects gone without a disable (an engine reset) test null.
    std::erase_if(tags, [](const auto& t) { return !t; });
    if (std::none_of(tags.begin(), tags.end(), [this](const auto& t) { return t.get() == this; }))
        tags.emplace_back(this);
}

void ColliderTag::OnDisable() {
    std::erase_if(tags, [this](const auto& t) { return !t || t.get() == this; });
}

}  // namespace framework
