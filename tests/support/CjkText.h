/*
 * Decodes the text one code point at a time, taking the sequence length from the lead byte, and
 * stops at the first code point inside the listed ranges.
 */
#pragma once

// Whether a UTF-8 text holds a character an English player cannot read: Han ideographs, CJK
// punctuation, kana and full-width forms.
#include <string>

namespace testsupport {

inline bool HasCjk(const std::string& utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        size_t len = 1;
        auto cont = [&](size_t k) {
            return static_cast<char32_t>(static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        };
        // The size checks keep `cont` inside the string. A sequence cut off at the end falls
        // through as a single byte, whose value below 0x100 matches no range.
        if (c >= 0xF0 && i + 3 < utf8.size()) {
            cp = (static_cast<char32_t>(c & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
            len = 4;
        } else if (c >= 0xE0 && i + 2 < utf8.size()) {
            // For example, bytes E4 B8 AD give 0x4000 + 0xE00 + 0x2D = 0x4E2D, a Han ideograph.
            cp = (static_cast<char32_t>(c & 0x0F) << 12) | (cont(1) << 6) | cont(2);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            cp = (static_cast<char32_t>(c & 0x1F) << 6) | cont(1);
            len = 2;
        }
        if ((cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x9FFF) ||
            (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
            (cp >= 0x20000 && cp <= 0x2FFFF))
            return true;
        i += len;
    }
    return false;
}

}  // namespace testsupport
