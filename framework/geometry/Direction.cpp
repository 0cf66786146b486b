/*
 * Turns and names directions by their index in a clockwise table of eight offsets. Names are read
 * at the same index, so kClockwise and kNames must keep the same order.
 */
#include "framework/geometry/Direction.h"

namespace framework {

namespace {
// The named offsets in the order N, NE, E, SE, S, SW, W, NW (clockwise on screen).
const Vec kClockwise[8] = {Vec(0, -1), Vec(1, -1), Vec(1, 0),  Vec(1, 1),
                           Vec(0, 1),  Vec(-1, 1), Vec(-1, 0), Vec(-1, -1)};
const char* const kNames[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};

int IndexOf(Vec offset) {
    for (int i = 0; i < 8; ++i) {
        if (kClockwise[i] == offset) return i;
    }
    return -1;
}

int Sign(int32_t v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}
}  // namespace

std::vector<Direction> Direction::Clockwise() {
    return {N(), NE(), E(), SE(), S(), SW(), W(), NW()};
}

std::vector<Direction> Direction::Counterclockwise() {
    return {N(), NW(), W(), SW(), S(), SE(), E(), NE()};
}

std::vector<Direction> Direction::Nsew() {
    return {N(), S(), E(), W()};
}

// Keeps only the sign of each axis: (5, -2) gives NE, and (0, 0) gives None.
Direction Direction::Towards(Vec pos) {
    return Direction(Vec(Sign(pos.X), Sign(pos.Y)));
}

Direction Direction::Next() const {
    int i = IndexOf(mOffset);
    // None and unnamed offsets are not in the table, so turning them gives None.
    if (i < 0) return None();
    return Direction(kClockwise[(i + 1) % 8]);
}

Direction Direction::Previous() const {
    int i = IndexOf(mOffset);
    if (i < 0) return None();
    // Adding 7 steps back one place without a negative index: N at 0 becomes 7, NW.
    return Direction(kClockwise[(i + 7) % 8]);
}

std::string Direction::ToString() const {
    if (mOffset == Vec(0, 0)) return "None";
    int i = IndexOf(mOffset);
    if (i < 0) return mOffset.ToString();
    return kNames[i];
}

}  // namespace framework
