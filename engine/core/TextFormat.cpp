/*
 * Fills composite format strings such as "{0,6:F2}" from typed arguments. Format scans the string,
 * parses each placeholder, asks its argument for the text and pads that to the alignment.
 * FormatArg::Format chooses by the specifier letter and the stored type, and falls back to the
 * default text when the two do not fit. Fixed point goes through Decimal, which splits a number
 * into digits and an exponent so that rounding and layout work on decimal digits.
 */
#include "engine/core/TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

// Digits and decimal exponent of a value: value = 0.d1d2d3... x 10^exp10.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros; empty for zero
    // 1234.5 is digits "12345" with exp10 4, and 0.05 is "5" with exp10 -1.
    int exp10 = 0;
};

template <class T>
Decimal FromFloat(T v) {
    Decimal d;
    d.negative = std::signbit(v);
    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same T. The
    // float 0.1f therefore yields just "1", where widening it to double first would bring in a
    // long tail of digits.
    auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), std::fabs(v), std::chars_format::scientific);
    if (ec != std::errc()) return d;
    std::string_view s(buf, static_cast<size_t>(end - buf));
    size_t e = s.find('e');
    for (char c : s.substr(0, e))
        if (c != '.') d.digits += c;
    // Scientific form has one digit before the point, while Decimal has none, hence the + 1: 123.4
    // prints as 1.234e+02 and becomes "1234" with exp10 3.
    d.exp10 = std::atoi(std::string(s.substr(e + 1)).c_str()) + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    // Zero prints as 0e+00, so the line above left exp10 at 1; it is reset to match the empty
    // digits.
    if (d.digits.empty()) d.exp10 = 0;
    return d;
}

Decimal FromInteger(bool negative, uint64_t magnitude) {
    Decimal d;
    d.negative = negative;
    if (magnitude == 0) return d;
    d.digits = std::to_string(magnitude);
    // Taken before the trailing zeros go, since they count towards the size: 1200 becomes "12"
    // with exp10 4.
    d.exp10 = static_cast<int>(d.digits.size());
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Fixed point with `decimals` digits after the point. The digits are the shortest round-trip
// ones, so 2.675 shows as 2.68: halves round away from zero on the text the designer wrote.
std::string Fixed(Decimal d, int decimals) {
    const int keep = d.exp10 + decimals;  // digits kept from the front
    // The value is below a tenth of the last place shown, so it cannot round up: 0.0004 with two
    // decimals has exp10 -3 and keep -1.
    if (keep < 0) {
        d.digits.clear();
    } else if (static_cast<size_t>(keep) < d.digits.size()) {
        // keep can be 0 here. For 0.005 with two decimals the first digit, 5, decides; no digits
        // remain, and the carry below inserts a 1, giving 0.01.
        const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
        d.digits.resize(static_cast<size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (d.digits[static_cast<size_t>(i)] == '9') {
                    d.digits[static_cast<size_t>(i)] = '0';
                } else {
                    ++d.digits[static_cast<size_t>(i)];
                    break;
                }
            }
            // The carry ran off the front. 0.996 with two decimals keeps "99", which turns into
            // "00"; the inserted 1 makes "100" with exp10 1, printed as 1.00.
            if (i < 0) {
                d.digits.insert(d.digits.begin(), '1');
                ++d.exp10;
            }
        }
    }
    auto digitAt = [&](int pos) {  // pos 0 = first digit after the decimal exponent's point
        return pos >= 0 && static_cast<size_t>(pos) < d.digits.size() ? d.digits[static_cast<size_t>(pos)] : '0';
    };
    std::string out;
    if (d.exp10 <= 0) {
        out = "0";
    } else {
        for (int i = 0; i < d.exp10; ++i) out += digitAt(i);
    }
    if (decimals > 0) {
        out += '.';
        // Positions before the first digit or past the last read as 0. For 0.05, exp10 is -1, so
        // positions -1 and 0 give "05".
        for (int i = 0; i < decimals; ++i) out += digitAt(d.exp10 + i);
    }
    // A negative value that rounds to zero loses its sign: -0.001 with two decimals prints 0.00.
    bool allZero = true;
    for (char c : out)
        if (c != '0' && c != '.') allZero = false;
    if (d.negative && !allZero) out.insert(out.begin(), '-');
    return out;
}

template <class T>
std::string ShortestFloat(T v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), v);
    std::string s(buf, ec == std::errc() ? static_cast<size_t>(end - buf) : 0);
    // to_chars writes a lower-case exponent mark; 1e+20 becomes 1E+20.
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s == "-0" ? "-0" : s;
}

// Precision of a specifier ("D04" -> 4); -1 when none is written, -2 when it is not a number.
int Precision(std::string_view spec) {
    if (spec.size() <= 1) return -1;
    int n = 0;
    for (char c : spec.substr(1)) {
        if (c < '0' || c > '9') return -2;
        n = n * 10 + (c - '0');
        // Checked after each digit, so n cannot overflow however long the specifier is. "D100"
        // ends up as the default text.
        if (n > 99) return -2;
    }
    return n;
}

}  // namespace

std::string FormatArg::Format(std::string_view spec) const {
    const char kind = spec.empty() ? '\0' : spec[0];
    const int precision = Precision(spec);
    // Text and booleans ignore the specifier, so "{0:F2}" on a string gives the string itself.
    if (const auto* s = std::get_if<std::string>(&value_)) return *s;
    if (const auto* b = std::get_if<bool>(&value_)) return *b ? "True" : "False";

    const bool isInteger = std::holds_alternative<int64_t>(value_) || std::holds_alternative<uint64_t>(value_);
    bool negative = false;
    uint64_t magnitude = 0;
    if (const auto* i = std::get_if<int64_t>(&value_)) {
        negative = *i < 0;
        // Negating in unsigned arithmetic also works for the smallest int64, whose magnitude does
        // not fit in int64.
        magnitude = negative ? 0 - static_cast<uint64_t>(*i) : static_cast<uint64_t>(*i);
    } else if (const auto* u = std::get_if<uint64_t>(&value_)) {
        magnitude = *u;
    }
    auto defaultText = [&]() -> std::string {
        if (const auto* f = std::get_if<float>(&value_)) return ShortestFloat(*f);
        if (const auto* d = std::get_if<double>(&value_)) return ShortestFloat(*d);
        return (negative ? "-" : "") + std::to_string(magnitude);
    };
    if (precision == -2) return defaultText();

    switch (kind) {
        case 'D':
        case 'd': {
            if (!isInteger) return defaultText();
            std::string digits = std::to_string(magnitude);
            // The precision counts digits without the sign: -5 with D3 gives -005.
            if (precision > 0 && digits.size() < static_cast<size_t>(precision))
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            return (negative ? "-" : "") + digits;
        }
        case 'X':
        case 'x': {
            if (!isInteger) return defaultText();
            uint64_t bits = negative ? static_cast<uint64_t>(std::get<int64_t>(value_)) : magnitude;
            // The value was widened to 64 bits, so the extra sign bits are cut off: an 8-bit -1 is
            // masked with 0xFF and prints FF. A 64-bit value skips this, because shifting by the
            // full width is undefined.
            if (negative && bits_ < 64) bits &= (uint64_t{1} << bits_) - 1;
            static const char* kUpper = "0123456789ABCDEF";
            static const char* kLower = "0123456789abcdef";
            const char* table = kind == 'X' ? kUpper : kLower;
            std::string out;
            // Runs at least once, so that zero prints as 0 and not as an empty text.
            do {
                out.insert(out.begin(), table[bits & 0xF]);
                bits >>= 4;
            } while (bits);
            if (precision > 0 && out.size() < static_cast<size_t>(precision))
                out.insert(0, static_cast<size_t>(precision) - out.size(), '0');
            return out;
        }
        case 'F':
        case 'f': {
            const int decimals = precision < 0 ? 2 : precision;
            Decimal d;
            if (const auto* f = std::get_if<float>(&value_)) {
                if (!std::isfinite(*f)) return defaultText();
                d = FromFloat(*f);
            } else if (const auto* db = std::get_if<double>(&value_)) {
                if (!std::isfinite(*db)) return defaultText();
                d = FromFloat(*db);
            } else {
                d = FromInteger(negative, magnitude);
            }
            return Fixed(d, decimals);
        }
        default:
            return defaultText();
    }
}

std::string Format(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // Doubled braces are tested before placeholders, so "{{0}}" comes out as {0} without using
        // an argument.
        if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        const size_t close = format.find('}', i);
        size_t j = i + 1;
        size_t index = 0;
        bool digits = false;
        // The cap on index stops a long run of digits from overflowing; a digit left over then
        // fails the check below.
        while (j < close && j < format.size() && format[j] >= '0' && format[j] <= '9' && index < 1000000) {
            index = index * 10 + static_cast<size_t>(format[j] - '0');
            digits = true;
            ++j;
        }
        if (close == std::string_view::npos || !digits || index >= args.size() ||
            (j != close && format[j] != ',' && format[j] != ':')) {
            // Only the brace is copied; the scan goes on with the next character, which copies the
            // rest as ordinary text.
            out += c;  // not a placeholder this call can fill: kept as written
            continue;
        }
        int alignment = 0;
        if (format[j] == ',') {
            size_t k = j + 1;
            bool left = k < close && format[k] == '-';
            if (left) ++k;
            // Reading stops once the width reaches 1000, so it is at most 9999.
            while (k < close && format[k] >= '0' && format[k] <= '9' && alignment < 1000)
                alignment = alignment * 10 + (format[k++] - '0');
            if (left) alignment = -alignment;
            j = k;
        }
        std::string_view spec;
        if (j < close && format[j] == ':') spec = format.substr(j + 1, close - j - 1);
        std::string text = args[index].Format(spec);
        const size_t width = static_cast<size_t>(std::abs(alignment));
        if (text.size() < width) {
            // Positive widths pad on the left: 42 with "{0,5}" gets three spaces in front, and
            // with "{0,-5}" three behind.
            if (alignment > 0)
                text.insert(0, width - text.size(), ' ');
            else
                text.append(width - text.size(), ' ');
        }
        out += text;
        // Leaves i on the closing brace; the loop's own increment steps past it.
        i = close;
    }
    return out;
}

}  // namespace engine
