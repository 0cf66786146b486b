#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/bt/Variables.h"

namespace engine::bt {

// A task parameter that holds its own value or is bound to a tree or global variable, whose slot it then
// reads and writes.
class SharedVariableBase {
public:
    virtual ~SharedVariableBase() = default;
    // The variable type it holds; none: any type, and only a binding makes sense.
    virtual std::optional<VariableType> type() const = 0;
    // Stores a literal of the tree file; false with a reason.
    virtual bool SetLiteral(const nlohmann::json& j, std::string& error) = 0;

    void Bind(VariablePtr slot) { slot_ = std::move(slot); }
    bool IsBound() const { return slot_ != nullptr; }
    const VariablePtr& slot() const { return slot_; }

protected:
    VariablePtr slot_;
};

namespace detail {
template <class T, class V>
struct AlternativeIndex;
template <class T, class... Ts>
struct AlternativeIndex<T, std::variant<Ts...>> {
    static constexpr std::size_t value = [] {
        constexpr bool same[] = {std::is_same_v<T, Ts>...};
        for (std::size_t i = 0; i < sizeof...(Ts); ++i)
            if (same[i]) return i;
        return sizeof...(Ts);
    }();
};
}  // namespace detail

template <class T>
constexpr VariableType kVariableTypeOf =
    static_cast<VariableType>(detail::AlternativeIndex<T, VariableValue>::value);

template <class T>
class SharedVariable : public SharedVariableBase {
public:
    SharedVariable() = default;
    SharedVariable(T value) : own_(std::move(value)) {}

    std::optional<VariableType> type() const override { return kVariableTypeOf<T>; }
    bool SetLiteral(const nlohmann::json& j, std::string& error) override {
        VariableValue v;
        if (!ValueFromJson(kVariableTypeOf<T>, j, v, error)) return false;
        own_ = std::get<T>(v);
        return true;
    }

    // The loader binds only slots of type T, so the alternative always matches.
    const T& Value() const { return slot_ ? std::get<T>(slot_->value) : own_; }
    void SetValue(T value) {
        if (slot_)
            slot_->value = std::move(value);
        else
            own_ = std::move(value);
    }

private:
    T own_{};
};

using SharedBool = SharedVariable<bool>;
using SharedInt = SharedVariable<int>;
using SharedFloat = SharedVariable<float>;
using SharedString = SharedVariable<std::string>;
using SharedVector3 = SharedVariable<glm::vec3>;
using SharedGameObject = SharedVariable<Ref<GameObject>>;

// A parameter bound to a variable of any type (event arguments are stored through these).
class SharedAny : public SharedVariableBase {
public:
    std::optional<VariableType> type() const override { return std::nullopt; }
    bool SetLiteral(const nlohmann::json&, std::string& error) override {
        error = "takes a variable ({\"var\": NAME} or {\"global\": NAME}), not a literal";
        return false;
    }
    // Converts to the bound variable's type; false when unbound or incompatible.
    bool SetValue(const VariableValue& value) {
        if (!slot_) return false;
        VariableValue converted;
        if (!ConvertValue(value, slot_->type, converted)) return false;
        slot_->value = std::move(converted);
        return true;
    }
};

}  // namespace engine::bt
