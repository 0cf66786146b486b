#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Time.h"

namespace Tamble {
class Game;
}

namespace Tamble::save {

// Bounds for reading an untrusted file.
struct ReadLimits {
    int maxDepth = 64;                         // nesting of messages
    size_t maxBytes = 64u << 20;               // whole file
    int32_t maxRandomStep = 10'000'000;  // draws one stream may replay after loading
    // Draws the reset after loading may replay over the whole stream tree, each reference to a
    // stream counted (Reset replays a stream once per reference), each reset as kResetCost
    // draws besides its steps (re-seeding a generator costs about that much).
    int64_t maxTotalRandomSteps = 20'000'000;
    static constexpr int64_t kResetCost = 100;
};

// The bytes of the record as one message; none when the record holds
// something that cannot be written (an absent element in a list).
std::optional<std::string> EncodeGame(const Game& game, std::string* error = nullptr);

// A record made by the parameterless constructor and filled from `bytes`;
// none on any malformed or inconsistent input. Never throws.
std::shared_ptr<Game> DecodeGame(std::string_view bytes, std::string* error = nullptr,
                                 const ReadLimits& limits = {});

// The date and time message: a count of the coarsest whole unit since
// 1970-01-01 00:00:00, local, without zone conversion.
std::string EncodeDateTimeBody(const engine::DateTime& t);
std::optional<engine::DateTime> DecodeDateTimeBody(std::string_view body);

// The constructor value of a record's date and time: the smallest date.
engine::DateTime MinDateTime();

}  // namespace Tamble::save
