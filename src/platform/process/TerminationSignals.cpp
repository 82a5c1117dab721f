// Termination signals turned into an orderly close in the event loop.
#include "platform/process/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vornal::platform {

namespace {

// [0] written by the handler, [1] read by the event loop; open for the
// life of the process, so the handler never writes into a reused number.
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_received = 0;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A request is open from its arrival until the event loop has answered it.
// The handler and the loop share these, so they must work without a lock.
std::atomic<std::int64_t> g_openSinceNs{0};
std::atomic<int> g_openSignal{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// How long the loop has to answer before the request ends the program
// itself, and from when a further request means "now".
constexpr unsigned kAnswerDeadlineSeconds = 3;
constexpr std::int64_t kSecondRequestAfterNs = 1'000'000'000;

std::int64_t monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The answer a program that caught nothing would have given: the default
// action, which ends the process with the signal as its status.
void endWith(int number)
{
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(number);
}

extern "C" void onSignal(int number)
{
    // Only async-signal-safe work here: note it and hand the number to the
    // event loop. A full pipe (thousands pending) loses nothing that matters.
    const int savedErrno = errno;
    g_received = 1;
    const std::int64_t now = monotonicNs();
    std::int64_t openSince = 0;
    if (g_openSinceNs.compare_exchange_strong(openSince, now)) {
        // The loop may be stuck (a window system that does not answer, a
        // bus that never replies): it gets this long to end the program.
        g_openSignal.store(number);
        ::alarm(kAnswerDeadlineSeconds);
    } else if (now - openSince >= kSecondRequestAfterNs) {
        // Asked again after the loop had its chance: the sender means it. A
        // burst that arrives together is still one request.
        endWith(number);
    }
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
    errno = savedErrno;
}

extern "C" void onAnswerDeadline(int /*number*/)
{
    const int number = g_openSignal.load();
    if (g_openSinceNs.load() != 0 && number != 0)
        endWith(number);
}

// The loop has answered every request it has read: none is open any more.
void closeRequests()
{
    g_openSinceNs.store(0);
    ::alarm(0);
}

// A request read after the loop had closed them, whose own deadline the
// closing may have cancelled.
void reopenRequest(int number)
{
    std::int64_t none = 0;
    if (g_openSinceNs.compare_exchange_strong(none, monotonicNs()))
        g_openSignal.store(number);
    ::alarm(kAnswerDeadlineSeconds);
}

} // namespace

void catchTerminationSignals()
{
    if (g_pipe[0] != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool anyCaught = false;
    for (const int number : kSignals) {
        struct sigaction previous { };
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(number, &action, nullptr);
        anyCaught = true;
    }
    if (anyCaught) {
        struct sigaction deadline { };
        deadline.sa_handler = onAnswerDeadline;
        sigemptyset(&deadline.sa_mask);
        deadline.sa_flags = SA_RESTART;
        ::sigaction(SIGALRM, &deadline, nullptr);
    }
}

bool terminationSignalReceived()
{
    return g_received != 0;
}

TerminationSignals::TerminationSignals(Answer answer, QObject *parent)
    : QObject(parent)
    , m_answer(answer)
{
    catchTerminationSignals();
    if (g_pipe[1] == -1)
        return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::takeUpRequests);
}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::takeUpRequests()
{
    // The answer (a fade-out, say) may turn the loop again and come back
    // here; only the outermost call has answered everything.
    ++m_depth;
    unsigned char byte = 0;
    for (;;) {
        while (::read(g_pipe[1], &byte, 1) == 1)
            emit terminationRequested(byte);
        if (m_depth > 1 || m_answer == Answer::ProgramEnds)
            break;
        closeRequests();
        // One that came after the last read but before the closing.
        if (::read(g_pipe[1], &byte, 1) != 1)
            break;
        reopenRequest(byte);
        emit terminationRequested(byte);
    }
    --m_depth;
}

} // namespace vornal::platform
