"""The real game under a private X server, for the scripts that play it from
outside (scripts/tour, scripts/attack, scripts/bench, tests/web/measure.py):
a server on the first free display, the game in a fresh play folder with its
frame log, key events through xdotool, and the log read back.

The frame log has a line "FRAME START WORK" per frame: START in seconds on
the clock of time.time(), WORK in milliseconds, so events stamped here can be
put beside the frames they caused.

As a program it runs a command under a fresh server:
    python3 tools/xgame.py [--cpus LIST] -- COMMAND [ARG...]"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

WINDOW_NAME = "Quorvane Client"
SCREEN = "1280x1024x24"


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(target, packages="xvfb xdotool"):
    """Installs what is missing and builds `target` in build/ as configured
    by scripts/build_folders.sh; the path of build/."""
    script = ('set -e; . scripts/packages.sh; . scripts/build_folders.sh; '
              'ensure_packages $build_packages %s; configure_build build; '
              'cmake --build build --target %s -j"$(nproc)" >/dev/null' % (packages, target))
    subprocess.run(["bash", "-c", script], cwd=ROOT, check=True)
    return os.path.join(ROOT, "build")


def pinned(cpus):
    """The command prefix that pins a child to `cpus` ("0,1"), or none."""
    return ["taskset", "-c", cpus] if cpus else []


class Xvfb:
    """A private X server on the display number it picks itself."""

    def __init__(self, cpus="", noreset=False):
        read_end, write_end = os.pipe()
        args = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp"]
        self.process = subprocess.Popen(pinned(cpus) + args + (["-noreset"] if noreset else []),
                                        pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)

    def stop(self):
        end(self.process)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


def end(process, wait=5):
    """Ends a child that is still running: TERM, then KILL after `wait` s."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(wait)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def play_folder(server_ini, prefix="quorvane-play-"):
    """A fresh folder the game can run in: data/ with the given server.ini,
    and shots/."""
    work = tempfile.mkdtemp(prefix=prefix)
    os.makedirs(os.path.join(work, "data"))
    os.makedirs(os.path.join(work, "shots"))
    if server_ini:
        shutil.copy(server_ini, os.path.join(work, "data", "server.ini"))
    return work


class Game:
    """The game started in `work` on the server `x`, its window found."""

    def __init__(self, binary, x, work, frame_log=None, cpus="", args=(), timeout=30):
        self.x, self.work, self.frame_log = x, work, frame_log
        command = pinned(cpus) + [binary] + (["--frame-log", frame_log] if frame_log else []) + list(args)
        self.process = subprocess.Popen(command, cwd=work, env=x.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        self.window = ""
        deadline = time.monotonic() + timeout
        while not self.window and time.monotonic() < deadline and self.process.poll() is None:
            found = self.xdo("search", "--name", "^%s$" % WINDOW_NAME).stdout.split()
            if found:
                self.window = found[0]
            else:
                time.sleep(0.05)
        if not self.window:
            why = "no game window"
            if self.process.poll() is not None:
                why += ": the game ended with status %d: %s" % (self.process.returncode, self.errors())
            end(self.process)
            raise RuntimeError(why)

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.x.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, timeout=30)

    def key(self, name, hold=0.2, after=1.0):
        """Holds a key as a player does, then waits `after` seconds."""
        self.xdo("windowfocus", "--sync", self.window, "keydown", name)
        time.sleep(hold)
        self.xdo("windowfocus", "--sync", self.window, "keyup", name)
        time.sleep(after)

    def type(self, text, delay_ms=40):
        self.xdo("windowfocus", "--sync", self.window, "type", "--delay", str(delay_ms), text)

    def window_gone(self):
        return self.xdo("search", "--name", "^%s$" % WINDOW_NAME).returncode != 0

    def cpu_seconds(self):
        return cpu_seconds(self.process.pid)

    def peak_resident_kib(self):
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return -1

    def errors(self):
        return self.process.stderr.read().decode(errors="replace") if self.process.stderr else ""

    def quit(self, timeout=20):
        """Escape, and the status the game ends with (None if it did not)."""
        self.xdo("windowfocus", "--sync", self.window, "key", "Escape")
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            end(self.process)
            return None

    def frames(self):
        return read_frame_log(self.frame_log)


def cpu_seconds(pid):
    """User and system time of a process so far, 0 once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def read_frame_log(path):
    """The frames of a log as (frame, start s, work ms), a torn last line left out."""
    frames = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3:
                frames.append((int(parts[0]), float(parts[1]), float(parts[2])))
    return frames


def gaps_ms(frames):
    """The time from each frame's start to the next one's, in milliseconds."""
    return [(c[1] - p[1]) * 1000.0 for p, c in zip(frames, frames[1:])]


def main(argv):
    cpus = ""
    if argv[:1] == ["--cpus"]:
        cpus, argv = argv[1], argv[2:]
    if argv[:1] == ["--"]:
        argv = argv[1:]
    if not argv:
        sys.exit(__doc__)
    with Xvfb(cpus) as x:
        return subprocess.run(argv, env=x.env).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
