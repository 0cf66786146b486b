#pragma once

#include <stdexcept>
#include <utility>

namespace framework {

// A pointer-like value that is never null once built.
template <class T>
class NotNull {
public:
    NotNull(T maybeNull) : mValue(std::move(maybeNull)) {  // NOLINT: implicit on purpose
        if (mValue == nullptr) throw std::invalid_argument("Value cannot be null. (Parameter 'maybeNull')");
    }
    const T& Value() const { return mValue; }
    operator T() const { return mValue; }  // NOLINT: implicit on purpose

    T mValue;
};

}  // namespace framework
