// stderr written without waiting: the program's own lines and Qt's messages.
#include "platform/process/ErrorOutput.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornal::platform::startup {

namespace {

// How a line gets out. O_NONBLOCK is never set on descriptor 2 itself: its
// open file description is shared with the parent and whoever else writes
// there (a shell, the other programs of a pipeline), and they would start
// failing their own writes.
enum class Way {
    Plain,  // a file, /dev/null: a write does not wait for a reader
    Own,    // a pipe or terminal opened again: a description of our own, non-blocking
    Socket, // send() takes "do not wait" per call
    Polled, // a pipe that could not be opened again: written only when poll() says there is room
};

// Set once in main() before any other thread exists, read-only afterwards.
Way g_way = Way::Plain;
int g_fd = STDERR_FILENO;

void writeWithoutWaiting(const char *data, size_t size)
{
    ssize_t written = -1;
    switch (g_way) {
    case Way::Socket:
        written = ::send(g_fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        break;
    case Way::Polled: {
        // Room for one atomic write (PIPE_BUF) is what POLLOUT promises; a
        // writer elsewhere may take it first, which only the reopened
        // description rules out.
        pollfd room{g_fd, POLLOUT, 0};
        if (::poll(&room, 1, 0) == 1 && (room.revents & POLLOUT) != 0)
            written = ::write(g_fd, data, size);
        break;
    }
    case Way::Plain:
    case Way::Own:
        do
            written = ::write(g_fd, data, size);
        while (written == -1 && errno == EINTR);
        break;
    }
    // A line that could not go is lost, as promised: nothing to do.
    static_cast<void>(written);
}

void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    writeErrorLine(qFormatLogMessage(type, context, message).toLocal8Bit());
}

} // namespace

void keepErrorOutputFromBlocking()
{
    struct stat status { };
    if (::fstat(STDERR_FILENO, &status) == 0) {
        if (S_ISSOCK(status.st_mode)) {
            g_way = Way::Socket;
        } else if (S_ISFIFO(status.st_mode) || ::isatty(STDERR_FILENO) == 1) {
            // Opening the descriptor's /proc entry gives a new description of
            // the same pipe or terminal, whose flags are ours alone.
            const int own = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (own != -1) {
                g_fd = own;
                g_way = Way::Own;
            } else if (S_ISFIFO(status.st_mode)) {
                g_way = Way::Polled;
            }
        }
    }
    qInstallMessageHandler(onQtMessage);
}

void writeErrorLine(QByteArrayView text)
{
    // One write for the whole line: lines of several threads never mix, and
    // on a pipe a line up to PIPE_BUF bytes goes whole or not at all.
    QByteArray line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.append('\n');
    writeWithoutWaiting(line.constData(), static_cast<size_t>(line.size()));
}

} // namespace vornal::platform::startup
