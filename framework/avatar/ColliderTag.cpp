#include "framework/avatar/ColliderTag.h"

#include <algorithm>

namespace framework {

std::vector<engine::Ref<ColliderTag>> ColliderTag::tags;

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
