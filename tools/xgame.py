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
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

WINDOW_NAME = "Quorvane Client"
SCREEN = "1280x1024x24"


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(target, packages="xvfb xdotool"):
    """Installs what is missing and builds `target` in build/ as configured
    by scripts/build_folders.sh; the path of build/."""
    script = ('set -e; . scripts/packages.sh; . scripts/build_folders.sh; '
              'ensure_packages $build_packages %s; configure_build build; '
              'cmake --build build --target %s -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null' % (packages, target))
    subprocess.run(["bash", "-c", script], cwd=ROOT, check=True)
    return os.path.join(ROOT, "build")


def pinned(cpus):
    """The command prefix that pins a child to `cpus` ("0,1"), or none."""
    return ["taskset", "-c", cpus] if cpus else []


class Xvfb:
    """A private X server on the first free display: any, or one of those
    QUORVANE_DISPLAYS names ("90-99"), for a machine shared with others."""

    def __init__(self, cpus="", noreset=False):
        for display in displays_to_try():
            self.process, number = start_server(cpus, noreset, display)
            if number:
                break
        else:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display)

    def stop(self):
        end(self.process)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


def displays_to_try():
    """[None] (the server picks), or the numbers of QUORVANE_DISPLAYS."""
    named = os.environ.get("QUORVANE_DISPLAYS", "")
    if not named:
        return [None]
    first, _, last = named.partition("-")
    return list(range(int(first), int(last or first) + 1))


def start_server(cpus, noreset, display):
    """Xvfb on `display` (None: the first free one) and the number it took,
    "" when it did not start (the display in use)."""
    read_end, write_end = os.pipe()
    args = ["Xvfb"] + ([":%d" % display] if display is not None else []) + [
        "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp"]
    process = subprocess.Popen(pinned(cpus) + args + (["-noreset"] if noreset else []),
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
        end(process)
    return process, number.decode().strip()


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

    def __init__(self, binary, x, work, frame_log=None, cpus="", args=(), timeout=30, limits=()):
        """`limits`: (resource, bytes or count) pairs set in the child."""
        self.x, self.work, self.frame_log = x, work, frame_log
        command = pinned(cpus) + [binary] + (["--frame-log", frame_log] if frame_log else []) + list(args)

        def limited():
            for which, value in limits:
                resource.setrlimit(which, (value, value))
        self.process = subprocess.Popen(command, cwd=work, env=x.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, preexec_fn=limited if limits else None)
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

    def command(self, text, after=2.0):
        """T, the line typed a key a frame at the slowest, then Enter held as
        a player holds it; the time Enter went down, on the log's clock."""
        self.key("t", hold=0.1, after=0.3)
        self.type(text)
        time.sleep(0.3)
        self.xdo("keydown", "Return")
        entered = time.time()
        time.sleep(0.2)
        self.xdo("keyup", "Return")
        time.sleep(after)
        return entered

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

    def capture(self, png):
        """The game's window as a PNG; False if xwd could not take it."""
        taken = subprocess.run(["xwd", "-id", self.window, "-silent"], env=self.x.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if taken.returncode != 0:
            return False
        with open(png, "wb") as f:
            f.write(xwd_to_png(taken.stdout))
        return True


def xwd_to_png(xwd):
    """A TrueColor capture of xwd (32 bits a pixel, the server's byte order)
    as an RGB PNG: the one kind a 24-bit Xvfb gives."""
    fields = struct.unpack(">25I", xwd[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    order, bits, stride, masks, colours = fields[7], fields[11], fields[12], fields[14:17], fields[19]
    if bits != 32:
        raise ValueError("xwd capture of %d bits a pixel" % bits)
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    at = header_size + 12 * colours
    rows = []
    for y in range(height):
        line = xwd[at + y * stride:at + y * stride + 4 * width]
        pixels = struct.unpack(("<" if order == 0 else ">") + "%dI" % width, line)
        rows.append(b"\0" + bytes(((v & m) >> s) & 255 for v in pixels for m, s in zip(masks, shifts)))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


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
