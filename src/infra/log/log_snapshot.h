#pragma once
// A shared pointer that one thread may replace while others take copies of it. The lock
// is held only for the reference-count change of the copy, never while the object is
// used, so readers do not wait on each other's work. (std::atomic<std::shared_ptr> of
// libstdc++ 12 is not understood by ThreadSanitizer, hence this small form.)
#include <memory>
#include <mutex>

template <class T>
class TSharedSnapshot {
 public:
  TSharedSnapshot() = default;
  explicit TSharedSnapshot(std::shared_ptr<T> p) : fPtr(std::move(p)) {}
  TSharedSnapshot(const TSharedSnapshot&) = delete;
  TSharedSnapshot& operator=(const TSharedSnapshot&) = delete;

  std::shared_ptr<T> load() const {
    std::lock_guard lock(fLock);
    return fPtr;
  }
  // The old object is released outside the lock.
  void store(std::shared_ptr<T> p) { exchange(std::move(p)); }
  std::shared_ptr<T> exchange(std::shared_ptr<T> p) {
    std::lock_guard lock(fLock);
    fPtr.swap(p);
    return p;
  }

 private:
  mutable std::mutex fLock;
  std::shared_ptr<T> fPtr;
};
