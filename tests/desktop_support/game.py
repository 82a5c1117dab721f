"""One run of the program as a process: its environment, open descriptors
and signal dispositions as a test wants them, its output kept to check it
said nothing, signals, and how it ended."""
import os
import re
import signal
import subprocess
import time

EXIT_BOUND = 3.0  # seconds a close request may take to end the program


class Game:
    def __init__(self, program, tmp, label, env=None, args=(), pass_fds=(), ignore=(), unset=(), close=(), bus=False,
                 broken_pipe=()):
        """env: variables to set; unset: to remove; pass_fds: descriptors the
        program inherits; ignore: signals it starts with set to SIG_IGN; close:
        of its descriptors 0, 1, 2 those it starts without; bus: it keeps the
        session bus of the test; broken_pipe: of 1 and 2 those that are a pipe
        nobody reads any more, as in `program 2>&1 | true`."""
        self.label = label
        self.out = os.path.join(tmp, label + ".out")
        self.err = os.path.join(tmp, label + ".err")
        environment = dict(os.environ)
        # The tray must be this desktop's X11 one, never a session bus's,
        # unless the test gives the program a bus of its own.
        for name in (*(() if bus else ("DBUS_SESSION_BUS_ADDRESS",)), "QT_QPA_PLATFORM", *unset):
            environment.pop(name, None)
        environment.update(env or {})

        def dispositions():
            # Every signal at its default, as from a desktop's launcher (a
            # script's `cmd &` would start it with SIGINT ignored), but those
            # asked for; then the descriptors to close.
            for s in signal.valid_signals():
                if s not in (signal.SIGKILL, signal.SIGSTOP):
                    try:
                        signal.signal(s, signal.SIG_DFL)
                    except (OSError, ValueError):
                        pass
            for s in ignore:
                signal.signal(s, signal.SIG_IGN)
            signal.pthread_sigmask(signal.SIG_SETMASK, [])
            for fd in close:
                os.close(fd)
        reader, writer = os.pipe()
        os.close(reader)
        with open(self.out, "w") as out, open(self.err, "w") as err:
            self.proc = subprocess.Popen([program, *args], stdout=writer if 1 in broken_pipe else out,
                                         stderr=writer if 2 in broken_pipe else err, stdin=subprocess.DEVNULL,
                                         env=environment, pass_fds=pass_fds,
                                         preexec_fn=dispositions)
        os.close(writer)
        self.started = time.monotonic()
        self.pid = self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def signal(self, signum):
        if self.running():
            self.proc.send_signal(signum)

    def wait(self, timeout):
        """The exit code, or None if it still runs after timeout seconds."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    @property
    def returncode(self):
        return self.proc.returncode

    def kill(self):
        if self.running():
            self.proc.kill()
            self.proc.wait()

    def stop(self):
        """However it stands: SIGTERM, then SIGKILL after 5 s."""
        if self.running():
            self.proc.terminate()
            if self.wait(5) is None:
                self.kill()

    def output(self, which="err"):
        with open(self.out if which == "out" else self.err, errors="replace") as f:
            return f.read()

    def end(self, report, how="SIGTERM", timeout=EXIT_BOUND, tolerated=None, streams=("out", "err")):
        """Asks the program to end and checks it ends the ordinary way: within
        timeout seconds, exit code 0, nothing printed on streams ("out",
        "err") but lines matching the regex tolerated."""
        since = time.monotonic()
        self.signal(signal.SIGTERM)
        rc = self.wait(timeout)
        if rc is None:
            report.fail("the program ends after " + how, "exit within %.0f s" % timeout, "still running")
            self.kill()
            return
        report.check("exit code after %s (%d ms)" % (how, (time.monotonic() - since) * 1000), 0, rc)
        self.check_silent(report, tolerated, streams)

    def check_silent(self, report, tolerated=None, streams=("out", "err")):
        for which in streams:
            text = self.output(which)
            if tolerated:
                text = "\n".join(line for line in text.splitlines() if not re.search(tolerated, line))
            report.check("the program printed nothing on std%s (%s)" % (which, self.label), "", text[:2000])
