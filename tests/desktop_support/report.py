"""The checks' report: one line per check, the failures again at the end,
and on request a screenshot of the whole screen per failure."""
import os
import subprocess
import time


class Report:
    class Stop(Exception):
        """A failed check the rest of the checks depend on: they stop there,
        and the report says so at its end like any other failure."""

    def __init__(self, artifacts=None):
        self.failures = []
        self.t0 = time.monotonic()
        self.case = ""
        self.artifacts = artifacts
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            for name in os.listdir(artifacts):
                if name.startswith("failure-") and name.endswith(".png"):
                    os.unlink(os.path.join(artifacts, name))

    def log(self, text):
        print("[%6d ms] %s" % ((time.monotonic() - self.t0) * 1000, text), flush=True)

    def begin(self, case):
        self.case = case
        self.log("== " + case)

    def check(self, what, expected, seen):
        if expected == seen:
            self.log("ok: %s" % what)
            return True
        return self.fail(what, expected, seen)

    def verify(self, what, condition, seen=""):
        if condition:
            self.log("ok: %s" % what)
            return True
        return self.fail(what, "true", seen)

    def require(self, what, expected, seen):
        """check(), and on a mismatch the checks stop."""
        if not self.check(what, expected, seen):
            raise Report.Stop(what)

    def stop(self, what, expected=None, seen=None):
        """fail(), and the checks stop."""
        self.fail(what, expected, seen)
        raise Report.Stop(what)

    def fail(self, what, expected, seen):
        title = "%s: %s" % (self.case, what) if self.case else what
        self.failures.append(title)
        if expected is None:
            print("FAIL: %s" % title, flush=True)
        else:
            print("FAIL: %s\n    expected: %s\n    seen:     %s" % (title, expected, seen), flush=True)
        if self.artifacts:
            self.screenshot("failure-%d.png" % len(self.failures))
        return False

    def screenshot(self, name):
        """The whole screen as the compositor shows it, into the artifacts."""
        if self.artifacts:
            subprocess.run(["import", "-window", "root", os.path.join(self.artifacts, name)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)

    def finish(self):
        self.log("done: %d failed" % len(self.failures))
        for f in self.failures:
            print("FAILED: " + f)
        return 0 if not self.failures else 1
