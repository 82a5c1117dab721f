"""One run of the program as a process: its environment, open descriptors
and signal dispositions as a test wants them, its output kept to check it
said nothing, signals, and how it ended."""
import os
import re
import resource
import signal
import subprocess
import time

EXIT_BOUND = 3.0  # seconds a close request may take to end the program


class Game:
    def __init__(self, program, tmp, label, env=None, args=(), pass_fds=(), ignore=(), unset=(), close=(), bus=False,
                 broken_pipe=(), full_pipe=(), limits=None, user=None):
        """env: variables to set; unset: to remove; pass_fds: descriptors the
        program inherits; ignore: signals it starts with set to SIG_IGN; close:
        of its descriptors 0, 1, 2 those it starts without; bus: it keeps the
        session bus of the test; broken_pipe: of 1 and 2 those that are a pipe
        nobody reads any more, as in `program 2>&1 | true`; full_pipe: those
        that are a pipe whose reader is there but reads nothing, already full
        (`program 2>&1 | sleep`), kept so until the test ends; limits: resource
        limits to start with, {resource.RLIMIT_x: (soft, hard)}, as `ulimit`
        sets them; user: a user id (and group) to run as instead of ours."""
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
            for which, values in (limits or {}).items():
                resource.setrlimit(which, values)
        reader, writer = os.pipe()
        os.close(reader)
        self.full_reader, full = os.pipe() if full_pipe else (None, None)
        if full_pipe:
            # Filled without waiting, then blocking again as a shell's pipe is.
            os.set_blocking(full, False)
            try:
                while os.write(full, b"x" * 4096):
                    pass
            except BlockingIOError:
                pass
            os.set_blocking(full, True)

        def stream(fd, file):
            return writer if fd in broken_pipe else full if fd in full_pipe else file
        with open(self.out, "w") as out, open(self.err, "w") as err:
            self.proc = subprocess.Popen([program, *args], stdout=stream(1, out), stderr=stream(2, err),
                                         stdin=subprocess.DEVNULL, env=environment, pass_fds=pass_fds,
                                         preexec_fn=dispositions,
                                         **({} if user is None else dict(user=user, group=user, extra_groups=[])))
        os.close(writer)
        if full_pipe:
            os.close(full)
        self.started = time.monotonic()
        self.pid = self.proc.pid

    def _ended(self):
        """The full pipe's reader goes with the program."""
        if self.full_reader is not None:
            os.close(self.full_reader)
            self.full_reader = None

    def running(self):
        if self.proc.poll() is None:
            return True
        self._ended()
        return False

    def signal(self, signum):
        if self.running():
            self.proc.send_signal(signum)

    def wait(self, timeout):
        """The exit code, or None if it still runs after timeout seconds."""
        try:
            rc = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        self._ended()
        return rc

    @property
    def returncode(self):
        return self.proc.returncode

    def kill(self):
        if self.running():
            self.proc.kill()
            self.proc.wait()
            self._ended()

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
