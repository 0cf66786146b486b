#pragma once

#include <string>

#include "engine/core/Engine.h"

namespace engine {

struct CommandLine {
    EngineOptions options;
    bool help = false;
    bool ok = true;
    std::string error;  // why parsing failed
    std::string uiPreview;  // --ui-preview NAME (with --dev): one window layout over an empty scene

    static CommandLine Parse(int argc, const char* const* argv);
    static std::string Usage(const std::string& program);
};

}  // namespace engine
