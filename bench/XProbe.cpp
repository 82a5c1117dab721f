// Starts a program and watches it from outside, through the X server and
// /proc, the way a player would see it: when its window is mapped and first
// shows its painted content, its peak memory, the translucency level its
// window asks for over time, when its pop-up hints appear and go, and what
// it costs while idle. Prints "key value" lines; times are nanoseconds.
//
//   vornal_probe --title TITLE [options] -- PROGRAM [ARGS...]
//
// Only the core X protocol is used, so nothing beyond libxcb is needed: the
// pointer is moved with WarpPointer, which the server delivers as real
// motion; menus are clicked with xdotool.

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::uint32_t kLevelUnit = 0x01010101; // Qt writes level L as L * 0x01010101

std::int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

[[noreturn]] void die(const std::string &message)
{
    std::fprintf(stderr, "vornal_probe: %s\n", message.c_str());
    std::exit(2);
}

// The title must equal the window's title exactly. With idleMs or hints at 0 that part of main()
// is skipped, and attach runs only when idleMs is above 0. timeoutMs limits the wait for the main
// window, counted from the start of the program.
struct Options {
    std::string title;
    int settleMs = 1000;
    int idleMs = 0;
    std::string attach; // shell command run during a second idle span; {pid} is replaced
    int hints = 0;
    std::string samplesPath;
    std::string logPath = "/dev/null";
    int timeoutMs = 30000;
    std::vector<std::string> command;
};

Options parse(int argc, char **argv)
{
    Options o;
    int i = 1;
    auto value = [&](const char *name) -> std::string {
        if (i + 1 >= argc)
            die(std::string("missing value for ") + name);
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--title")
            o.title = value("--title");
        else if (a == "--settle-ms")
            o.settleMs = std::stoi(value("--settle-ms"));
        else if (a == "--idle-ms")
            o.idleMs = std::stoi(value("--idle-ms"));
        else if (a == "--attach")
            o.attach = value("--attach");
        else if (a == "--hints")
            o.hints = std::stoi(value("--hints"));
        else if (a == "--samples")
            o.samplesPath = value("--samples");
        else if (a == "--log")
            o.logPath = value("--log");
        else if (a == "--timeout-ms")
            o.timeoutMs = std::stoi(value("--timeout-ms"));
        else
            die("unknown option " + a);
    }
    for (; i < argc; ++i)
        o.command.emplace_back(argv[i]);
    if (o.title.empty() || o.command.empty())
        die("usage: vornal_probe --title TITLE [--settle-ms N] [--idle-ms N] [--attach CMD] "
            "[--hints N] [--samples FILE] [--log FILE] [--timeout-ms N] -- PROGRAM [ARGS...]");
    return o;
}

// Starts a program found through PATH with its output and errors in the log. The pointers in argv
// lead into args, which has to stay alive only for the call. posix_spawnp returns its error code
// instead of setting errno.
pid_t spawn(const std::vector<std::string> &args, const std::string &log)
{
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Append mode lets the program and the tool started for --attach share one log without
    // overwriting each other. The order counts: standard output is opened first, then standard
    // error is made a copy of it.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        die("cannot start " + args[0] + ": " + std::strerror(rc));
    return pid;
}

// --- /proc ------------------------------------------------------------------

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Finds the first place the key occurs and reads the number after it; strtol skips the blanks and
// stops at the unit, so "VmHWM:   51234 kB" gives 51234. A missing key gives -1.
long statusField(const std::string &status, const char *key)
{
    const auto at = status.find(key);
    if (at == std::string::npos)
        return -1;
    return std::strtol(status.c_str() + at + std::strlen(key), nullptr, 10);
}

// Apart from threads these are running totals: main() takes one set before and one after the idle
// span and prints the differences.
struct CpuUse {
    std::int64_t runNs = 0; // schedstat: time on a CPU, all threads
    long ticks = 0;         // utime + stime of the process, in clock ticks
    long voluntary = 0;     // context switches, all threads: each is a wake-up from a wait
    long involuntary = 0;
    int threads = 0;
};

CpuUse cpuUse(pid_t pid)
{
    CpuUse use;
    const std::string base = "/proc/" + std::to_string(pid);
    if (DIR *dir = opendir((base + "/task").c_str())) {
        // Sums over the threads alive at this moment; each has a directory of its own under task,
        // and entries starting with a dot are not threads.
        while (dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string task = base + "/task/" + entry->d_name;
            use.runNs += std::strtoll(readFile(task + "/schedstat").c_str(), nullptr, 10);
            const std::string status = readFile(task + "/status");
            // The same words also occur inside "nonvoluntary_ctxt_switches:", but the kernel
            // writes the voluntary line first, so the first match is the right one.
            use.voluntary += statusField(status, "voluntary_ctxt_switches:");
            use.involuntary += statusField(status, "nonvoluntary_ctxt_switches:");
            ++use.threads;
        }
        closedir(dir);
    }
    // Fields 14 and 15 follow the parenthesised command name, which may hold spaces.
    const std::string stat = readFile(base + "/stat");
    const auto close = stat.rfind(')');
    if (close != std::string::npos) {
        // Searching from the end finds the closing bracket even when the name holds one itself.
        // Two characters on, past the bracket and a blank, field 3 begins, which is why n starts
        // at 3.
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        for (int n = 3; n <= 15 && fields >> field; ++n)
            if (n >= 14)
                use.ticks += std::stol(field);
    }
    return use;
}

// --- X ----------------------------------------------------------------------

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The 0 asks the server to create the atom if no client has used it yet, so its number is
    // already known when the program sets the property later.
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// One entry of the log of the program's windows appearing and going, in order of arrival. Entries
// are never removed, so an index taken before an action marks where its results begin. Unmap
// entries carry no title.
struct MapEvent {
    xcb_window_t window;
    std::int64_t t;
    bool mapped;
    bool overrideRedirect;
    std::string title;
};

struct LevelSample {
    std::int64_t t;
    int level; // 0..255; a removed property means opaque
};

// One change of the level property as the server reported it.
struct LevelChange {
    std::int64_t t;         // when it reached us
    std::uint32_t serverMs; // when the server made it: its clock is CLOCK_MONOTONIC in ms
    bool deleted;
};

// Follows the program's windows by their X events. Events are recorded from inside pump(), so time
// has to be spent in pump() or sleepFor() for the records to grow; the callers then read the
// collected lists.
class Watcher {
public:
    Watcher()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            die("cannot open the X display");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_opacity = atom(m_c, "_NET_WM_WINDOW_OPACITY");
        m_netWmName = atom(m_c, "_NET_WM_NAME");
        m_utf8 = atom(m_c, "UTF8_STRING");
        m_netWmPid = atom(m_c, "_NET_WM_PID");
        // Asks for news of windows created or mapped directly under the root. The sync() after it
        // makes sure the server has accepted this before main() starts the program, so its first
        // window cannot be missed.
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        sync();
    }
    ~Watcher() { xcb_disconnect(m_c); }

    xcb_connection_t *connection() const { return m_c; }
    xcb_window_t root() const { return m_root; }

    // The pidfd becomes readable when the process ends, which lets pump() wait for X events and
    // the exit in one poll. A negative one is left out of the poll.
    void setPid(pid_t pid, int pidfd)
    {
        m_pid = pid;
        m_pidfd = pidfd;
    }
    void setMainTitle(const std::string &title) { m_mainTitle = title; }

    xcb_window_t mainWindow() const { return m_main; }
    std::int64_t mainMappedAt() const { return m_mainMappedAt; }
    bool mainDestroyed() const { return m_mainDestroyed; }
    bool exited() const { return m_exited; }
    int exitStatus() const { return m_status; }
    std::int64_t exitedAt() const { return m_exitedAt; }
    const std::vector<MapEvent> &maps() const { return m_maps; }
    // Reading a value back takes a round trip; a burst of changes (the
    // fade-out) is over before the first read returns, so from then on only
    // the changes themselves are counted.
    void stopReadingLevels() { m_readLevels = false; }
    // Changes are kept for each window from its creation, so those made before the main window was
    // known by its title are here too, and they outlive the window itself.
    std::vector<LevelChange> changes() const
    {
        const auto it = m_changes.find(m_main);
        return it == m_changes.end() ? std::vector<LevelChange>{} : it->second;
    }
    std::vector<LevelSample> levels() const
    {
        const auto it = m_levels.find(m_main);
        return it == m_levels.end() ? std::vector<LevelSample>{} : it->second;
    }

    // The reply to this cheap question comes only after the server has worked through the requests
    // sent before it, so returning means they have taken effect.
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    // Handles events until done() holds or the deadline passes; true if done.
    bool pump(std::int64_t deadline, const std::function<bool()> &done)
    {
        for (;;) {
            // Drains xcb's own queue before polling: events that came in while a reply was awaited
            // sit in that queue, and the socket would no longer show them as readable.
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
                handle(event);
                std::free(event);
            }
            xcb_flush(m_c);
            if (xcb_connection_has_error(m_c))
                die("lost the X connection");
            if (done())
                return true;
            const std::int64_t now = nowNs();
            if (now >= deadline)
                return false;
            pollfd fds[2] = {{xcb_get_file_descriptor(m_c), POLLIN, 0}, {m_pidfd, POLLIN, 0}};
            // Rounded up by 1 ms so a remainder below a millisecond does not become a busy loop:
            // 3.2 ms left waits 4. The cap of 50 ms makes sure done() is asked again soon.
            const int timeout = int(std::min<std::int64_t>((deadline - now) / kMs + 1, 50));
            // After the exit the pidfd would stay readable and make each poll return at once, so
            // it is left out from then on.
            if (poll(fds, m_pidfd >= 0 && !m_exited ? 2 : 1, timeout) > 0 && (fds[1].revents & POLLIN))
                reap();
        }
    }

    void sleepFor(std::int64_t ns)
    {
        pump(nowNs() + ns, [] { return false; });
    }

    std::optional<Rect> rootGeometry(xcb_window_t w)
    {
        xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        if (!g)
            return std::nullopt;
        Rect r{0, 0, g->width, g->height};
        std::free(g);
        // The position in the geometry reply is relative to the parent, which may be a window
        // manager's frame, so the window's corner is translated to root coordinates instead.
        xcb_translate_coordinates_reply_t *t =
            xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr);
        if (!t)
            return std::nullopt;
        r.x = t->dst_x;
        r.y = t->dst_y;
        std::free(t);
        return r;
    }

    // Moves the pointer; the server turns it into motion for whichever window is under it.
    std::int64_t warp(int x, int y)
    {
        xcb_warp_pointer(m_c, XCB_NONE, m_root, 0, 0, 0, 0, std::int16_t(x), std::int16_t(y));
        // Waits until the server has moved the pointer, so the returned time lies just after the
        // motion and a hint's delay is measured from there.
        sync();
        return nowNs();
    }

private:
    void reap()
    {
        int status = 0;
        // Does not block. The flag set here also keeps finish() in main() from signalling a
        // process number that is no longer the program's.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_exited = true;
            m_exitedAt = nowNs();
            // A death by signal is reported as a shell does: SIGTERM, number 15, gives 143.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }

    std::string stringProperty(xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
    {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, property, type, 0, 256), nullptr);
        std::string s;
        if (r) {
            s.assign(static_cast<const char *>(xcb_get_property_value(r)),
                     std::size_t(xcb_get_property_value_length(r)));
            std::free(r);
        }
        return s;
    }

    std::optional<std::uint32_t> cardinal(xcb_window_t w, xcb_atom_t property)
    {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<std::uint32_t> v;
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
            v = *static_cast<const std::uint32_t *>(xcb_get_property_value(r));
        std::free(r);
        return v;
    }

    bool ours(xcb_window_t w)
    {
        // Only a yes is remembered. A window may be asked about before the program has set its
        // process number on it, so a no is checked again the next time.
        auto it = m_owner.find(w);
        if (it == m_owner.end() || !it->second) {
            const auto pid = cardinal(w, m_netWmPid);
            m_owner[w] = pid && pid_t(*pid) == m_pid;
            it = m_owner.find(w);
        }
        return it->second;
    }

    // Reads the level as it is now and files it under the time of the event. When several changes
    // came before the read, the first event gets the newest level and the later ones find it
    // unchanged and add nothing.
    void recordLevel(xcb_window_t w, std::int64_t t)
    {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, m_opacity, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (!r)
            return; // the window is gone
        const bool present = r->format == 32 && xcb_get_property_value_length(r) >= 4;
        const int level =
            present ? int(*static_cast<const std::uint32_t *>(xcb_get_property_value(r)) / kLevelUnit) : 255;
        std::free(r);
        auto &samples = m_levels[w];
        if (samples.empty() || samples.back().level != level)
            samples.push_back({t, level});
    }

    void track(xcb_window_t w, std::int64_t t)
    {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Listening starts before the present state is read. The other way round, a change between
        // the two would be seen by neither; this way it may be seen twice, which recordLevel() and
        // mapped() absorb.
        xcb_change_window_attributes(m_c, w, XCB_CW_EVENT_MASK, &mask);
        // A level set before we listened is read now.
        if (cardinal(w, m_opacity))
            recordLevel(w, t);
        // So is a map that happened before we listened.
        xcb_get_window_attributes_reply_t *a =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
        if (a && a->map_state != XCB_MAP_STATE_UNMAPPED)
            mapped(w, t, a->override_redirect);
        std::free(a);
    }

    void mapped(xcb_window_t w, std::int64_t t, bool overrideRedirect)
    {
        // The same map can be reported more than once, through the root, through the window itself
        // and by track(), so only a change of state goes on.
        if (m_isMapped[w])
            return;
        m_isMapped[w] = true;
        if (!ours(w))
            return;
        std::string title = stringProperty(w, m_netWmName, m_utf8);
        m_maps.push_back({w, t, true, overrideRedirect, title});
        // The first ordinary window with the exact title stays the main window for good.
        // Override-redirect ones are pop-ups such as menus and hints and do not count.
        if (!m_main && !overrideRedirect && title == m_mainTitle) {
            m_main = w;
            m_mainMappedAt = t;
        }
    }

    void unmapped(xcb_window_t w, std::int64_t t)
    {
        if (!m_isMapped[w])
            return;
        m_isMapped[w] = false;
        if (ours(w))
            m_maps.push_back({w, t, false, false, {}});
    }

    void handle(xcb_generic_event_t *event)
    {
        // Taken before any round trip to the server below, so the time spent asking does not shift
        // the record.
        const std::int64_t t = nowNs();
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (e->parent == m_root)
                track(e->window, t);
            break;
        }
        case XCB_MAP_NOTIFY: {
            auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
            mapped(e->window, t, e->override_redirect);
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            auto *e = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
            unmapped(e->window, t);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            auto *e = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
            if (e->window == m_main)
                m_mainDestroyed = true;
            m_isMapped.erase(e->window);
            m_owner.erase(e->window);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto *e = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (e->atom != m_opacity)
                break;
            m_changes[e->window].push_back({t, e->time, e->state == XCB_PROPERTY_DELETE});
            if (m_readLevels)
                recordLevel(e->window, t);
            break;
        }
        default:
            break;
        }
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_opacity = 0, m_netWmName = 0, m_utf8 = 0, m_netWmPid = 0;
    pid_t m_pid = -1;
    int m_pidfd = -1;
    bool m_exited = false;
    int m_status = -1;
    std::int64_t m_exitedAt = 0;
    std::string m_mainTitle;
    xcb_window_t m_main = 0;
    std::int64_t m_mainMappedAt = 0;
    bool m_mainDestroyed = false;
    std::map<xcb_window_t, bool> m_owner;
    std::map<xcb_window_t, bool> m_isMapped;
    std::map<xcb_window_t, std::vector<LevelSample>> m_levels;
    std::map<xcb_window_t, std::vector<LevelChange>> m_changes;
    bool m_readLevels = true;
    std::vector<MapEvent> m_maps;
};

// Reads the window's own pixels over and over on a connection of its own,
// so the watcher keeps answering events meanwhile. The window's first
// painted frame is the first read that already looks like the content it
// settles on; before that it holds whatever the server filled it with.
class PaintPoller {
public:
    // Reading starts with the construction, on a thread of its own, and goes on until the picture
    // has settled, limitNs is over or stop() is called.
    PaintPoller(xcb_window_t window, std::int64_t limitNs)
        : m_window(window)
        , m_thread([this, limitNs] { run(limitNs); })
    { }
    ~PaintPoller() { stop(); }

    // Has to be called before firstPaint() and reads(): the frames are not locked, and only the
    // join makes the thread's results complete and readable here. Calling it twice does no harm,
    // so the destructor can do it too.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // Time of the first read within 2 % of the last one; 0 if nothing was read.
    std::int64_t firstPaint() const
    {
        if (m_frames.empty())
            return 0;
        // The last frame stands for the finished content. For a window of 232 by 395 a frame holds
        // 116 * 198 = 22968 pixels, so up to 459 may differ. Frames of another size are passed
        // over.
        const std::vector<std::uint32_t> &last = m_frames.back().pixels;
        for (const Frame &f : m_frames)
            if (f.pixels.size() == last.size() && difference(f.pixels, last) <= 0.02)
                return f.t;
        return 0;
    }
    std::size_t reads() const { return m_reads; }

private:
    struct Frame {
        std::int64_t t;
        std::vector<std::uint32_t> pixels;
    };

    static double difference(const std::vector<std::uint32_t> &a, const std::vector<std::uint32_t> &b)
    {
        std::size_t differ = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            differ += a[i] != b[i];
        // Expects both to be of equal size, which firstPaint() checks; empty ones count as wholly
        // different, so they do not pass as a painted frame.
        return a.empty() ? 1.0 : double(differ) / double(a.size());
    }

    void run(std::int64_t limitNs)
    {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c))
            return;
        const std::int64_t start = nowNs();
        std::int64_t stableSince = 0;
        while (!m_stop && nowNs() - start < limitNs) {
            xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, m_window), nullptr);
            if (!g)
                break;
            // Below depth 32 the top byte of a pixel carries no colour and may hold anything, so
            // it is left out of the comparison.
            const std::uint32_t mask = g->depth == 32 ? 0xffffffffU : 0x00ffffffU;
            xcb_get_image_reply_t *image = xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, 0, 0, g->width, g->height, ~0U), nullptr);
            const std::int64_t t = nowNs();
            if (image && image->depth >= 24) {
                const auto *data = reinterpret_cast<const std::uint32_t *>(xcb_get_image_data(image));
                const int count = xcb_get_image_data_length(image) / 4;
                // Every second pixel of every second row is plenty to tell frames apart.
                Frame f{t, {}};
                for (int y = 0; y < g->height; y += 2)
                    for (int x = 0; x < g->width; x += 2)
                        if (y * g->width + x < count)
                            f.pixels.push_back(data[y * g->width + x] & mask);
                ++m_reads;
                // Only the first read of each run of equal ones is kept: that is when it appeared.
                if (m_frames.empty() || f.pixels != m_frames.back().pixels) {
                    m_frames.push_back(std::move(f));
                    // Marks the start of a still stretch. The first frame alone does not count as
                    // settled, since it may be the blank window; without a second frame the
                    // reading goes on to the limit.
                    stableSince = t;
                } else if (m_frames.size() > 1 && t - stableSince > 150 * kMs) {
                    break; // changed once and then still for 150 ms: it has settled
                }
            }
            std::free(image);
            std::free(g);
            usleep(1000);
        }
        xcb_disconnect(c);
    }

    xcb_window_t m_window;
    std::vector<Frame> m_frames;
    std::size_t m_reads = 0;
    std::atomic<bool> m_stop{false};
    // Has to stay the last member: members are set up in this order, and the thread uses the ones
    // above as soon as it starts.
    std::thread m_thread;
};

void printKey(const char *key, std::int64_t value)
{
    std::printf("%s %" PRId64 "\n", key, value);
}

void runCommand(const std::string &shell)
{
    if (std::system(shell.c_str()) != 0)
        std::fprintf(stderr, "vornal_probe: '%s' failed\n", shell.c_str());
}

void click(int x, int y)
{
    runCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// Waits for a newly mapped window of ours that passes the test, after index `from` of the map log.
std::optional<MapEvent> waitMap(Watcher &w, std::size_t from, std::int64_t deadline,
                                const std::function<bool(const MapEvent &)> &test)
{
    std::optional<MapEvent> found;
    // The whole log from that index is looked through each time, so a map that was recorded before
    // this call also counts. The index has to be taken before the action that causes the map.
    w.pump(deadline, [&] {
        for (std::size_t i = from; i < w.maps().size(); ++i)
            if (w.maps()[i].mapped && test(w.maps()[i])) {
                found = w.maps()[i];
                return true;
            }
        return false;
    });
    return found;
}

std::optional<std::int64_t> waitUnmap(Watcher &w, std::size_t from, xcb_window_t window, std::int64_t deadline)
{
    std::optional<std::int64_t> t;
    w.pump(deadline, [&] {
        for (std::size_t i = from; i < w.maps().size(); ++i)
            if (!w.maps()[i].mapped && w.maps()[i].window == window) {
                t = w.maps()[i].t;
                return true;
            }
        return w.exited();
    });
    return t;
}

// Opens "Основное железо" through the main window's menu, the way a player does.
std::optional<xcb_window_t> openBasicHardware(Watcher &w)
{
    const auto main = w.rootGeometry(w.mainWindow());
    if (!main)
        return std::nullopt;
    // Clicks and returns where the menu that pops up lies. Menus are override-redirect windows,
    // and the next click is reckoned from the corner returned, so it does not matter where the
    // menu opens.
    auto popup = [&](int x, int y) -> std::optional<Rect> {
        const std::size_t from = w.maps().size();
        click(x, y);
        const auto m = waitMap(w, from, nowNs() + 3000 * kMs, [](const MapEvent &e) { return e.overrideRedirect; });
        return m ? w.rootGeometry(m->window) : std::nullopt;
    };
    // "Выбрать Профессию" is the first title of the menu bar, "Писатель" the first item.
    const auto professions = popup(main->x + 40, main->y + 10);
    if (!professions)
        return std::nullopt;
    const auto writer = popup(professions->x + 30, professions->y + 12);
    if (!writer)
        return std::nullopt;
    const std::size_t from = w.maps().size();
    click(writer->x + 30, writer->y + 12);
    const auto form =
        waitMap(w, from, nowNs() + 3000 * kMs, [](const MapEvent &e) { return e.title == "Основное железо"; });
    if (!form)
        return std::nullopt;
    return form->window;
}

} // namespace

int main(int argc, char **argv)
{
    const Options o = parse(argc, argv);
    Watcher w;
    w.setMainTitle(o.title);

    const std::int64_t t0 = nowNs();
    const pid_t pid = spawn(o.command, o.logPath);
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    w.setPid(pid, pidfd);
    printKey("pid", pid);
    printKey("spawned_at_ns", t0); // CLOCK_MONOTONIC, to line up with the program's own log

    auto finish = [&](int code) {
        if (!w.exited()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::fflush(stdout);
        return code;
    };

    if (!w.pump(t0 + std::int64_t(o.timeoutMs) * kMs, [&] { return w.mainWindow() != 0 || w.exited(); }) ||
        !w.mainWindow()) {
        std::fprintf(stderr, "vornal_probe: no window titled '%s' was mapped\n", o.title.c_str());
        return finish(1);
    }
    const std::int64_t mapped = w.mainMappedAt();
    PaintPoller poller(w.mainWindow(), std::int64_t(o.settleMs) * kMs);
    const long hwmAtMap = statusField(readFile("/proc/" + std::to_string(pid) + "/status"), "VmHWM:");
    w.sleepFor(std::int64_t(o.settleMs) * kMs);
    poller.stop();
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");

    printKey("map_ns", mapped - t0);
    printKey("paint_ns", poller.firstPaint() ? poller.firstPaint() - t0 : -1);
    printKey("paint_reads", std::int64_t(poller.reads()));
    printKey("vmhwm_at_map_kb", hwmAtMap);
    printKey("vmhwm_kb", statusField(status, "VmHWM:"));
    printKey("vmrss_kb", statusField(status, "VmRSS:"));
    printKey("threads", statusField(status, "Threads:"));

    // The fade-in is over by now (or never ran): its span is first change to 240.
    std::int64_t fadeFirst = 0;
    std::int64_t fade240 = 0;
    int firstLevel = -1;
    for (const LevelSample &s : w.levels()) {
        if (!fadeFirst && s.level > 0) {
            fadeFirst = s.t;
            firstLevel = s.level;
        }
        if (fadeFirst && !fade240 && s.level == 240)
            fade240 = s.t;
    }
    printKey("fade_first_level", firstLevel);
    printKey("fade_first_ns", fadeFirst ? fadeFirst - t0 : -1);
    printKey("fade_ns", fadeFirst && fade240 ? fade240 - fadeFirst : -1);
    printKey("fade_steps", std::int64_t(w.levels().size()));

    if (o.idleMs > 0) {
        const CpuUse before = cpuUse(pid);
        w.sleepFor(std::int64_t(o.idleMs) * kMs);
        const CpuUse after = cpuUse(pid);
        printKey("idle_ms", o.idleMs);
        printKey("idle_cpu_ns", after.runNs - before.runNs);
        printKey("idle_ticks", after.ticks - before.ticks);
        printKey("idle_wakeups", after.voluntary - before.voluntary);
        printKey("idle_preempted", after.involuntary - before.involuntary);
        printKey("idle_threads", after.threads);
        if (!o.attach.empty()) {
            std::string shell = o.attach;
            for (std::size_t at; (at = shell.find("{pid}")) != std::string::npos;)
                shell.replace(at, 5, std::to_string(pid));
            const pid_t tool = spawn({"/bin/sh", "-c", "exec " + shell}, o.logPath);
            w.sleepFor(std::int64_t(o.idleMs) * kMs);
            kill(tool, SIGINT);
            waitpid(tool, nullptr, 0);
        }
    }

    if (o.hints > 0) {
        const auto form2 = openBasicHardware(w);
        if (!form2) {
            std::fprintf(stderr, "vornal_probe: could not open the basic hardware window\n");
            return finish(1);
        }
        w.sleepFor(300 * kMs);
        const auto form = w.rootGeometry(*form2);
        if (!form)
            return finish(1);
        for (int i = 0; i < o.hints; ++i) {
            // The free strip above the group boxes shows no hint.
            w.warp(form->x + 400, form->y + 14);
            w.sleepFor(400 * kMs);
            // Check box of category k, row r: group box at 8 + 168 (k - 1), 32; box at 8, 24 + 24 (r - 1).
            const int k = 1 + i % 5;
            const int r = 1 + (i / 5) % 10;
            const std::size_t from = w.maps().size();
            const std::int64_t moved =
                w.warp(form->x + 8 + 168 * (k - 1) + 8 + 16, form->y + 32 + 24 + 24 * (r - 1) + 9);
            const auto hint = waitMap(w, from, moved + 3000 * kMs,
                                      [&](const MapEvent &e) { return e.overrideRedirect && e.window != *form2; });
            if (!hint) {
                std::fprintf(stderr, "vornal_probe: no hint appeared\n");
                return finish(1);
            }
            const auto gone = waitUnmap(w, from, hint->window, hint->t + 10000 * kMs);
            printKey("hint_show_ns", hint->t - moved);
            printKey("hint_hide_ns", gone ? *gone - hint->t : -1);
        }
        w.warp(form->x + 400, form->y + 14);
    }

    // Asked to terminate, the program closes its main window the ordinary way.
    const std::size_t changesBefore = w.changes().size();
    w.stopReadingLevels();
    const std::int64_t term = nowNs();
    kill(pid, SIGTERM);
    w.pump(term + 10000 * kMs, [&] { return w.exited(); });
    // Each change is one step of 239, 238, ... 0; their count says whether that holds.
    const std::vector<LevelChange> all = w.changes();
    std::vector<LevelSample> fadeOut;
    for (std::size_t i = changesBefore; i < all.size(); ++i)
        if (!all[i].deleted)
            fadeOut.push_back({std::int64_t(all[i].serverMs) * kMs, 239 - int(fadeOut.size())});
    std::int64_t clockOffset = INT64_MAX; // how far our clock runs ahead of the server's, at least
    for (const LevelChange &c : all)
        clockOffset = std::min(clockOffset, c.t - std::int64_t(c.serverMs) * kMs);
    printKey("server_clock_lag_us", all.empty() ? -1 : clockOffset / 1000);
    printKey("fadeout_steps", std::int64_t(fadeOut.size()));
    printKey("fadeout_ns", fadeOut.empty() ? -1 : fadeOut.back().t - term);
    // From its first level change to its last, 239 to 0: what the player sees of it.
    printKey("fadeout_span_ns", fadeOut.size() < 2 ? -1 : fadeOut.back().t - fadeOut.front().t);
    printKey("exit_ns", w.exited() ? w.exitedAt() - term : -1);
    printKey("exit_status", w.exited() ? w.exitStatus() : -1);

    if (!o.samplesPath.empty()) {
        std::ofstream out(o.samplesPath);
        out << "# t_ns_from_start level phase; fade-in levels read back, fade-out levels by count at server time "
               "(ms)\n";
        for (const LevelSample &s : w.levels())
            out << s.t - t0 << ' ' << s.level << " in\n";
        for (const LevelSample &s : fadeOut)
            out << s.t - t0 << ' ' << s.level << " out\n";
        out << "# term_ns " << term - t0 << '\n';
    }
    // The program's own exit status is reported, not judged: the baseline dies of SIGTERM.
    return finish(0);
}
