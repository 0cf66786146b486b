#pragma once

#include <string>
#include <vector>

namespace bundler {

// A behaviour-tree asset met while building: its content path and bytes.
struct TreeFile {
    std::string path;
    std::string bytes;
};

// Checks every tree file of the content against the one globals file among them: unknown task types,
// unknown parameters and unbound variables fail the build, each error naming the file and the node.
void CheckTreeFiles(const std::vector<TreeFile>& files, std::vector<std::string>& errors);

}  // namespace bundler
