#pragma once

namespace engine {

// Makes the engine pump HttpClient::Instance() once per frame in the Network phase. Safe to call
// again (also after Engine::Reset, which drops hooks).
void AttachHttpToEngine();

}  // namespace engine
