#pragma once

#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

// Checked weak reference: tests null once the object or component it names has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) handle_ = static_cast<const Object*>(p)->handle();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return handle_ && handle_->object ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        ptr_ = nullptr;
        handle_.reset();
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<ObjectHandle> handle_;
};

// Null test for raw pointers that respects objects on their way out (Destroy called and teardown begun).
inline bool IsAlive(const Object* o) {
    return o && !o->IsDestroying();
}

}  // namespace engine
