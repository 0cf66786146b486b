#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace framework {

// An ordered list of handlers that keeps duplicates, unlike engine::Event (which keys handlers by
// owner and name and never doubles one). Handlers are known by (owner, name) so they can be taken
// out again; a removal takes out one occurrence. Walks run over a snapshot, so a handler may add
// or remove handlers while the list is walked.
template <class Sig>
class HookList;

template <class R, class... Args>
class HookList<R(Args...)> {
public:
    using Fn = std::function<R(Args...)>;
    struct Entry {
        const void* owner = nullptr;
        std::string name;
        Fn fn;
        bool Is(const void* o, const std::string& n) const { return owner == o && name == n; }
    };

    void Add(const void* owner, std::string name, Fn fn) {
        entries_.push_back({owner, std::move(name), std::move(fn)});
    }
    // Takes out the most recent occurrence, as a multicast event does.
    bool RemoveLast(const void* owner, const std::string& name) {
        for (size_t i = entries_.size(); i-- > 0;) {
            if (!entries_[i].Is(owner, name)) continue;
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
        return false;
    }
    // Takes out the first occurrence, as a list removal does.
    bool RemoveFirst(const void* owner, const std::string& name) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (!entries_[i].Is(owner, name)) continue;
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
        return false;
    }
    size_t Count(const void* owner, const std::string& name) const {
        size_t n = 0;
        for (const Entry& e : entries_) n += e.Is(owner, name) ? 1 : 0;
        return n;
    }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }

    // Every handler in the order added; a by-reference argument is handed through all of them.
    void Invoke(Args... args) const {
        const std::vector<Entry> snapshot = entries_;
        for (const Entry& e : snapshot)
            if (e.fn) e.fn(args...);
    }
    // The handlers as they stand now, for callers that ask them in turn.
    std::vector<Entry> Snapshot() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

}  // namespace framework
