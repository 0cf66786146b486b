/*
 * Turns separated text into typed values and typed values back into separated text. String2TArray
 * cuts the input and hands each piece to Convert, which picks a parser by type at compile time and
 * reports failure as an empty optional plus a reason. TArray2String joins what ToText yields for
 * each element. No state is kept between calls.
 */
#pragma once

#include <charconv>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TypeName.h"

namespace framework {

// Text to typed arrays and back.
class UIUtil {
public:
    // Splits at every separator (empty pieces stay); a piece that does not convert is logged and skipped.
    template <class T>
    static std::vector<T> String2TArray(std::string_view str, char separator) {
        std::vector<T> out;
        // Without this, empty text would count as one empty piece: a string list would gain an
        // empty element and an int list would log an error.
        if (str.empty()) return out;
        size_t start = 0;
        for (;;) {
            size_t end = str.find(separator, start);
            std::string_view piece =
                str.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            std::string why;
            if (std::optional<T> v = Convert<T>(piece, why))
                out.push_back(*v);
            else
                engine::Log::Error("StringToTArray error " + why + " : cant not change " +
                                   std::string(piece) + " to " + TypeFullName<T>());
            // Tested after the piece is handled, so the text behind the last separator counts too:
            // "1,2," read as int logs an error for the empty third piece and returns 1 and 2.
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        return out;
    }

    template <class T>
    static std::string TArray2String(const std::vector<T>& data, char separator) {
        std::string out;
        for (size_t i = 0; i < data.size(); ++i) {
            // Written before each element but the first, so there is no trailing separator to read
            // back as an extra empty piece.
            if (i) out += separator;
            out += ToText(data[i]);
        }
        return out;
    }

private:
    template <class T>
    static std::string TypeFullName() {
        if constexpr (std::is_same_v<T, int>) return "System.Int32";
        if constexpr (std::is_same_v<T, long long> || std::is_same_v<T, long>) return "System.Int64";
        if constexpr (std::is_same_v<T, unsigned>) return "System.UInt32";
        if constexpr (std::is_same_v<T, float>) return "System.Single";
        if constexpr (std::is_same_v<T, double>) return "System.Double";
        if constexpr (std::is_same_v<T, bool>) return "System.Boolean";
        if constexpr (std::is_same_v<T, std::string>) return "System.String";
        return engine::ShortTypeName<T>();
    }

    template <class T>
    static std::optional<T> Convert(std::string_view piece, std::string& why) {
        if constexpr (std::is_same_v<T, std::string>) {
            return std::string(piece);
        } else if constexpr (std::is_same_v<T, bool>) {
            // Blanks are not trimmed for booleans, so " true" fails although " 7" is accepted as
            // an int.
            if (piece == "True" || piece == "true" || piece == "TRUE") return true;
            if (piece == "False" || piece == "false" || piece == "FALSE") return false;
            why = "String was not recognized as a valid Boolean.";
            return std::nullopt;
        } else {
            // Surrounding blanks are allowed, like the standard number parse.
            while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
            while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
            // from_chars takes a minus sign but rejects a leading plus, so the plus is dropped
            // here.
            if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
            T value{};
            auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
            // The whole piece must be consumed: "12x" stops at the x and is refused, as is "1.5"
            // for int. This comes before the range test, so an oversized number followed by other
            // characters is reported as a format error.
            if (piece.empty() || ec == std::errc::invalid_argument || p != piece.data() + piece.size()) {
                why = "Input string was not in a correct format.";
                return std::nullopt;
            }
            // from_chars leaves value untouched on overflow, so without this test 3000000000 read
            // as a 32-bit int would come back as 0.
            if (ec == std::errc::result_out_of_range) {
                why = "Value was either too large or too small.";
                return std::nullopt;
            }
            return value;
        }
    }

    template <class T>
    static std::string ToText(const T& v) {
        if constexpr (std::is_same_v<T, std::string>) {
            return v;
        } else if constexpr (std::is_same_v<T, bool>) {
            return v ? "True" : "False";
        } else if constexpr (std::is_floating_point_v<T>) {
            // Shortest text that reads back to the same value.
            char buf[64];
            // to_chars writes no terminating null, so the string is built from the range up to p.
            auto [p, ec] = std::to_chars(buf, buf + sizeof(buf), v);
            return ec == std::errc() ? std::string(buf, p) : std::string();
        } else {
            std::ostringstream ss;
            ss << v;
            return ss.str();
        }
    }
};

}  // namespace framework
