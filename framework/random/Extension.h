#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Random.h"

namespace framework {

struct Extension {
    // Weighted pick in one pass, one draw per element (weight 0 included). `randomFun(0, total)` is
    // the caller's draw: with a seeded inclusive draw an element of weight 0 can still win, which
    // is how saved runs were made and must stay.
    template <class Seq, class WeightFn, class DrawFn>
    static auto Random(const Seq& enumerable, WeightFn&& weightFunc, DrawFn&& randomFun)
        -> std::remove_cvref_t<decltype(*std::begin(enumerable))> {
        using T = std::remove_cvref_t<decltype(*std::begin(enumerable))>;
        T choice{};
        int32_t total = 0;
        for (const auto& x : enumerable) {
            int32_t w = static_cast<int32_t>(weightFunc(x));
            int32_t newTotal = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(w));
            int32_t d = static_cast<int32_t>(randomFun(0, newTotal));
            // ">=" lets an element of weight 0 replace the choice; kept so saved runs replay.
            if (d >= total) choice = x;
            total = newTotal;
        }
        return choice;
    }

    // The same pick with the engine's unseeded draw (maximum exclusive): each element wins with
    // chance w / total. Not reproducible from a run seed.
    template <class Seq, class WeightFn>
    static auto Random(const Seq& enumerable, WeightFn&& weightFunc)
        -> std::remove_cvref_t<decltype(*std::begin(enumerable))> {
        return Random(enumerable, std::forward<WeightFn>(weightFunc),
                      [](int32_t min, int32_t max) { return engine::Random::Range(min, max); });
    }
};

}  // namespace framework
