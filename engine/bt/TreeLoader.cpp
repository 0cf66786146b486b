/*
 * Turns a JSON tree document into linked tasks and keeps named documents for later use. BuildTree
 * hands the root node to TreeBuilder, which creates each task through TaskRegistry, lets a
 * BindVisitor fill its parameters and then recurses into the children. Problems are appended to a
 * shared error list instead of stopping the work, so one pass can report many; if it added any,
 * BuildTree returns no tree. ExternalBehavior checks only the outer shape and the variables of a
 * document, so faults inside its nodes show up when the tree is built.
 */
#include "engine/bt/TreeLoader.h"

#include <set>

#include "engine/assets/Asset.h"
#include "engine/bt/TaskRegistry.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace engine::bt {

namespace {

std::string Shorten(const std::string& s) {
    return LogSafe(s, 80);
}

// Reads one node's parameters from its JSON object and binds the shared ones.
class BindVisitor : public ParamVisitor {
public:
    BindVisitor(const nlohmann::json& node, const std::string& where, const VariableSet& variables,
                const VariableSet& globals, std::vector<std::string>& errors)
        : node_(node), where_(where), variables_(variables), globals_(globals), errors_(errors) {}

    // The comma expression stores the value and yields true; on a mismatch v keeps its default.
    void Param(std::string_view name, bool& v) override {
        Plain(
            name, [&](const nlohmann::json& j) { return j.is_boolean() ? (v = j.get<bool>(), true) : false; },
            "true or false");
    }
    // A number written as 3.0 is refused, because the JSON library holds it as floating point and
    // ReadInt takes integers only.
    void Param(std::string_view name, int& v) override {
        Plain(
            name, [&](const nlohmann::json& j) { return ReadInt(j, v); }, "a whole number");
    }
    // Whole numbers are accepted too, so 2 reads as 2.0.
    void Param(std::string_view name, float& v) override {
        Plain(
            name, [&](const nlohmann::json& j) { return j.is_number() ? (v = j.get<float>(), true) : false; },
            "a number");
    }
    void Param(std::string_view name, std::string& v) override {
        Plain(
            name,
            [&](const nlohmann::json& j) { return j.is_string() ? (v = j.get<std::string>(), true) : false; },
            "a text");
    }
    void Param(std::string_view name, glm::vec3& v) override {
        Plain(
            name,
            [&](const nlohmann::json& j) {
                if (!j.is_array() || j.size() != 3) return false;
                // All three elements are checked before v is written, so a bad one leaves the
                // default whole.
                for (const auto& e : j)
                    if (!e.is_number()) return false;
                v = glm::vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
                return true;
            },
            "[x, y, z]");
    }
    void Param(std::string_view name, std::vector<int>& v) override {
        Plain(
            name,
            [&](const nlohmann::json& j) {
                if (!j.is_array() || j.size() > 256) return false;
                // Filled on the side, so a bad element halfway through the list does not leave v
                // partly read.
                std::vector<int> out;
                for (const auto& e : j) {
                    int i = 0;
                    if (!ReadInt(e, i)) return false;
                    out.push_back(i);
                }
                v = std::move(out);
                return true;
            },
            "a list of whole numbers");
    }
    // A parameter is either a binding, {"var": NAME} or {"global": NAME}, or a literal that the
    // variable reads itself. When the key is absent the default stays and nothing is bound.
    void Param(std::string_view name, SharedVariableBase& v) override {
        known_.emplace(name);
        auto it = node_.find(std::string(name));
        if (it == node_.end()) return;
        const nlohmann::json& j = *it;
        // The object must have exactly one key; {"var": "a", "x": 1} is not a binding and goes on
        // to SetLiteral.
        if (j.is_object() && j.size() == 1 && (j.contains("var") || j.contains("global"))) {
            const bool global = j.contains("global");
            const nlohmann::json& ref = global ? j["global"] : j["var"];
            if (!ref.is_string()) return Error(name, "a variable name must be a text");
            const std::string varName = ref.get<std::string>();
            VariablePtr slot = (global ? globals_ : variables_).Find(varName);
            if (!slot)
                return Error(name, std::string(global ? "global" : "variable") + " \"" + varName +
                                       "\" is not declared");
            // SharedVariable<T>::Value calls std::get<T> on the slot without a check of its own,
            // so a slot of another type must be refused here. A parameter without a type, such as
            // SharedAny, takes any slot.
            if (v.type() && *v.type() != slot->type)
                return Error(name, std::string(global ? "global" : "variable") + " \"" + varName +
                                       "\" is a " + VariableTypeName(slot->type) +
                                       ", the parameter takes a " + VariableTypeName(*v.type()));
            v.Bind(slot);
            return;
        }
        std::string why;
        if (!v.SetLiteral(j, why)) Error(name, why);
    }

    const std::set<std::string, std::less<>>& known() const { return known_; }

private:
    // The range is tested in 64 bits before narrowing, so 3000000000 is refused instead of being
    // cut down to an int.
    static bool ReadInt(const nlohmann::json& j, int& v) {
        if (!j.is_number_integer()) return false;
        auto i = j.get<std::int64_t>();
        if (i < INT32_MIN || i > INT32_MAX) return false;
        v = static_cast<int>(i);
        return true;
    }
    template <class F>
    void Plain(std::string_view name, F read, const char* want) {
        // Noted even when the node lacks the key, so known_ holds the names the task declares, not
        // those the file uses.
        known_.emplace(name);
        auto it = node_.find(std::string(name));
        if (it == node_.end()) return;
        // Plain parameters have no slot to bind. This test gives such a node a clearer message
        // than the type mismatch below would.
        if (it->is_object() && (it->contains("var") || it->contains("global")))
            return Error(name, "cannot be bound to a variable");
        if (!read(*it)) Error(name, std::string("expected ") + want + ", got " + ShortDump(*it));
    }
    void Error(std::string_view name, const std::string& what) {
        errors_.push_back(where_ + ": parameter \"" + std::string(name) + "\": " + what);
    }

    // These refer to arguments and locals of TreeBuilder::Build, so a visitor must not outlive the
    // handling of its one node.
    const nlohmann::json& node_;
    const std::string& where_;
    const VariableSet& variables_;
    const VariableSet& globals_;
    std::vector<std::string>& errors_;
    std::set<std::string, std::less<>> known_;
};

}  // namespace

// Builds one tree per instance, because count_ adds up nodes over the whole recursion. Task and
// ParentTask name it as a friend so that it can set their private links and children.
class TreeBuilder {
public:
    TreeBuilder(BehaviorTree* owner, const VariableSet& variables, const VariableSet& globals,
                std::vector<std::string>& errors)
        : owner_(owner), variables_(variables), globals_(globals), errors_(errors) {}

    // Returns null when no task can be made for the node. Other problems are only recorded and the
    // task is still returned, so that its children are checked as well. The path grows by child
    // index: the third child of the root's first child is root/0/2.
    std::unique_ptr<Task> Build(const nlohmann::json& node, const std::string& path, int depth,
                                ParentTask* parent, std::vector<Task*>& tasks) {
        std::string where = "node " + path;
        if (!node.is_object()) {
            errors_.push_back(where + ": a node is an object {\"type\", ...}");
            return nullptr;
        }
        // The message is added only for the first node over the limit; later ones return null
        // quietly, which keeps a huge file from flooding the error list.
        if (++count_ > TreeLimits::kMaxNodes) {
            if (count_ == TreeLimits::kMaxNodes + 1)
                errors_.push_back("the tree has more than " + std::to_string(TreeLimits::kMaxNodes) +
                                  " nodes");
            return nullptr;
        }
        // Returning here also stops the descent, so the limit bounds the recursion of Build
        // itself.
        if (depth > TreeLimits::kMaxDepth) {
            errors_.push_back(where + ": deeper than " + std::to_string(TreeLimits::kMaxDepth) + " levels");
            return nullptr;
        }
        auto typeIt = node.find("type");
        if (typeIt == node.end() || !typeIt->is_string()) {
            errors_.push_back(where + ": no \"type\"");
            return nullptr;
        }
        const std::string type = typeIt->get<std::string>();
        std::string label;
        if (auto n = node.find("name"); n != node.end()) {
            if (!n->is_string())
                errors_.push_back(where + ": \"name\" must be a text");
            else
                label = n->get<std::string>();
        }
        where += " (" + Shorten(type) + (label.empty() ? "" : " \"" + Shorten(label) + "\"") + ")";
        std::unique_ptr<Task> task = TaskRegistry::Instance().Create(type);
        if (!task) {
            errors_.push_back(where + ": unknown task type \"" + Shorten(type) + "\"");
            return nullptr;
        }
        // The links and names are in place before VisitParams and CheckParams run on the task.
        task->owner_ = owner_;
        task->parent_ = parent;
        task->typeName_ = type;
        task->friendlyName_ = label;
        // Added before the recursion below, so a parent comes ahead of its children in the list.
        // The pointers do not own; the tasks belong to the tree.
        tasks.push_back(task.get());

        BindVisitor binder(node, where, variables_, globals_, errors_);
        task->VisitParams(binder);
        // Runs after VisitParams, which fills known(). A misspelt key is thereby reported instead
        // of silently leaving the parameter at its default.
        for (const auto& item : node.items()) {
            const std::string& key = item.key();
            if (key == "type" || key == "name" || key == "children") continue;
            if (!binder.known().count(key))
                errors_.push_back(where + ": unknown parameter \"" + Shorten(key) + "\"");
        }
        if (std::string why = task->CheckParams(); !why.empty()) errors_.push_back(where + ": " + why);

        const nlohmann::json* children = nullptr;
        if (auto c = node.find("children"); c != node.end()) {
            if (!c->is_array())
                errors_.push_back(where + ": \"children\" must be a list");
            else
                children = &*c;
        }
        const std::size_t n = children ? children->size() : 0;
        // A leaf with an empty "children" list passes; only actual entries are an error.
        if (!task->IsParent()) {
            if (n > 0) errors_.push_back(where + ": a " + type + " has no children");
            return task;
        }
        // The cast is valid because IsParent() is true only after the ParentTask constructor has
        // set the flag.
        auto* p = static_cast<ParentTask*>(task.get());
        // A wrong count does not end the work, so nodes below are still checked. A decorator with
        // 2 children is told it takes exactly 1, a composite with none that it takes at least 1.
        if (n < static_cast<std::size_t>(p->MinChildren()) ||
            n > static_cast<std::size_t>(p->MaxChildren())) {
            errors_.push_back(where + ": has " + std::to_string(n) + " children, takes " +
                              (p->MaxChildren() == 1 ? std::string("exactly 1")
                                                     : "at least " + std::to_string(p->MinChildren())));
        }
        for (std::size_t i = 0; i < n; ++i) {
            auto c = Build((*children)[i], path + "/" + std::to_string(i), depth + 1, p, tasks);
            // A skipped child shifts the later ones down, but its error makes BuildTree discard
            // the whole tree, so no caller gets the gap.
            if (c) p->children_.push_back(std::move(c));
        }
        return task;
    }

private:
    BehaviorTree* owner_;
    const VariableSet& variables_;
    const VariableSet& globals_;
    std::vector<std::string>& errors_;
    std::size_t count_ = 0;
};

// All or nothing: the result has a root and its tasks, or is empty with at least one new error.
// Variables must be declared by the caller beforehand; the "variables" field is accepted here but
// not read.
BuiltTree BuildTree(const nlohmann::json& doc, BehaviorTree* owner, const VariableSet& variables,
                    const VariableSet& globals, std::vector<std::string>& errors) {
    BuiltTree out;
    // The caller's list may already hold errors, so success is judged by growth, not by emptiness.
    const std::size_t before = errors.size();
    if (!doc.is_object() || !doc.contains("root")) {
        errors.push_back("a tree file is {\"variables\": [...], \"root\": {...}}");
        return out;
    }
    for (const auto& item : doc.items()) {
        if (item.key() != "root" && item.key() != "variables")
            errors.push_back("unknown field \"" + Shorten(item.key()) + "\"");
    }
    TreeBuilder builder(owner, variables, globals, errors);
    out.root = builder.Build(doc["root"], "root", 0, nullptr, out.tasks);
    if (errors.size() != before) {
        out.root.reset();
        // These point into the tree just destroyed and must go with it.
        out.tasks.clear();
    }
    return out;
}

bool IsGlobalsDocument(const nlohmann::json& doc) {
    return doc.is_object() && doc.contains("globals");
}

// Does a trial build with no owner and a temporary variable set, then throws the tree away, so
// tasks must be able to take their parameters without an owner. If the variables cannot be
// declared the nodes are still checked, which may add errors about undeclared names.
bool CheckTreeDocument(const nlohmann::json& doc, const VariableSet& globals,
                       std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    VariableSet variables;
    std::string why;
    if (doc.is_object() && doc.contains("variables") && !variables.DeclareFromJson(doc["variables"], why))
        errors.push_back(why);
    BuildTree(doc, nullptr, variables, globals, errors);
    return errors.size() == before;
}

// A failed variable declaration gives null, so an ExternalBehavior that exists has its variables
// declared. The document is kept as JSON for building tasks later.
std::shared_ptr<const ExternalBehavior> ExternalBehavior::FromJson(std::string name, nlohmann::json doc,
                                                                   std::vector<std::string>& errors) {
    if (!doc.is_object() || !doc.contains("root")) {
        errors.push_back("a tree file is {\"variables\": [...], \"root\": {...}}");
        return nullptr;
    }
    auto out = std::shared_ptr<ExternalBehavior>(new ExternalBehavior());
    std::string why;
    if (doc.contains("variables") && !out->variables_.DeclareFromJson(doc["variables"], why)) {
        errors.push_back(why);
        return nullptr;
    }
    out->name_ = std::move(name);
    out->doc_ = std::move(doc);
    return out;
}

TAMBLE_REGISTER_RESET("engine.bt.library", [] { BehaviorLibrary::Instance().Reset(); });

BehaviorLibrary& BehaviorLibrary::Instance() {
    static BehaviorLibrary instance;
    return instance;
}

// A document that fails is logged and leaves an earlier tree of the same name in place. One that
// succeeds replaces the entry, while holders of the old shared pointer keep their tree alive.
std::shared_ptr<const ExternalBehavior> BehaviorLibrary::Add(const std::string& name,
                                                             const nlohmann::json& doc) {
    std::vector<std::string> errors;
    auto tree = ExternalBehavior::FromJson(name, doc, errors);
    if (!tree) {
        for (const auto& e : errors) Log::Error("Behavior tree " + name + ": " + e);
        return nullptr;
    }
    trees_[name] = tree;
    return tree;
}

std::shared_ptr<const ExternalBehavior> BehaviorLibrary::Add(const BehaviourTreeAsset& asset) {
    return Add(asset.name(), asset.json());
}

std::shared_ptr<const ExternalBehavior> BehaviorLibrary::Find(std::string_view name) const {
    auto it = trees_.find(name);
    return it == trees_.end() ? nullptr : it->second;
}

}  // namespace engine::bt
