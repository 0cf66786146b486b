#pragma once

namespace Tamble {

// The dungeon's components: gates, level markers, room objects, and the room hooks they serve.
void RegisterDungeonTypes();

}  // namespace Tamble
