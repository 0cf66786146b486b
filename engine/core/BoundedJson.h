#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

// Limits for JSON that comes from outside the program (bundles, tables, saves' side files, server
// answers). The deepest sample content nests about 20 levels; every walker over a parsed value
// recurses, so the depth is what keeps a hostile file from overflowing the stack.
struct JsonLimits {
    std::size_t maxDepth = 256;
    std::size_t maxBytes = std::size_t{32} << 20;
};

namespace detail {

// The DOM builder with a depth count: a value that opens one level too many stops the parse
// before anything recurses over it.
template <class J>
class DepthBoundedDom : public nlohmann::detail::json_sax_dom_parser<J> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<J>;
    DepthBoundedDom(J& root, std::size_t maxDepth) : Base(root, false), maxDepth_(maxDepth) {}
    bool start_object(std::size_t n) { return Open() && Base::start_object(n); }
    bool start_array(std::size_t n) { return Open() && Base::start_array(n); }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }
    bool tooDeep() const { return tooDeep_; }

private:
    bool Open() {
        if (++depth_ > maxDepth_) tooDeep_ = true;
        return !tooDeep_;
    }
    std::size_t maxDepth_;
    std::size_t depth_ = 0;
    bool tooDeep_ = false;
};

}  // namespace detail

// Parses outside text into `out`. False, with a short reason in `error` that never repeats the
// text, when it is larger than the limit, nests deeper than the limit or is not JSON; `out` is
// then a discarded value.
template <class J>
bool ParseJsonBounded(std::string_view text, J& out, std::string* error = nullptr, JsonLimits limits = {}) {
    auto refuse = [&](std::string why) {
        out = J(J::value_t::discarded);
        if (error) *error = std::move(why);
        return false;
    };
    if (text.size() > limits.maxBytes)
        return refuse("larger than " + std::to_string(limits.maxBytes) + " bytes (" +
                      std::to_string(text.size()) + ")");
    J parsed;
    detail::DepthBoundedDom<J> dom(parsed, limits.maxDepth);
    bool ok = false;
    try {
        ok = J::sax_parse(text, &dom, J::input_format_t::json, true);
    } catch (const nlohmann::json::exception&) {
        ok = false;  // an object too large for the container
    }
    if (dom.tooDeep()) return refuse("nested deeper than " + std::to_string(limits.maxDepth) + " levels");
    if (!ok || dom.is_errored()) return refuse("not valid JSON");
    out = std::move(parsed);
    return true;
}

// The same, returning the value (discarded on a refusal).
nlohmann::json ParseJsonBounded(std::string_view text, std::string* error = nullptr, JsonLimits limits = {});

// A value shown in a log line or an error: written only up to `maxChars` (then "..."), never
// dumped whole first, so a huge or deep value costs no more than the cut.
std::string ShortDump(const nlohmann::json& value, std::size_t maxChars = 120);

}  // namespace engine
