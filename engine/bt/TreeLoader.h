#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bt/Task.h"
#include "engine/bt/Variables.h"

namespace engine {
class BehaviourTreeAsset;
}

namespace engine::bt {

// A tree file: {"variables": [{"name", "type", "value"}...], "root": node}, a node being
// {"type": <registered task>, "name": <label>, "children": [node...], <parameter>: <value>...} where a
// parameter value is a literal, {"var": NAME} (a variable of the file) or {"global": NAME}.
struct TreeLimits {
    static constexpr std::size_t kMaxNodes = 2048;
    static constexpr int kMaxDepth = 64;
};

// A built tree: its root and every task in pre-order.
struct BuiltTree {
    std::unique_ptr<Task> root;
    std::vector<Task*> tasks;
};

// Makes the tasks of a tree file for `owner` (may be null when only checking), bound to the tree's own
// `variables` and to `globals`. Every problem is reported, each naming its node ("node root/1/0
// (Wait "Pause")"); the result has no root when there was any.
BuiltTree BuildTree(const nlohmann::json& doc, BehaviorTree* owner, const VariableSet& variables,
                    const VariableSet& globals, std::vector<std::string>& errors);

// The whole check of a tree file against the declared globals, as the bundler runs it.
bool CheckTreeDocument(const nlohmann::json& doc, const VariableSet& globals,
                       std::vector<std::string>& errors);

// True for a globals file ({"globals": [...]}) rather than a tree.
bool IsGlobalsDocument(const nlohmann::json& doc);

// A tree asset ready to be put on objects: its document and declared variables.
class ExternalBehavior {
public:
    // Null, with the reasons, when the document is not a tree file or its variables are bad.
    static std::shared_ptr<const ExternalBehavior> FromJson(std::string name, nlohmann::json doc,
                                                            std::vector<std::string>& errors);
    const std::string& name() const { return name_; }
    const nlohmann::json& json() const { return doc_; }
    const VariableSet& variables() const { return variables_; }

private:
    std::string name_;
    nlohmann::json doc_;
    VariableSet variables_;
};

// Tree assets by name, for the "externalBehavior" field of trees.
class BehaviorLibrary {
public:
    static BehaviorLibrary& Instance();
    // Logs and returns null when the document is not a tree file.
    std::shared_ptr<const ExternalBehavior> Add(const std::string& name, const nlohmann::json& doc);
    std::shared_ptr<const ExternalBehavior> Add(const BehaviourTreeAsset& asset);
    std::shared_ptr<const ExternalBehavior> Find(std::string_view name) const;
    void Reset() { trees_.clear(); }

private:
    std::map<std::string, std::shared_ptr<const ExternalBehavior>, std::less<>> trees_;
};

}  // namespace engine::bt
