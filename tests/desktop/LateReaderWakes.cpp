// Preloaded into the game by wayland_test.py's row exit-late-wakes: each of
// Qt's Wayland reading threads, woken from a wait, takes 100 ms before it
// looks at what woke it, as on a machine too busy to run it at once. Qt
// 6.4 then stops them at the end with a read still prepared for the first
// that it never makes or cancels, and the second waits for it for ever:
// the row checks that the game ends all the same.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace {

using Wait = int (*)(pthread_cond_t *, pthread_mutex_t *);

constexpr long kLateNs = 100'000'000;

bool inWaylandThread()
{
    // Qt names both after their class, cut to the kernel's 15 characters.
    char name[16] = "";
    return ::syscall(SYS_gettid) != ::getpid() && ::pthread_getname_np(::pthread_self(), name, sizeof name) == 0 &&
        std::strncmp(name, "WaylandEventThr", 15) == 0;
}

} // namespace

// Takes the place of the C library's own, hence its name.
extern "C" __attribute__((visibility("default"))) int pthread_cond_wait(pthread_cond_t *cond, pthread_mutex_t *mutex)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym's own type pun
    static const auto wait = reinterpret_cast<Wait>(::dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
    const int result = wait(cond, mutex);
    if (inWaylandThread()) {
        // Without the lock, as a thread not yet running would hold none.
        ::pthread_mutex_unlock(mutex);
        const timespec late{0, kLateNs};
        ::nanosleep(&late, nullptr);
        ::pthread_mutex_lock(mutex);
    }
    return result;
}
