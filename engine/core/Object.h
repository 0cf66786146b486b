#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Object;

// Shared between an object and every Ref to it; cleared when the object is really destroyed.
struct ObjectHandle {
    Object* object = nullptr;
};

// Base of GameObject and Component.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return id_; }
    // Destroy() was called and the object goes at the end of the frame (it still tests non-null until then).
    bool IsDestroyPending() const { return destroyPending_; }
    // Teardown has begun; the object is about to disappear.
    bool IsDestroying() const { return destroying_; }
    const std::shared_ptr<ObjectHandle>& handle() const { return handle_; }

    std::string name;

private:
    friend class ObjectStore;
    friend void Destroy(Object*);
    friend void DestroyImmediate(Object*);
    int id_;
    bool destroyPending_ = false;
    bool destroying_ = false;
    std::shared_ptr<ObjectHandle> handle_;
};

// Counts changes to what objects hold: a component added or torn down, a parent changed, a behaviour
// enabled or disabled. A list made from a hierarchy at one count still stands while the count does.
std::uint64_t HierarchyEpoch();
namespace internal {
void HierarchyChanged();
}  // namespace internal

// Deferred to the end of the current frame (see docs/engine.md). Null is ignored.
void Destroy(Object* object);
// Destroys now: OnDisable/OnDestroy run inside the call. Null is ignored.
void DestroyImmediate(Object* object);

}  // namespace engine
