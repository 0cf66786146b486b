#pragma once

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace framework {

// The implementation a lower folder calls up through: the one the game's start-up installed, or the
// interface's null implementation while none is. Installations point at objects that live for the
// whole process, so an engine reset leaves them in place and the next start installs them again.
template <class Interface, class Null>
class InterfaceSlot {
public:
    static Interface& Get() { return installed_ ? *installed_ : null_; }
    // Null puts the null implementation back.
    static void Install(Interface* impl) { installed_ = impl; }
    static bool IsNull() { return installed_ == nullptr; }

    // A test's stand-in for as long as it lives; then whatever was installed before is back.
    class Scoped {
    public:
        explicit Scoped(Interface* impl) : previous_(installed_) { installed_ = impl; }
        ~Scoped() { installed_ = previous_; }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        Interface* previous_;
    };

private:
    static inline Interface* installed_ = nullptr;
    static inline Null null_{};
};

// Every method of a null implementation calls this with its name: with --dev it logs, once per name and
// start, that the call found no implementation, so a missing installation shows in a developer's log.
// Inline, so that the tables, which link only the engine core, can have null implementations too.
inline void NullCalled(const char* method) {
    if (!engine::Engine::Instance().options().dev) return;
    if (engine::internal::FirstReport(std::string("NullCalled:") + method))
        engine::Log::Warn(std::string("No implementation installed: ") + method);
}

}  // namespace framework
