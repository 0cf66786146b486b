#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A handler's key: the owner and the name of the operation it stands for.
struct EventKey {
    const void* owner = nullptr;
    std::string op;
    friend bool operator==(const EventKey&, const EventKey&) = default;
};

// Multicast event with keyed handlers. Adding a key that is present changes nothing; Invoke walks a
// snapshot taken when it starts, in subscription order, so handlers may add and remove handlers.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    bool Add(EventKey key, Handler fn) {
        if (!fn || Contains(key.owner, key.op)) return false;
        auto next = std::make_shared<List>(list_ ? *list_ : List{});
        next->push_back({std::move(key), std::move(fn)});
        list_ = std::move(next);
        return true;
    }
    bool Add(const void* owner, std::string op, Handler fn) {
        return Add(EventKey{owner, std::move(op)}, std::move(fn));
    }
    bool Remove(const void* owner, std::string_view op) {
        if (!Contains(owner, op)) return false;
        auto next = std::make_shared<List>();
        for (auto& e : *list_)
            if (!(e.key.owner == owner && e.key.op == op)) next->push_back(e);
        list_ = std::move(next);
        return true;
    }
    bool Remove(const EventKey& key) { return Remove(key.owner, key.op); }
    int RemoveOwner(const void* owner) {
        if (!list_) return 0;
        auto next = std::make_shared<List>();
        for (auto& e : *list_)
            if (e.key.owner != owner) next->push_back(e);
        int removed = static_cast<int>(list_->size() - next->size());
        list_ = std::move(next);
        return removed;
    }
    bool Contains(const void* owner, std::string_view op) const {
        if (!list_) return false;
        for (auto& e : *list_)
            if (e.key.owner == owner && e.key.op == op) return true;
        return false;
    }
    void Invoke(Args... args) const {
        std::shared_ptr<const List> snapshot = list_;
        if (!snapshot) return;
        for (auto& e : *snapshot) e.fn(args...);
    }
    // The handlers as Invoke would call them now, for callers that guard each one on its own.
    std::vector<Handler> Handlers() const {
        std::vector<Handler> out;
        if (list_)
            for (auto& e : *list_) out.push_back(e.fn);
        return out;
    }
    int Count() const { return list_ ? static_cast<int>(list_->size()) : 0; }
    void Clear() { list_.reset(); }

private:
    struct Entry {
        EventKey key;
        Handler fn;
    };
    using List = std::vector<Entry>;
    std::shared_ptr<const List> list_;
};

}  // namespace engine
