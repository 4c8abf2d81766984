// The database lock shared by the command thread and the import thread, annotated so
// clang's -Wthread-safety checks every access to the state it guards.
#pragma once

#include <mutex>

#if defined(__clang__)
#define DB_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define DB_THREAD_ANNOTATION(x)
#endif

#define DB_CAPABILITY(x) DB_THREAD_ANNOTATION(capability(x))
#define DB_SCOPED_CAPABILITY DB_THREAD_ANNOTATION(scoped_lockable)
#define DB_GUARDED_BY(x) DB_THREAD_ANNOTATION(guarded_by(x))
#define DB_REQUIRES(...) DB_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define DB_ACQUIRE(...) DB_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define DB_RELEASE(...) DB_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define DB_EXCLUDES(...) DB_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

class DB_CAPABILITY("mutex") DbMutex {
 public:
  void Lock() DB_ACQUIRE() { mutex_.lock(); }
  void Unlock() DB_RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

/// Holds a DbMutex for the lifetime of the object.
class DB_SCOPED_CAPABILITY DbLock {
 public:
  explicit DbLock(DbMutex& mutex) DB_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~DbLock() DB_RELEASE() { mutex_.Unlock(); }
  DbLock(const DbLock&) = delete;
  DbLock& operator=(const DbLock&) = delete;

 private:
  DbMutex& mutex_;
};
