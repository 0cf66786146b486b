#pragma once

#include <string>

namespace Tamble {

// Text markup of the client.
class ClientUtil {
public:
    // Bracket tokens ("[JB]", "[HX]", ...) become inline icon quads of `size` pixels.
    static std::string ItemDescProcess(const std::string& desc, int size);
};

}  // namespace Tamble
