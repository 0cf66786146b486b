/*
 * Tests a bundle name first by its characters and then by its path segments, and returns the first
 * problem as text, with an empty text meaning that the name passed.
 */
#include "engine/assets/BundleName.h"

namespace engine {

std::string BundleNameProblem(std::string_view name) {
    if (name.empty()) return "empty name";
    if (name.size() > 200) return "name longer than 200 characters";
    if (name.front() == '/') return "absolute path";
    for (char c : name) {
        if (c == '\\') return "backslash in name";
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '.' || c == '/' || c == '-';
        if (!ok) return "character outside [A-Za-z0-9_./-]";
    }
    // Refuses two dots in a row anywhere, so "a..b" fails as well as "../a".
    if (name.find("..") != std::string_view::npos) return "\"..\" in name";
    size_t start = 0;
    // The "<=" catches a trailing slash: for "a/", start reaches 2, the size of the name, and the
    // segment there is empty.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view seg = name.substr(start, end - start);
        if (seg.empty()) return "empty path segment";
        if (seg == ".") return "\".\" path segment";
        start = end + 1;
    }
    return {};
}

bool IsSafeBundleName(std::string_view name) {
    return BundleNameProblem(name).empty();
}

}  // namespace engine
