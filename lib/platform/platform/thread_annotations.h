// Clang's thread-safety attributes, so that what each lock guards is said
// in the code and checked by -Wthread-safety. Other compilers (GCC, mingw)
// see nothing.
#pragma once

#if defined(__clang__)
#  define RAKO_TSA(x) __attribute__((x))
#else
#  define RAKO_TSA(x)
#endif

#define CAPABILITY(x)             RAKO_TSA(capability(x))
#define SCOPED_CAPABILITY         RAKO_TSA(scoped_lockable)
#define GUARDED_BY(x)             RAKO_TSA(guarded_by(x))
#define PT_GUARDED_BY(x)          RAKO_TSA(pt_guarded_by(x))
#define REQUIRES(...)             RAKO_TSA(requires_capability(__VA_ARGS__))
#define ACQUIRE(...)              RAKO_TSA(acquire_capability(__VA_ARGS__))
#define RELEASE(...)              RAKO_TSA(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...)          RAKO_TSA(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...)             RAKO_TSA(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x)      RAKO_TSA(assert_capability(x))
#define RETURN_CAPABILITY(x)      RAKO_TSA(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS RAKO_TSA(no_thread_safety_analysis)
