#include "engine/http/HttpPump.h"

#include "engine/core/Engine.h"
#include "engine/http/HttpClient.h"

namespace engine {

void AttachHttpToEngine() {
    // A hook added under the same key replaces the old one, so this never pumps twice a frame.
    Engine::Instance().AddHook(FramePhase::Network, "engine.http", [] { HttpClient::Instance().Pump(); });
}

}  // namespace engine
