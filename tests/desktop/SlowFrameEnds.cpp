// Preloaded into the game by wayland_test.py's row exit-slow-frames: each
// frame's end that Qt's Wayland plugin hears on a thread of its own takes
// 60 ms there before the plugin destroys the object that told it, as on a
// machine too busy to run that thread at once. Under Qt's 100 ms, after
// which the plugin takes a window for unexposed. A window hidden or
// destroyed meanwhile destroys the same object again, and libwayland
// aborts: the row checks that the game ends with 0 all the same.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

struct wl_proxy;

namespace {

using Destroy = void (*)(wl_proxy *);
using ClassOf = const char *(*)(wl_proxy *);

constexpr long kHeldNs = 60'000'000;

} // namespace

// Takes the place of libwayland's own, hence its name.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" __attribute__((visibility("default"))) void wl_proxy_destroy(wl_proxy *proxy)
{
    // Found in libwayland itself: the game has loaded it by the time it destroys anything.
    static void *const library = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): dlsym's own type pun
    static const auto destroy = reinterpret_cast<Destroy>(::dlsym(library, "wl_proxy_destroy"));
    static const auto classOf = reinterpret_cast<ClassOf>(::dlsym(library, "wl_proxy_get_class"));
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
    const bool mainThread = ::syscall(SYS_gettid) == ::getpid();
    if (!mainThread && classOf && std::strcmp(classOf(proxy), "wl_callback") == 0) {
        const timespec held{0, kHeldNs};
        ::nanosleep(&held, nullptr);
    }
    destroy(proxy);
}
