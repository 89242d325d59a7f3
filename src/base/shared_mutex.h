// A lock many may read under and one may write under.
//
// On Windows it is the system's own slim reader/writer lock: the pthread read/write lock that
// mingw's std::shared_mutex sits on is made lazily on its first use, and two threads taking it
// for the first time at once can both go on as if they held it (a read of a list being replaced
// was seen to crash under Wine). Elsewhere it is std::shared_mutex.
//
// Neither may be taken for reading twice by one thread: a writer waiting in between blocks both.
#pragma once

#ifdef _WIN32

namespace quorvex {

class SharedMutex {
 public:
  SharedMutex() = default;
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  void lock();
  bool try_lock();
  void unlock();
  void lock_shared();
  bool try_lock_shared();
  void unlock_shared();

 private:
  void* lock_ = nullptr;  // an SRWLOCK, whose initial state is all zero
};

}  // namespace quorvex

#else

#include <shared_mutex>

namespace quorvex {

using SharedMutex = std::shared_mutex;

}  // namespace quorvex

#endif
