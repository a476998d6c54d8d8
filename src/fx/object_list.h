// The owning, newest-first list that holds the particles and the movers,
// with the one iteration cursor their per-frame updates walk it by.
#pragma once

#include <cstddef>
#include <iterator>
#include <list>
#include <memory>

template <class T>
class ObjectList {
 public:
  ObjectList() = default;
  // The cursor points into this list; a copy or move would carry it away.
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;

  void pushFront(std::unique_ptr<T> item) { items_.push_front(std::move(item)); }

  T* first() {
    cursor_ = items_.begin();
    return next();
  }

  // The item under the cursor, which then moves on; none past the end.
  T* next() {
    if (cursor_ == items_.end()) return nullptr;
    T* item = cursor_->get();
    ++cursor_;
    return item;
  }

  // Takes item out and hands it to the caller; none if it is not held.
  std::unique_ptr<T> remove(const T* item) {
    if (item == nullptr) return nullptr;
    auto found = items_.end();
    // During an iteration the item removed is the one just returned: look
    // there first. Items are unique, so this is the first occurrence too.
    if (cursor_ != items_.begin() && std::prev(cursor_)->get() == item) {
      found = std::prev(cursor_);
    } else {
      for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->get() == item) {
          found = it;
          break;
        }
      }
    }
    if (found == items_.end()) return nullptr;
    if (found == cursor_) ++cursor_;
    std::unique_ptr<T> taken = std::move(*found);
    items_.erase(found);
    return taken;
  }

  void clear() {
    items_.clear();
    cursor_ = items_.end();
  }

  size_t count() const { return items_.size(); }

 private:
  std::list<std::unique_ptr<T>> items_;
  typename std::list<std::unique_ptr<T>>::iterator cursor_ = items_.end();
};
