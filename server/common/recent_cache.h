#pragma once
// The last few records read or closed, by id: what is asked for again soon after it left the
// working set (a finished game's last state, a table that has just closed) is served without
// a trip to the store, while the history as a whole stays on disk.

#include <QString>
#include <cstddef>
#include <deque>
#include <map>

namespace vorta::server {

template <class T> class RecentCache {
public:
    explicit RecentCache(std::size_t capacity) : _capacity(capacity) {}

    T* find(const QString& id) {
        const auto it = _items.find(id);
        return it == _items.end() ? nullptr : &it->second;
    }
    // Takes the record in, in place of any of the same id, and lets the oldest go beyond the
    // capacity. A pointer handed out stays good until that many newer records came in.
    T& put(const QString& id, T value) {
        auto [it, fresh] = _items.insert_or_assign(id, std::move(value));
        if (fresh) _order.push_back(id);
        while (_items.size() > _capacity && !_order.empty()) {
            _items.erase(_order.front());
            _order.pop_front();
        }
        return it->second;
    }
    void erase(const QString& id) {
        if (_items.erase(id) == 0) return;
        std::erase(_order, id);
    }
    template <class Pred> void erase_if(Pred pred) {
        std::erase_if(_items, [&](const auto& kv) { return pred(kv.second); });
        std::erase_if(_order, [&](const QString& id) { return !_items.contains(id); });
    }

private:
    std::size_t _capacity;
    std::map<QString, T> _items;
    std::deque<QString> _order; // oldest first
};

} // namespace vorta::server
