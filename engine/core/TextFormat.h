#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {

// One argument of a composite format: its value keeps its kind, so "{0:D2}" pads an integer and
// "{0:F2}" rounds a float the way the design texts expect.
class FormatArg {
public:
    using Value = std::variant<std::string, bool, int64_t, uint64_t, float, double>;

    FormatArg(const char* s) : value_(std::string(s ? s : "")) {}
    FormatArg(std::string s) : value_(std::move(s)) {}
    FormatArg(std::string_view s) : value_(std::string(s)) {}
    FormatArg(bool b) : value_(b) {}
    FormatArg(float f) : value_(f) {}
    FormatArg(double d) : value_(d) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T v) : bits_(static_cast<int>(sizeof(T) * 8)) {
        if constexpr (std::is_signed_v<T>)
            value_ = static_cast<int64_t>(v);
        else
            value_ = static_cast<uint64_t>(v);
    }
    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    FormatArg(E e) : FormatArg(static_cast<std::underlying_type_t<E>>(e)) {}

    const Value& value() const { return value_; }
    // Width of the integer type it came from (hexadecimal of a negative value uses it).
    int bits() const { return bits_; }

    // The text for one format specifier ("" = the default text).
    std::string Format(std::string_view spec) const;

private:
    Value value_;
    int bits_ = 64;
};

// Composite formatting: "{index[,alignment][:spec]}", "{{" and "}}" for braces. Specifiers:
// D/d[n] zero-padded integer, F/f[n] fixed point rounded half away from zero (n = 2 when left
// out), X/x[n] hexadecimal; any other specifier gives the default text. A float's default text is
// the shortest text that reads back to the same value ("1.5"). A placeholder this call cannot fill
// (bad index, no closing brace) stays as written.
std::string Format(std::string_view format, const std::vector<FormatArg>& args);

template <class... Args>
std::string FormatArgs(std::string_view format, const Args&... args) {
    return Format(format, std::vector<FormatArg>{FormatArg(args)...});
}

}  // namespace engine
