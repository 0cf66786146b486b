/*
 * Provides the non-template parse and a short text form of a JSON value for messages. ShortDump
 * lets DumpInto append piece by piece; the first false unwinds the whole recursion, so closing
 * brackets are left out after a cut.
 */
#include "engine/core/BoundedJson.h"

namespace engine {

nlohmann::json ParseJsonBounded(std::string_view text, std::string* error, JsonLimits limits) {
    nlohmann::json out;
    ParseJsonBounded(text, out, error, limits);
    return out;
}

namespace {

// Writes `value` into `out` until it holds `max` characters; false once the cut is reached.
bool DumpInto(const nlohmann::json& value, std::string& out, std::size_t max, int depth) {
    if (out.size() >= max) return false;
    if (depth > 64) {
        out += "...";
        return false;
    }
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) out += ',';
            first = false;
            // The replace handler substitutes invalid UTF-8, where the default one would throw
            // while an error is being reported.
            out += nlohmann::json(it.key()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            out += ':';
            if (!DumpInto(it.value(), out, max, depth + 1)) return false;
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first) out += ',';
            first = false;
            if (!DumpInto(item, out, max, depth + 1)) return false;
        }
        out += ']';
    } else if (value.is_string() && value.get_ref<const std::string&>().size() > max) {
        // Only the head of a long string is copied.
        nlohmann::json head = value.get_ref<const std::string&>().substr(0, max);
        out += head.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else {
        out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return out.size() < max;
}

}  // namespace

std::string ShortDump(const nlohmann::json& value, std::size_t maxChars) {
    std::string out;
    if (!DumpInto(value, out, maxChars, 0) || out.size() > maxChars) {
        // The last piece may overshoot, so it is trimmed: with a limit of 10, a string of twenty
        // "a" is dumped as ten in quotes, 12 characters, then cut to the opening quote and nine
        // "a" before the dots.
        if (out.size() > maxChars) out.resize(maxChars);
        out += "...";
    }
    return out;
}

}  // namespace engine
