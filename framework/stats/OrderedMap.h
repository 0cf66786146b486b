#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace framework {

// A small map that enumerates in insertion order; saved dictionaries are
// written in this order. Lookups are linear: the maps it holds are small.
template <class K, class V>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;

    V* Find(const K& key) {
        auto it = Iter(key);
        return it == items_.end() ? nullptr : &it->second;
    }
    const V* Find(const K& key) const {
        auto it =
            std::find_if(items_.begin(), items_.end(), [&](const value_type& e) { return e.first == key; });
        return it == items_.end() ? nullptr : &it->second;
    }
    bool Contains(const K& key) const { return Find(key) != nullptr; }

    // Existing entry or a new one appended with a default value.
    V& operator[](const K& key) {
        if (V* v = Find(key)) return *v;
        items_.emplace_back(key, V{});
        return items_.back().second;
    }
    // Sets the value; a new key goes to the end, an existing one keeps its place.
    void Set(const K& key, V value) { (*this)[key] = std::move(value); }
    bool Remove(const K& key) {
        auto it = Iter(key);
        if (it == items_.end()) return false;
        items_.erase(it);
        return true;
    }
    template <class Pred>
    size_t RemoveIf(Pred pred) {
        auto it = std::remove_if(items_.begin(), items_.end(), pred);
        size_t n = size_t(items_.end() - it);
        items_.erase(it, items_.end());
        return n;
    }
    void Clear() { items_.clear(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    bool operator==(const OrderedMap& o) const { return items_ == o.items_; }

private:
    auto Iter(const K& key) {
        return std::find_if(items_.begin(), items_.end(),
                            [&](const value_type& e) { return e.first == key; });
    }
    std::vector<value_type> items_;
};

}  // namespace framework
