#pragma once

#include <string_view>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace Tamble {

// A component field of a layout, stored as the path of its object.
template <class T>
void VisitComponentRef(engine::FieldVisitor& v, std::string_view name, engine::GameObjectRef& ref,
                       engine::Ref<T>& out) {
    if (!v.reading()) ref.object = out ? out->gameObject() : nullptr;
    v.Visit(name, ref);
    if (v.reading() && ref.object) out = ref.object->template GetComponent<T>();
}

}  // namespace Tamble
