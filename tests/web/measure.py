#!/usr/bin/python3
"""Measures the browser build in headless Chromium beside the native game,
both pinned to the first two cores the script may use: the longest
gap between frames for Space into the orbit of the widest gas giant near the
start (after 4 s in its system) and for an address jump straight into that
orbit, the median frame work at the start view, and the processor used
standing still there. Prints one line per figure; asserts nothing.
  measure.py SITE_DIR [NATIVE_GAME]"""
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import xgame  # noqa: E402

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'web', 'serve.py')
SYSTEM = '4194312,4194252'
GIANT = SYSTEM + '#541,584'  # the giant's cell, 65,536 cells wide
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


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--window-size=1280,1024',
                 '--disable-dev-shm-usage', '--user-data-dir=' + profile] + (
                     ['--no-sandbox'] if os.geteuid() == 0 else []):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


GAPS = '''
  window.gaps = [];
  let last = performance.now();
  const tick = now => { gaps.push(now - last); last = now; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);'''

# The game's own frame log, written in the page's memory and read back.
FRAME_LOG = '''
  Object.defineProperty(window, 'Module', {configurable: true,
    set(m) { m.arguments = ['--frame-log', '/frames.log']; this.__module = m; },
    get() { return this.__module; }});'''


def measure_browser(site):
    with socket.socket() as probe:  # a free port: the server takes 1-65535 only
        probe.bind(('127.0.0.1', 0))
        port = str(probe.getsockname()[1])
    server = subprocess.Popen([sys.executable, SERVER, site, '--port', port], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    url = server.stdout.readline().split()[-1]
    profile = tempfile.mkdtemp(prefix='quorvane-measure-')
    d = browser(profile)
    figures = {}
    try:
        d.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': FRAME_LOG})

        def open_game(fragment):
            d.get('about:blank')
            started = time.monotonic()
            d.get(url + fragment)
            while d.title != 'Quorvane Client':
                time.sleep(0.01)
            loaded = time.monotonic() - started
            d.find_element('id', 'screen').click()
            ActionChains(d).send_keys('q').perform()
            while d.execute_script('return location.hash') == '':
                time.sleep(0.05)
            return loaded

        figures['loading, page to window (s)'] = round(open_game(''), 2)
        figures['module (the page is cross-origin isolated: threads)'] = d.execute_script(
            "return crossOriginIsolated ? 'quorvane-threads.js' : 'quorvane.js'")
        figures['cores the page reports'] = d.execute_script('return navigator.hardwareConcurrency')
        time.sleep(3)
        pids = descendants(d.service.process.pid)
        before = cpu_seconds(pids)
        time.sleep(5)
        figures['CPU at the start view, Chromium (% of a core)'] = round(
            100 * (cpu_seconds(pids) - before) / 5, 1)
        text = d.execute_script('return new TextDecoder().decode(FS.readFile("/frames.log"))')
        work = [float(line.split()[2]) for line in text.splitlines()[50:] if line.count(' ') == 2]
        figures['frame work at the start view, median (ms)'] = round(statistics.median(work), 3)

        open_game('#' + GIANT)
        time.sleep(4)
        d.execute_script(GAPS)
        time.sleep(0.5)
        ActionChains(d).key_down(' ').pause(0.2).key_up(' ').perform()
        time.sleep(3)
        figures['Space into the giant\'s orbit, longest frame gap (ms)'] = round(
            max(d.execute_script('return gaps')), 1)
        figures['place after Space (a level deeper: the orbit)'] = d.execute_script('return decodeURIComponent(location.hash)')

        open_game('#' + GIANT)
        time.sleep(1)
        d.execute_script(GAPS)
        time.sleep(0.5)
        d.execute_script('location.hash = arguments[0]', GIANT + '#-1,-1')
        time.sleep(3)
        figures['address jump into the orbit, longest frame gap (ms)'] = round(
            max(d.execute_script('return gaps')), 1)
    finally:
        d.quit()
        server.terminate()
        server.wait(timeout=10)
        shutil.rmtree(profile, ignore_errors=True)
    return figures


def measure_native(game):
    work_dir = tempfile.mkdtemp(prefix='quorvane-measure-native-')
    os.makedirs(os.path.join(work_dir, 'data'))
    x = xgame.Xvfb()
    xvfb, env = x.process, x.env
    figures, children = {}, [xvfb]

    def run(log, args=()):
        started = xgame.Game(game, x, work_dir, frame_log=log, args=args)
        children.append(started.process)
        return started.process, started.window

    def key(window, name):
        subprocess.run(['xdotool', 'windowfocus', '--sync', window, 'keydown', name], env=env)
        time.sleep(0.2)
        subprocess.run(['xdotool', 'windowfocus', '--sync', window, 'keyup', name], env=env)

    def frames(log):
        with open(log) as f:
            return [tuple(map(float, line.split()[1:])) for line in f if line.count(' ') == 2]

    try:
        log = os.path.join(work_dir, 'rest.log')
        game_process, window = run(log)
        key(window, 'q')
        time.sleep(3)
        before = cpu_seconds([game_process.pid])
        time.sleep(5)
        figures['CPU at the start view, native (% of a core)'] = round(
            100 * (cpu_seconds([game_process.pid]) - before) / 5, 1)
        game_process.terminate()
        game_process.wait(10)
        figures['frame work at the start view, native median (ms)'] = round(
            statistics.median(w for _, w in frames(log)[50:]), 3)

        with open(os.path.join(work_dir, 'data', 'bookmarks.ini'), 'w') as f:
            f.write(GIANT + '\n' + '\n' * 8)
        log = os.path.join(work_dir, 'orbit.log')
        game_process, window = run(log)
        key(window, 'q')
        time.sleep(1)
        key(window, '1')
        time.sleep(4)
        space_at = time.time()
        key(window, 'space')
        time.sleep(3)
        game_process.terminate()
        game_process.wait(10)
        starts = [s for s, _ in frames(log) if s >= space_at - 0.5]
        figures['Space into the giant\'s orbit, native longest frame gap (ms)'] = round(
            1000 * max(b - a for a, b in zip(starts, starts[1:])), 1)
    finally:
        for p in reversed(children):
            if p.poll() is None:
                p.terminate()
                p.wait(10)
        shutil.rmtree(work_dir, ignore_errors=True)
    return figures


if __name__ == '__main__':
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    # Every process started from here on inherits the two cores.
    os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:2])
    results = measure_browser(os.path.abspath(sys.argv[1]))
    if len(sys.argv) == 3:
        results.update(measure_native(os.path.abspath(sys.argv[2])))
    print('pinned to cores %s' % sorted(os.sched_getaffinity(0)))
    for name, value in results.items():
        print('%s: %s' % (name, value))
    print(json.dumps(results))
