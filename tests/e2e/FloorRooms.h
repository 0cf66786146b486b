#pragma once

// Rooms of the current run's floor, as the end-to-end tests and runners look for them.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/Room.h"
#include "dungeon/RoomBoss.h"
#include "items/ItemData.h"
#include "monsters/MonsterData.h"
#include "tests/support/GameBoot.h"

namespace e2e {

using gameboot::FirstRoomOfKind;

// Where every room of `kind` on the current chapter's grid lies, row by row.
inline std::vector<Tamble::Vec> PosOfRooms(Tamble::Room::SceneType kind) {
    std::vector<Tamble::Vec> out;
    Tamble::Chapter* chapter = Tamble::Game::current() ? Tamble::Game::current()->curChapter() : nullptr;
    if (!chapter || !chapter->roomArray) return out;
    for (int y = 0; y < chapter->roomArray->Height(); ++y)
        for (int x = 0; x < chapter->roomArray->Width(); ++x)
            if (auto r = (*chapter->roomArray)[Tamble::Vec(x, y)]; r && r->sceneType() == kind)
                out.push_back(r->pos);
    return out;
}

// Where that room lies, or (-1, -1).
inline Tamble::Vec PosOfFirstRoom(Tamble::Room::SceneType kind) {
    const auto r = FirstRoomOfKind(kind);
    return r ? r->pos : Tamble::Vec(-1, -1);
}

// The current room when it is a boss room.
inline Tamble::RoomBoss* CurBossRoom() {
    return Tamble::Game::current() ? dynamic_cast<Tamble::RoomBoss*>(Tamble::Game::current()->curRoom())
                                   : nullptr;
}

// Items lying in a room, counted by table row.
inline std::map<uint32_t, int> ItemCounts(const Tamble::Room& room) {
    std::map<uint32_t, int> counts;
    for (const auto& item : room.itemDataList)
        if (item) ++counts[item->tableID()];
    return counts;
}

// Every monster of the room at zero health, without a fight.
inline void KillAll(Tamble::Room* room) {
    for (Tamble::MonsterData* md : room->enemyDataListCopy())
        if (md && md->hp && md->hp->Current() > 0) md->hp->SetCurrent(0);
}

}  // namespace e2e
