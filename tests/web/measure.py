#!/usr/bin/python3
"""Measures the browser build in headless Chromium beside the native game,
all pinned to two cores (the first two the script may use, or the cores
MEASURE_CPUS names, as "12,13"). For every entry below, from a fresh start
at its place, it reports the longest gap between the game's own frames
(its --frame-log, which the module keeps in the page's memory), how many
exceed 20 ms (a display frame missed), and the longest gap between the
page's animation frames: in the module with threads the game runs in a
worker, so the page's frames go on while the picture stands still. Both
modules run: the one with threads on a cross-origin isolated page, the one
without on a page that is not. The start view adds the median and mean frame
work and the processor used standing still. Prints a table and the figures as
JSON; asserts nothing.
  measure.py SITE_DIR [NATIVE_GAME]"""
import functools
import http.server
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import xgame  # noqa: E402

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'web', 'serve.py')
# The widest gas giant near the start (65,536 cells) and the widest gaia
# planet, each on its cell in its star system; a land cell of its map.
GIANT = '4194315,4194293#544,539'
GAIA = '4194311,4194290#568,488'
GAIA_LAND = GAIA + '#-1,-1#300,150'
# name, the place the game starts at, seconds there before the action, the
# action: a key held for 0.2 s, or a place to travel to (the address in the
# browser, bookmark 1 natively); None stands still.
ENTRIES = [
    ('standing still at the start view', '', 3, None),
    ("Space into the giant's orbit", GIANT, 4, 'space'),
    ("address jump into the giant's orbit", GIANT, 1, ('travel', GIANT + '#-1,-1')),
    ("Space into the gaia planet's orbit", GAIA, 4, 'space'),
    ("Space down to the gaia planet's map", GAIA + '#-1,-1', 3, 'space'),
    ('Space down to a landing area', GAIA_LAND, 3, 'space'),
]
BEFORE, AFTER = 0.5, 3.0  # seconds measured around the action
STILL = 5.0               # seconds measured standing still
TICKS = os.sysconf('SC_CLK_TCK')


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open('/proc/%d/stat' % pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except (OSError, IndexError):
            pass
    return total / TICKS


def descendants(pid):
    """The process and every process below it."""
    parents = {}
    for name in os.listdir('/proc'):
        if name.isdigit():
            try:
                with open('/proc/%s/stat' % name) as f:
                    parents[int(name)] = int(f.read().rsplit(')', 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo += [child for child, parent in parents.items() if parent == p]
    return found


def parse_log(text):
    """(start s, work ms) of each frame line."""
    return [(float(f[1]), float(f[2])) for f in (line.split() for line in text.splitlines()) if len(f) == 3]


def gap_figures(starts, prefix):
    gaps = [1000 * (b - a) for a, b in zip(starts, starts[1:])]
    if not gaps:
        return {prefix + 'frames': 0}
    return {prefix + 'frames': len(starts), prefix + 'longest gap (ms)': round(max(gaps), 1),
            prefix + 'gaps over 20 ms': sum(g > 20 for g in gaps),
            prefix + 'gaps 17-20 ms': sum(17 < g <= 20 for g in gaps)}


def work_figures(work):
    # A page that is not cross-origin isolated reads its clock in steps of
    # 0.1 ms, with noise added, so there only the mean is finer than a step.
    return {'frame work, median (ms)': round(statistics.median(work), 3),
            'frame work, mean (ms)': round(statistics.mean(work), 3)}


def window_figures(frames, begin, end):
    inside = [f for f in frames if begin <= f[0] <= end]
    figures = gap_figures([s for s, _ in inside], 'game ')
    if inside:
        figures['game longest work (ms)'] = round(max(w for _, w in inside), 2)
    return figures


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--window-size=1280,1024',
                 '--disable-dev-shm-usage', '--user-data-dir=' + profile] + (
                     ['--no-sandbox'] if os.geteuid() == 0 else []):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


# The game's frame log, in the page's memory, read back afterwards.
FRAME_LOG = '''
  Object.defineProperty(window, 'Module', {configurable: true,
    set(m) { m.arguments = ['--frame-log', '/frames.log']; this.__module = m; },
    get() { return this.__module; }});'''
# The page's animation frames, on the wall clock the frame log uses.
ANIMATION_FRAMES = '''
  window.animationFrames = [];
  const tick = now => {
    animationFrames.push((performance.timeOrigin + now) / 1000);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);'''
READ_LOG = '''
  try { return new TextDecoder().decode(FS.readFile('/frames.log')); } catch (e) { return ''; }'''


def serve_isolated(site):
    with socket.socket() as probe:  # a free port: the server takes 1-65535 only
        probe.bind(('127.0.0.1', 0))
        port = str(probe.getsockname()[1])
    server = subprocess.Popen([sys.executable, SERVER, site, '--port', port], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    url = server.stdout.readline().split()[-1]

    def stop():
        server.terminate()
        server.wait(timeout=10)
        server.stdout.close()
    return url, stop


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve_plain(site):
    """A static host without the isolation headers."""
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()

    def stop():
        server.shutdown()
        server.server_close()
    return 'http://127.0.0.1:%d/index.html' % server.server_address[1], stop


def measure_module(site, isolated):
    url, stop = (serve_isolated if isolated else serve_plain)(site)
    profile = tempfile.mkdtemp(prefix='quorvane-measure-')
    d = browser(profile)
    results = {}
    try:
        d.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': FRAME_LOG})
        # The site's service worker would isolate the plain host's page
        # from the second visit on.
        d.execute_cdp_cmd('Network.enable', {})
        d.execute_cdp_cmd('Network.setBypassServiceWorker', {'bypass': not isolated})

        def open_game(fragment):
            d.get('about:blank')
            started = time.monotonic()
            d.get(url + ('#' + fragment if fragment else ''))
            deadline = started + 60
            while d.title != 'Quorvane Client' and time.monotonic() < deadline:
                time.sleep(0.01)
            loaded = time.monotonic() - started
            d.find_element('id', 'screen').click()
            ActionChains(d).send_keys('q').perform()
            # The log takes its first lines after the title screen.
            while d.execute_script(READ_LOG) == '' and time.monotonic() < deadline:
                time.sleep(0.05)
            return loaded

        for name, place, wait, action in ENTRIES:
            loaded = open_game(place)
            module = d.execute_script("return crossOriginIsolated ? 'quorvane-threads' : 'quorvane'")
            time.sleep(wait)
            d.execute_script(ANIMATION_FRAMES)
            pids = descendants(d.service.process.pid)
            cpu_before = cpu_seconds(pids)
            time.sleep(BEFORE)
            at = d.execute_script('return Date.now() / 1000')
            if action is None:
                time.sleep(STILL)
                end = at + STILL
            elif action[0] == 'travel':
                d.execute_script('location.hash = arguments[0]', action[1])
                time.sleep(AFTER)
                end = at + AFTER
            else:
                ActionChains(d).key_down(' ').pause(0.2).key_up(' ').perform()
                time.sleep(AFTER)
                end = at + AFTER
            cpu_used = cpu_seconds(pids) - cpu_before
            time.sleep(0.5)  # the log is written every few frames
            frames = parse_log(d.execute_script(READ_LOG))
            figures = {'module': module}
            figures.update(window_figures(frames, at - BEFORE, end))
            figures.update(gap_figures([t for t in d.execute_script('return animationFrames')
                                        if at - BEFORE <= t <= end], 'page '))
            figures['place after'] = d.execute_script('return decodeURIComponent(location.hash)')
            if action is None and figures.get('game frames'):
                figures['loading, page to window (s)'] = round(loaded, 2)
                figures['cores the page reports'] = d.execute_script('return navigator.hardwareConcurrency')
                figures['CPU (% of a core)'] = round(100 * cpu_used / (BEFORE + STILL), 1)
                figures.update(work_figures([w for s, w in frames if at <= s <= end]))
            results[name] = figures
    finally:
        d.quit()
        stop()
        shutil.rmtree(profile, ignore_errors=True)
    return results


def measure_native(game):
    work_dir = tempfile.mkdtemp(prefix='quorvane-measure-native-')
    os.makedirs(os.path.join(work_dir, 'data'))
    x = xgame.Xvfb()
    xvfb, env = x.process, x.env
    results, children = {}, [xvfb]

    def run(log, place):
        started = xgame.Game(game, x, work_dir, frame_log=log, args=['--goto', place] if place else [])
        children.append(started.process)
        return started.process, started.window

    def key(window, name):
        subprocess.run(['xdotool', 'windowfocus', '--sync', window, 'keydown', name], env=env)
        time.sleep(0.2)
        subprocess.run(['xdotool', 'windowfocus', '--sync', window, 'keyup', name], env=env)

    try:
        for n, (name, place, wait, action) in enumerate(ENTRIES):
            with open(os.path.join(work_dir, 'data', 'bookmarks.ini'), 'w') as f:
                f.write((action[1] if action and action[0] == 'travel' else '') + '\n' * 9)
            log = os.path.join(work_dir, 'frames%d.log' % n)
            try:
                game_process, window = run(log, place)
            except RuntimeError as e:
                results[name] = {'module': 'native', 'error': str(e)}
                continue
            key(window, 'q')
            time.sleep(wait + BEFORE)
            at = time.time()
            cpu_before, x_before = cpu_seconds([game_process.pid]), cpu_seconds([xvfb.pid])
            if action is None:
                time.sleep(STILL)
            else:
                key(window, '1' if action[0] == 'travel' else action)
                time.sleep(AFTER - 0.2)
            end = time.time()
            cpu_used, x_used = cpu_seconds([game_process.pid]) - cpu_before, cpu_seconds([xvfb.pid]) - x_before
            game_process.terminate()
            game_process.wait(10)
            with open(log) as f:
                frames = parse_log(f.read())
            figures = {'module': 'native'}
            figures.update(window_figures(frames, at - BEFORE, end))
            if action is None and figures.get('game frames'):
                figures['CPU (% of a core)'] = round(100 * cpu_used / (end - at), 1)
                figures['CPU with the X server (% of a core)'] = round(100 * (cpu_used + x_used) / (end - at), 1)
                figures.update(work_figures([w for s, w in frames if at <= s <= end]))
            results[name] = figures
    finally:
        for p in reversed(children):
            if p.poll() is None:
                p.terminate()
                p.wait(10)
        shutil.rmtree(work_dir, ignore_errors=True)
    return results


def table(runs):
    """One row an entry and a run: the game's and the page's longest gaps."""
    print('%-38s %-16s %7s %6s %5s %7s %7s %7s' % ('entry', 'run', 'frames', 'gap', '>20', '17-20',
                                                   'work', 'page'))
    for name, _, _, _ in ENTRIES:
        for run, results in runs:
            r = results.get(name, {})
            print('%-38s %-16s %7s %6s %5s %7s %7s %7s' % (
                name, run, r.get('game frames', '-'), r.get('game longest gap (ms)', '-'),
                r.get('game gaps over 20 ms', '-'), r.get('game gaps 17-20 ms', '-'),
                r.get('game longest work (ms)', '-'), r.get('page longest gap (ms)', '-')))
    still = 'standing still at the start view'
    native = dict(runs).get('native', {}).get(still, {})
    for run, results in runs:
        r = results.get(still)
        if not r:
            continue
        line = '%s at the start view: frame work median %s ms, mean %s ms, CPU %s %%' % (
            run, r.get('frame work, median (ms)'), r.get('frame work, mean (ms)'), r.get('CPU (% of a core)'))
        if run != 'native' and native.get('CPU (% of a core)') and r.get('CPU (% of a core)'):
            line += ' (%.2fx, %.2fx and %.2fx native)' % (
                r['frame work, median (ms)'] / native['frame work, median (ms)'],
                r['frame work, mean (ms)'] / native['frame work, mean (ms)'],
                r['CPU (% of a core)'] / native['CPU (% of a core)'])
        elif run == 'native':
            line += ', %s %% with the X server' % r.get('CPU with the X server (% of a core)')
        print(line)


if __name__ == '__main__':
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    # Every process started from here on inherits the two cores.
    cpus = os.environ.get('MEASURE_CPUS')
    os.sched_setaffinity(0, [int(c) for c in cpus.split(',')] if cpus else sorted(os.sched_getaffinity(0))[:2])
    site = os.path.abspath(sys.argv[1])
    # MEASURE_ENTRIES=1,3 measures only those entries (0 is standing still).
    chosen = os.environ.get('MEASURE_ENTRIES')
    if chosen:
        ENTRIES[:] = [ENTRIES[int(i)] for i in chosen.split(',')]
    # MEASURE_RUNS=threads,native measures only those of threads, plain and native.
    wanted = os.environ.get('MEASURE_RUNS', 'threads,plain,native').split(',')
    runs = [(name, measure()) for key, name, measure in [
        ('threads', 'threads, isolated', lambda: measure_module(site, True)),
        ('plain', 'one thread, plain', lambda: measure_module(site, False)),
        ('native', 'native', lambda: measure_native(os.path.abspath(sys.argv[2])) if len(sys.argv) == 3 else None)]
        if key in wanted]
    runs = [(name, results) for name, results in runs if results is not None]
    print('pinned to cores %s' % sorted(os.sched_getaffinity(0)))
    table(runs)
    print(json.dumps(dict(runs)))
