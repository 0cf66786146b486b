#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/save/SaveWire.h"

namespace savetest {

inline std::string Hex(std::string_view bytes) {
    std::ostringstream s;
    static const char* digits = "0123456789ABCDEF";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) s << ' ';
        auto b = static_cast<uint8_t>(bytes[i]);
        s << digits[b >> 4] << digits[b & 15];
    }
    return s.str();
}

inline std::string Hex(const Tamble::save::Span& s) {
    return Hex(std::string_view(reinterpret_cast<const char*>(s.data), size_t(s.size)));
}

inline Tamble::save::Span SpanOf(std::string_view bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size())};
}

// Empty when equal; else where the two byte strings first differ, with context.
inline std::string FirstDifference(std::string_view a, std::string_view b) {
    if (a == b) return {};
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    size_t from = i < 16 ? 0 : i - 16;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at " + std::to_string(i) + ": " + Hex(a.substr(from, 40)) + " | " +
           Hex(b.substr(from, 40));
}

// Every occurrence of `field` directly inside `msg`, in file order.
inline std::vector<Tamble::save::Field> Fields(Tamble::save::Span msg, int field) {
    std::vector<Tamble::save::Field> out;
    Tamble::save::FieldCursor c(msg);
    Tamble::save::Field f;
    bool more = true;
    while (c.Next(f, more) && more)
        if (f.number == field) out.push_back(f);
    return out;
}

// The content of occurrence `index` of a length-delimited `field`; empty span if missing.
inline Tamble::save::Span Child(Tamble::save::Span msg, int field, size_t index = 0) {
    auto all = Fields(msg, field);
    if (index >= all.size()) return {};
    return all[index].bytes;
}

}  // namespace savetest
