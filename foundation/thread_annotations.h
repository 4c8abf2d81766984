// Lock annotations checked by clang's -Wthread-safety (the sanitizer build uses clang);
// other compilers see plain code.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define POS_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define POS_THREAD_ANNOTATION(x)
#endif

#define POS_CAPABILITY(x) POS_THREAD_ANNOTATION(capability(x))
#define POS_SCOPED_CAPABILITY POS_THREAD_ANNOTATION(scoped_lockable)
#define POS_GUARDED_BY(x) POS_THREAD_ANNOTATION(guarded_by(x))
#define POS_PT_GUARDED_BY(x) POS_THREAD_ANNOTATION(pt_guarded_by(x))
#define POS_REQUIRES(...) POS_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define POS_ACQUIRE(...) POS_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define POS_RELEASE(...) POS_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define POS_EXCLUDES(...) POS_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

/// std::mutex with annotations, so clang checks what it guards.
class POS_CAPABILITY("mutex") Mutex {
 public:
  void Lock() POS_ACQUIRE() { mutex_.lock(); }
  void Unlock() POS_RELEASE() { mutex_.unlock(); }

 private:
  friend class ConditionVariable;
  std::mutex mutex_;
};

/// Holds a Mutex for its scope.
class POS_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) POS_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~MutexLock() POS_RELEASE() { mutex_.Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

/// A condition variable for Mutex: a wait releases the mutex and holds it again on return.
/// Wake-ups may be spurious, so callers wait in a loop on their condition.
class ConditionVariable {
 public:
  void Wait(Mutex& mutex) POS_REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    condition_.wait(lock);
    lock.release();  // the caller still holds it
  }
  /// Returns false when `deadline` passed without a notification.
  bool WaitUntil(Mutex& mutex, std::chrono::steady_clock::time_point deadline) POS_REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    const bool notified = condition_.wait_until(lock, deadline) == std::cv_status::no_timeout;
    lock.release();
    return notified;
  }
  void NotifyAll() { condition_.notify_all(); }

 private:
  std::condition_variable condition_;
};
