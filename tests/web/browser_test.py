#!/usr/bin/python3
"""The browser build in a real browser: Debian's headless Chromium driven by
Selenium loads the page from a local server, and the canvas is compared with
the native game's page of the same state. The page is served by the
project's own server (web/serve.py), as scripts/web serves it.
  browser_test.py SITE_DIR REFERENCE_TOOL
SITE_DIR holds the built site (build-web/site/), REFERENCE_TOOL is
web_reference from the native build."""
import base64
import functools
import http.server
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

import numpy

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

SITE, REFERENCE_TOOL = None, None
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
SERVER = os.path.join(ROOT, 'web', 'serve.py')
OLD_VERSION, NEW_VERSION = b'Version 0.4.6', b'Version 9.9.9'
THREADS_MODULE = ['quorvane-threads.js', 'quorvane-threads.wasm', 'quorvane-threads.worker.js']
OTHER_MODULE = ['quorvane.js', 'quorvane.wasm']
SYSTEM = '4194318,4194287#512,512'  # a star system beside the start, at its middle
WIDTH, HEIGHT = 1024, 768
# The frame-rate line and the game clock read the real time, so they differ
# from any other run; everything else on the page must be equal.
CLOCK_READOUTS = [(0, 0, 216, 8), (232, 24, 808, 32)]  # x1, y1, x2, y2 (exclusive)
COORDS_READOUT = (232, 16, 808, 24)


def reference_page(place=None):
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, 'page.rgba')
        subprocess.run([REFERENCE_TOOL, out] + ([place] if place else []), cwd=work, check=True,
                       stdout=subprocess.DEVNULL, timeout=60)
        with open(out, 'rb') as f:
            return f.read()


def differing_pixels(a, b, ignore=CLOCK_READOUTS):
    """Pixels whose colour differs, outside the rectangles in `ignore`."""
    count = 0
    for y in range(HEIGHT):
        row = slice(y * WIDTH * 4, (y + 1) * WIDTH * 4)
        if a[row] == b[row]:
            continue
        for x in range(WIDTH):
            i = (y * WIDTH + x) * 4
            if a[i:i + 3] != b[i:i + 3] and not any(
                    x1 <= x < x2 and y1 <= y < y2 for x1, y1, x2, y2 in ignore):
                count += 1
    return count


def shrunk(page, width, height, blown=1):
    """The page resampled as the game resamples it for its canvas: each page
    pixel blown up `blown` times, then each canvas pixel the area-weighted
    mean of the blown-up pixels it covers, rounded half up."""
    def weights(size, out):
        edges_in = numpy.arange(size * blown + 1, dtype=numpy.int64) * out
        edges_out = numpy.arange(out + 1, dtype=numpy.int64) * size * blown
        lo = numpy.maximum.outer(edges_out[:-1], edges_in[:-1])
        hi = numpy.minimum.outer(edges_out[1:], edges_in[1:])
        return numpy.maximum(hi - lo, 0).reshape(out, size, blown).sum(axis=2)
    pixels = numpy.frombuffer(page, dtype=numpy.uint8).reshape(HEIGHT, WIDTH, 4)[:, :, :3].astype(numpy.int64)
    across, down = weights(WIDTH, width), weights(HEIGHT, height)
    area = WIDTH * HEIGHT * blown * blown
    out = numpy.empty((height, width, 4), dtype=numpy.uint8)
    for c in range(3):
        total = down @ (pixels[:, :, c] @ across.T)
        out[:, :, c] = (total + area // 2) // area
    out[:, :, 3] = 255
    return out


def region(page, box):
    x1, y1, x2, y2 = box
    return b''.join(page[(y * WIDTH + x1) * 4:(y * WIDTH + x2) * 4] for y in range(y1, y2))


def decode_png(data):
    """R, G, B, A bytes of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    assert depth == 8 and colour in (2, 6), header
    channels = 3 if colour == 2 else 4
    raw, stride, out, prior = zlib.decompress(idat), width * channels, bytearray(), bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = prior[i], prior[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        for x in range(width):
            px = line[x * channels:x * channels + 3]
            out += px + b'\xff'
        prior = line
    assert (width, height) == (WIDTH, HEIGHT)
    return bytes(out)


# The game's arguments for the page about to load: its frame log in the
# page's memory.
FRAME_LOG = '''
  Object.defineProperty(window, 'Module', {configurable: true,
    set(m) { m.arguments = ['--frame-log', '/frames.log']; this.__module = m; },
    get() { return this.__module; }});'''


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def start_server(site, port=None, log=subprocess.DEVNULL):
    """The site server on `port`, or a free one; the process and its address."""
    server = subprocess.Popen([sys.executable, SERVER, site, '--port', str(port or free_port())],
                              stdout=subprocess.PIPE, stderr=log, text=True)
    line = server.stdout.readline()
    assert line.startswith('Open '), 'the server did not start'
    return server, line.split()[-1]


def stop_server(server):
    server.terminate()
    server.wait(timeout=10)
    server.stdout.close()


def served(log_path):
    """(path, status, bytes) of each answer in the server's log, in order."""
    with open(log_path) as f:
        rows = [re.match(r'^\S+ "\S+ (\S+) [^"]*" (\d+) (\d+)', line) for line in f]
    return [(m.group(1), int(m.group(2)), int(m.group(3))) for m in rows if m]


def second_build(work):
    """The site as a build whose game says another version: the copy's
    modules edited, and its page and service worker written again by the
    build's own step."""
    site = os.path.join(work, 'second')
    shutil.copytree(SITE, site)
    for name in ['quorvane.wasm', 'quorvane-threads.wasm']:
        with open(os.path.join(site, name), 'rb') as f:
            data = f.read()
        assert OLD_VERSION in data, name
        with open(os.path.join(site, name), 'wb') as f:
            f.write(data.replace(OLD_VERSION, NEW_VERSION))
    subprocess.run(['cmake', '-DSOURCE=' + os.path.join(ROOT, 'web'), '-DSITE=' + site,
                    '-P', os.path.join(ROOT, 'cmake', 'web_page.cmake')], check=True, timeout=60)
    return site


# has(text): whether the module's memory holds the text anywhere.
HEAP_HAS = """
  const heap = new Uint8Array(wasmMemory.buffer);
  const has = text => {
    const bytes = new TextEncoder().encode(text);
    for (let i = heap.indexOf(bytes[0]); i >= 0; i = heap.indexOf(bytes[0], i + 1)) {
      let k = 1;
      while (k < bytes.length && heap[i + k] === bytes[k]) ++k;
      if (k === bytes.length) return true;
    }
    return false;
  };"""
# The build the page is, and whether the module it runs says each version.
BUILD_RUNNING = HEAP_HAS + """
  return [document.body.dataset.build, has(arguments[0]), has(arguments[1])];"""

# Every cache of the site's service worker and the names it holds.
KEPT = """
  const done = arguments[0];
  caches.keys().then(keys => Promise.all(keys.map(key => caches.open(key).then(cache => cache.keys())
      .then(requests => [key, requests.map(r => new URL(r.url).pathname.slice(1)).sort()]))))
    .then(pairs => done(Object.fromEntries(pairs)), () => done({}));"""

# The parts of the line under the game that are cut or run out of the window.
CUT_PARTS = """
  return Array.from(document.getElementById('help').children)
    .filter(e => e.getClientRects().length > 0 &&
                 (e.scrollWidth > e.clientWidth || e.getBoundingClientRect().right > innerWidth))
    .map(e => e.id || e.textContent);"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server, cls.url = start_server(SITE)
        cls.start_page = reference_page()
        cls.system_page = reference_page(SYSTEM)
        cls.profile = tempfile.mkdtemp(prefix='quorvane-chromium-')
        cls.downloads = os.path.join(cls.profile, 'downloads')
        os.mkdir(cls.downloads)
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        # A window whose stage (about 1280 x 784 inside the browser's frame) the
        # 1x picture covers over 90 % of, so the canvas is the page itself.
        flags = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--window-size=1280,950',
                 '--disable-dev-shm-usage',  # containers give /dev/shm a few megabytes
                 '--user-data-dir=' + os.path.join(cls.profile, 'user')]
        if os.geteuid() == 0:
            flags.append('--no-sandbox')  # Chromium refuses to run its sandbox as root
        for flag in flags:
            options.add_argument(flag)
        options.add_experimental_option('prefs', {'download.default_directory': cls.downloads,
                                                  'download.prompt_for_download': False})
        cls.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        cls.driver.execute_cdp_cmd('Page.setDownloadBehavior',
                                   {'behavior': 'allow', 'downloadPath': cls.downloads})
        cls.driver.execute_cdp_cmd('Browser.grantPermissions', {
            'origin': cls.url.rsplit('/', 1)[0],
            'permissions': ['clipboardReadWrite', 'clipboardSanitizedWrite']})

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        stop_server(cls.server)
        shutil.rmtree(cls.profile, ignore_errors=True)

    # Helpers ---------------------------------------------------------------

    def wait_until(self, condition, what, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.1)
        self.fail('timed out waiting for ' + what)

    def open_game(self, fragment=''):
        """A fresh load of the page, past the title screen with a key."""
        d = self.driver
        self.load_page(fragment)
        # The game names the window once it opens it, before the title.
        self.wait_until(lambda: d.title == 'Quorvane Client', 'the window to open')
        d.find_element('id', 'screen').click()
        ActionChains(d).send_keys('q').perform()
        self.wait_until(lambda: d.execute_script('return location.hash') != '', 'the first frame')

    def canvas(self, width=WIDTH, height=HEIGHT):
        data = self.driver.execute_script('''
            const bytes = document.getElementById('screen').getContext('2d')
                .getImageData(0, 0, arguments[0], arguments[1]).data;
            let text = '';
            for (let i = 0; i < bytes.length; i += 32768)
              text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
            return btoa(text);''', width, height)
        return base64.b64decode(data)

    def assert_canvas_becomes(self, page, what, timeout=20):
        """The canvas settles to `page` (the blend into a new view takes a moment)."""
        deadline, last = time.monotonic() + timeout, None
        while time.monotonic() < deadline:
            last = differing_pixels(self.canvas(), page)
            if last == 0:
                return
            time.sleep(0.25)
        self.fail('%s: %d pixels differ from the native page' % (what, last))

    def assert_canvas_resampled(self, cw, ch, blown=1):
        """The canvas settles to the start page resampled to cw x ch, outside
        the clock readouts' pixels."""
        expected = shrunk(self.start_page, cw, ch, blown)
        scale = cw / WIDTH
        readouts = [(int(x1 * scale) - 1, int(y1 * scale) - 1, int(x2 * scale) + 2, int(y2 * scale) + 2)
                    for x1, y1, x2, y2 in CLOCK_READOUTS]
        lit = numpy.zeros((ch, cw), dtype=bool)
        for x1, y1, x2, y2 in readouts:
            lit[max(y1, 0):y2, max(x1, 0):x2] = True
        deadline, differing = time.monotonic() + 20, None
        while time.monotonic() < deadline:
            picture = numpy.frombuffer(self.canvas(cw, ch), dtype=numpy.uint8).reshape(ch, cw, 4)
            differing = int(((picture[:, :, :3] != expected[:, :, :3]).any(axis=2) & ~lit).sum())
            if differing == 0:
                break
            time.sleep(0.25)
        self.assertEqual(differing, 0, 'pixels differ from the native page resampled alike')

    def press(self, *keys, hold=0.3):
        """Keys held together for a few frames: the game polls held keys once a frame."""
        chain = ActionChains(self.driver)
        for key in keys:
            chain.key_down(key)
        chain.pause(hold)
        for key in reversed(keys):
            chain.key_up(key)
        chain.perform()

    def clipboard(self, text=None):
        script = ('navigator.clipboard.writeText(arguments[0]).then(() => arguments[1](""))' if text
                  else 'navigator.clipboard.readText().then(arguments[0])')
        return self.driver.execute_async_script(script, *([text] if text else []))

    def hash(self):
        return self.driver.execute_script('return decodeURIComponent(location.hash)')

    # Tests -----------------------------------------------------------------

    def test_start_view_equals_the_native_page(self):
        self.open_game()
        self.assert_canvas_becomes(self.start_page, 'start view')
        self.assertEqual(self.hash(), '#4194312,4194292')

    def shown(self, element_id):
        return self.driver.execute_script(
            'const e = document.getElementById(arguments[0]);'
            'return !!e && !e.hidden && e.getClientRects().length > 0 ? e.innerText : null', element_id)

    def load_page(self, fragment=''):
        d = self.driver
        d.get('about:blank')
        d.get(self.url + fragment)

    def test_loading_bar_counts_the_module_then_the_game_starts(self):
        d = self.driver
        d.execute_cdp_cmd('Network.enable', {})
        # The page's own requests, not the service worker's copies.
        d.execute_cdp_cmd('Network.setBypassServiceWorker', {'bypass': True})
        d.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
        # About four seconds for the module, so the bar is seen moving.
        d.execute_cdp_cmd('Network.emulateNetworkConditions', {
            'offline': False, 'latency': 0, 'downloadThroughput': 200000, 'uploadThroughput': 200000})
        # Every text the bar's line shows, recorded by the page as it changes.
        recorder = d.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': """
            window.loadingTexts = [];
            new MutationObserver(() => {
              const e = document.getElementById('loading-text'), seen = window.loadingTexts;
              if (e && seen[seen.length - 1] !== e.textContent) seen.push(e.textContent);
            }).observe(document, {subtree: true, childList: true, characterData: true});"""})
        try:
            self.load_page()
            self.wait_until(lambda: d.title == 'Quorvane Client', 'the game to start', timeout=60)
            seen = [t for t in d.execute_script('return window.loadingTexts') if t != 'Loading the game…']
        finally:
            d.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', recorder)
            d.execute_cdp_cmd('Network.emulateNetworkConditions', {
                'offline': False, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})
            d.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': False})
            d.execute_cdp_cmd('Network.setBypassServiceWorker', {'bypass': False})
            d.execute_cdp_cmd('Network.disable', {})
        counts = [re.fullmatch(r'Loading the game: (\d+\.\d) of (\d+\.\d) MB', t) for t in seen]
        self.assertTrue(all(counts[:-1]) and seen[-1] == 'Starting…', seen)
        loaded = [float(m.group(1)) for m in counts[:-1]]
        self.assertEqual(loaded, sorted(loaded), 'the count went back')
        self.assertTrue(any(0 < n < float(counts[0].group(2)) for n in loaded), 'no part-way count: %s' % seen)
        self.assertIsNone(self.shown('loading'))
        self.assertIsNone(self.shown('panel'))

    def test_a_blocked_module_shows_a_panel_not_a_black_page(self):
        d = self.driver
        d.execute_cdp_cmd('Network.enable', {})
        d.execute_cdp_cmd('Network.setBypassServiceWorker', {'bypass': True})
        try:
            # The page is isolated, so the module with threads is the one asked for.
            for blocked, names in [('*quorvane-threads.wasm', 'quorvane-threads.wasm'),
                                   ('*quorvane-threads.js', 'quorvane-threads.js')]:
                with self.subTest(blocked=blocked):
                    d.execute_cdp_cmd('Network.setBlockedURLs', {'urls': [blocked]})
                    self.load_page()
                    text = self.wait_until(lambda: self.shown('panel'), 'the error panel')
                    self.assertIn('The game could not be downloaded', text)
                    self.assertIn(names, text)
                    self.assertIsNone(self.shown('loading'))
        finally:
            d.execute_cdp_cmd('Network.setBlockedURLs', {'urls': []})
            d.execute_cdp_cmd('Network.setBypassServiceWorker', {'bypass': False})
            d.execute_cdp_cmd('Network.disable', {})

    def test_without_javascript_the_page_says_so(self):
        d = self.driver
        d.execute_cdp_cmd('Emulation.setScriptExecutionDisabled', {'value': True})
        try:
            self.load_page()
            text = d.find_element('tag name', 'body').text
        finally:
            d.execute_cdp_cmd('Emulation.setScriptExecutionDisabled', {'value': False})
        self.assertIn('JavaScript is off', text)

    def test_help_line_names_the_keys_and_the_address(self):
        self.open_game()
        text = self.shown('help')
        for words in ['F1', 'the controls', 'T', 'the console', 'address']:
            self.assertIn(words, text)

    def test_an_unreadable_address_starts_at_the_start_and_says_so(self):
        self.open_game('#garbage')
        self.assert_canvas_becomes(reference_page('garbage'), 'start view with the message')
        self.assertEqual(self.hash(), '#4194312,4194292')

    def test_alt_enter_and_the_button_toggle_fullscreen(self):
        self.open_game()
        d = self.driver
        fullscreen = lambda: d.execute_script('return document.fullscreenElement !== null')
        self.press(Keys.ALT, Keys.ENTER, hold=0.1)
        self.wait_until(fullscreen, 'fullscreen after Alt+Enter', timeout=10)
        self.press(Keys.ALT, Keys.ENTER, hold=0.1)
        self.wait_until(lambda: not fullscreen(), 'fullscreen left after Alt+Enter', timeout=10)
        d.find_element('id', 'fullscreen').click()
        self.wait_until(fullscreen, 'fullscreen after the button', timeout=10)
        d.execute_script('document.exitFullscreen()')
        self.wait_until(lambda: not fullscreen(), 'fullscreen left', timeout=10)
        # The Enter of the chords reached the game as nothing: the view is the start's.
        self.assert_canvas_becomes(self.start_page, 'start view')

    def test_escape_ends_the_game_and_any_key_plays_again_without_a_reload(self):
        self.open_game()
        d = self.driver
        d.execute_script('window.sameDocument = true')
        self.press(Keys.ESCAPE)
        text = self.wait_until(lambda: self.shown('ended'), 'the ended overlay')
        self.assertIn('Game ended — Play again', text)
        ActionChains(d).send_keys('x').perform()
        self.wait_until(lambda: self.shown('ended') is None, 'the overlay to go')
        ActionChains(d).send_keys('q').perform()  # past the new game's title
        self.assert_canvas_becomes(self.start_page, 'start view of the new game')
        self.assertTrue(d.execute_script('return window.sameDocument === true'))

    def test_small_windows_show_the_picture_shrunk_smoothly(self):
        d = self.driver
        try:
            for width, height in [(1366, 768), (800, 600)]:
                with self.subTest(window='%dx%d' % (width, height)):
                    d.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                        'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})
                    self.open_game()
                    shown = lambda: d.execute_script(
                        'const c = document.getElementById("screen"), r = c.getBoundingClientRect();'
                        'return [c.width, c.height, r.width, r.height, r.bottom]')
                    size = self.wait_until(lambda: shown()[0] < WIDTH and shown(), 'the canvas to shrink')
                    cw, ch, css_width, css_height, bottom = size
                    # One canvas pixel a screen pixel, as large as the window leaves room for.
                    self.assertEqual((css_width, css_height), (cw, ch))
                    self.assertLessEqual(bottom, height)
                    self.assertLessEqual(cw, width)
                    self.assertGreater(ch, height * 0.9)
                    self.assertLessEqual(abs(cw / ch - WIDTH / HEIGHT), 0.01)
                    self.assert_canvas_resampled(cw, ch)
        finally:
            d.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})

    def test_wide_windows_fill_the_height_sharp_or_at_a_whole_scale(self):
        d = self.driver
        shown = lambda: d.execute_script(
            'const c = document.getElementById("screen"), r = c.getBoundingClientRect(), s = c.parentElement;'
            'return [c.width, c.height, r.width, r.height, s.clientWidth, s.clientHeight]')
        try:
            # 1920 x 1080: 1x covers well under 90 % of the largest 4 : 3 area,
            # 2x does not fit, so the canvas is that area, filled sharp.
            d.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': 1920, 'height': 1080, 'deviceScaleFactor': 1, 'mobile': False})
            self.open_game()
            cw, ch, css_width, css_height, stage_width, stage_height = self.wait_until(
                lambda: shown()[0] > WIDTH and shown(), 'the canvas to fill')
            k = min(stage_width // 4, stage_height // 3)
            self.assertEqual((cw, ch), (4 * k, 3 * k))
            self.assertEqual((css_width, css_height), (cw, ch))
            self.assertGreater(ch, stage_height - 3, 'fills the height')
            self.assert_canvas_resampled(cw, ch, blown=2)
            # A stage where 2x covers over 90 % of it keeps whole pixels.
            d.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': 2100, 'height': 1650, 'deviceScaleFactor': 1, 'mobile': False})
            size = self.wait_until(lambda: shown()[0] == WIDTH and shown(), 'the canvas at 2x')
            self.assertEqual(size[:4], [WIDTH, HEIGHT, 2 * WIDTH, 2 * HEIGHT])
            self.assert_canvas_becomes(self.start_page, 'start view at 2x')
        finally:
            d.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})

    def test_one_frame_a_display_frame_and_none_while_hidden(self):
        # The game's own frame log dates every frame on the wall clock.
        d = self.driver
        script = d.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': FRAME_LOG})
        try:
            self.open_game()
        finally:
            d.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', {'identifier': script['identifier']})
        self.assert_canvas_becomes(self.start_page, 'start view')
        d.execute_script("""
            window.counts = {start: Date.now() / 1000, display: 0, hidden: []};
            const tick = () => { counts.display++; requestAnimationFrame(tick); };
            requestAnimationFrame(tick);
            document.addEventListener('visibilitychange', () =>
              counts.hidden.push([document.hidden, Date.now() / 1000]));""")
        time.sleep(2)
        counts = d.execute_script('counts.end = Date.now() / 1000; return counts')
        original = d.current_window_handle
        d.switch_to.new_window('tab')  # hides the game's tab
        time.sleep(1.5)
        d.close()
        d.switch_to.window(original)
        hidden = self.wait_until(lambda: len(d.execute_script('return counts.hidden')) >= 2 and
                                 d.execute_script('return counts.hidden'), 'the tab hidden and shown')
        (went, hide_time), (back, show_time) = hidden[:2]
        self.assertEqual((went, back), (True, False))
        self.assertGreater(show_time - hide_time, 1)
        time.sleep(1)  # the log is written every few frames

        def frames(start, end):
            log = d.execute_script('return new TextDecoder().decode(FS.readFile("/frames.log"))')
            return sum(start <= float(line.split()[1]) < end for line in log.splitlines())
        drawn = frames(counts['start'], counts['end'])
        self.assertGreater(drawn, 10)
        self.assertLessEqual(drawn, counts['display'] + 2)  # uncapped it drew ~150 a second
        self.assertLessEqual(frames(hide_time + 0.1, show_time - 0.1), 1, 'frames ran in a hidden tab')

    def test_the_site_loads_again_with_the_server_stopped(self):
        # A server of its own, an origin of its own: stopping it leaves the others'.
        server, url = start_server(SITE)
        d = self.driver
        try:
            d.get(url)
            self.wait_until(lambda: d.title == 'Quorvane Client', 'the first visit to start')
            # The page's own module is kept once the game runs; the other is
            # not fetched until a page needs it.
            kept = self.wait_until(lambda: self.kept_site(THREADS_MODULE + ['index.html', 'shell.js']),
                                   'the site to be kept')
            self.assertFalse(set(OTHER_MODULE) & set(kept), kept)
            errors = d.execute_cdp_cmd('Page.getInstallabilityErrors', {})['installabilityErrors']
            self.assertEqual(errors, [], 'not installable as an app')
            manifest = d.execute_cdp_cmd('Page.getAppManifest', {})
            self.assertEqual(manifest['errors'], [])
            self.assertIn('icons/quorvane-256.png', manifest['data'])
        finally:
            stop_server(server)
        d.get('about:blank')
        d.get(url)
        self.wait_until(lambda: d.title == 'Quorvane Client', 'the game to start with the server stopped')
        d.find_element('id', 'screen').click()
        ActionChains(d).send_keys('q').perform()
        self.assert_canvas_becomes(self.start_page, 'start view offline')

    def kept_site(self, names):
        """The names the one cache of the site holds, once it holds `names`."""
        caches = self.driver.execute_async_script(KEPT)
        kept = [n for names_kept in caches.values() for n in names_kept]
        return len(caches) == 1 and set(names) <= set(kept) and kept

    def wait_quiet(self, log_path, quiet=1.0):
        """Waits until the server has answered nothing for `quiet` seconds."""
        last, since = None, time.monotonic()
        while time.monotonic() - since < quiet:
            now = os.path.getsize(log_path)
            if now != last:
                last, since = now, time.monotonic()
            time.sleep(0.1)

    def test_a_first_visit_fetches_its_module_once_and_a_reload_almost_nothing(self):
        d = self.driver
        with tempfile.TemporaryDirectory() as work:
            log_path = os.path.join(work, 'server.log')
            with open(log_path, 'w') as log:
                server, url = start_server(SITE, log=log)
            try:
                d.get(url)
                self.wait_until(lambda: d.title == 'Quorvane Client', 'the game to start')
                self.wait_until(lambda: self.kept_site(THREADS_MODULE), 'the module to be kept')
                self.wait_quiet(log_path)
                first = served(log_path)
                d.refresh()
                self.wait_until(lambda: d.title == 'Quorvane Client', 'the game to start again')
                self.wait_quiet(log_path)
                reload = served(log_path)[len(first):]
            finally:
                stop_server(server)
        module = sum(size for path, status, size in first if path.lstrip('/') in THREADS_MODULE and status == 200)
        total = sum(size for _, _, size in first)
        print('\nfirst visit: %d bytes in %d answers, %.2f times the module (%d bytes); '
              'reload: %d bytes in %d answers' % (total, len(first), total / module, module,
                                                  sum(r[2] for r in reload), len(reload)), file=sys.stderr)
        self.assertGreater(module, 100000)
        self.assertLessEqual(total, 1.3 * module, first)
        # Each file's bytes are sent once, and the other module's never.
        sent = [path for path, status, _ in first if status == 200]
        self.assertEqual(len(sent), len(set(sent)), first)
        self.assertFalse({p for p, _, _ in first} & {'/' + n for n in OTHER_MODULE}, first)
        self.assertLess(sum(size for _, _, size in reload), 10000, reload)
        self.assertTrue(all(status == 304 for _, status, _ in reload), reload)

    def running(self):
        return self.driver.execute_script(BUILD_RUNNING, OLD_VERSION.decode(), NEW_VERSION.decode())

    def test_a_new_build_on_the_host_is_loaded_whole_and_offline_the_old_one_whole(self):
        d = self.driver
        with tempfile.TemporaryDirectory() as work:
            live = os.path.join(work, 'site')
            shutil.copytree(SITE, live)
            second = second_build(work)
            builds = []
            for folder in (live, second):
                with open(os.path.join(folder, 'index.html')) as f:
                    builds.append(re.search(r'data-build="(\w+)"', f.read()).group(1))
            self.assertNotEqual(builds[0], builds[1])
            old, new = [builds[0], True, False], [builds[1], False, True]
            port = free_port()
            server, url = start_server(live, port)
            try:
                d.get(url)
                self.wait_until(lambda: d.title == 'Quorvane Client', 'the first build to start')
                self.assertEqual(self.running(), old)
                self.wait_until(lambda: self.kept_site(THREADS_MODULE + ['index.html']), 'the first build kept')
                # The new build takes the old one's place while the tab is open.
                os.rename(live, os.path.join(work, 'first'))
                os.rename(second, live)
                stop_server(server)
                for online, expected in [(False, old), (True, new), (False, new)]:
                    with self.subTest(online=online, build=expected[0]):
                        if online:
                            server, url = start_server(live, port)
                        d.refresh()
                        self.wait_until(lambda: d.title == 'Quorvane Client', 'the game to start')
                        self.assertEqual(self.running(), expected)
                        if online:
                            self.wait_until(lambda: 'quorvane-' + builds[1] in d.execute_async_script(KEPT) and
                                            self.kept_site(THREADS_MODULE + ['index.html']), 'the new build kept')
                            stop_server(server)
            finally:
                if server.poll() is None:
                    stop_server(server)

    def test_the_page_does_not_shift_as_it_starts_and_describes_itself(self):
        d = self.driver
        observe = d.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': """
            window.shifts = [];
            new PerformanceObserver(list => { for (const e of list.getEntries()) window.shifts.push(e.value); })
              .observe({type: 'layout-shift', buffered: true});"""})
        try:
            # A desktop window, one the picture shrinks in, and a phone's.
            for width, height, ratio, mobile in [(1280, 1024, 1, False), (800, 600, 1, False),
                                                 (412, 823, 2.625, True)]:
                with self.subTest(window='%dx%d' % (width, height)):
                    d.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                        'width': width, 'height': height, 'deviceScaleFactor': ratio, 'mobile': mobile})
                    self.load_page()
                    self.wait_until(lambda: d.title == 'Quorvane Client', 'the game to start')
                    time.sleep(1)  # its first frames drawn
                    self.assertEqual(d.execute_script('return window.shifts'), [])
                    self.assertEqual(d.execute_script(
                        'return getComputedStyle(document.getElementById("screen")).visibility'), 'visible')
        finally:
            d.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', observe)
            d.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})
        description = d.execute_script('return document.querySelector("meta[name=description]").content')
        self.assertGreater(len(description), 50)

    def test_the_pages_options_reach_the_games_arguments_and_outlast_a_reload(self):
        d = self.driver
        arguments = lambda: d.execute_script('return typeof arguments_ === "undefined" ? null : arguments_')
        try:
            self.load_page()
            self.wait_until(lambda: arguments() is not None, 'the module')
            self.assertEqual(arguments(), [])
            for box, argument in [('whole-pixels', '--whole-pixels'), ('readable', '--readable')]:
                with self.subTest(option=box):
                    d.find_element('id', box).click()  # the page reloads with it
                    self.wait_until(lambda: argument in (arguments() or []), 'the argument')
                    d.refresh()
                    self.wait_until(lambda: arguments() is not None, 'the module after a reload')
                    self.assertIn(argument, arguments())
                    self.assertTrue(d.find_element('id', box).is_selected())
            self.assertEqual(sorted(arguments()), ['--readable', '--whole-pixels'])
            d.find_element('id', 'whole-pixels').click()
            self.wait_until(lambda: arguments() == ['--readable'], 'whole pixels off')
        finally:
            d.execute_script('localStorage.removeItem("quorvane-whole-pixels");'
                             'localStorage.removeItem("quorvane-readable")')

    def modules_loaded(self):
        return self.driver.execute_script('''return performance.getEntriesByType('resource')
            .map(e => new URL(e.name).pathname.split('/').pop()).filter(n => n.endsWith('.wasm'))''')

    def test_page_is_isolated_and_the_build_folder_unreachable(self):
        self.open_game()
        d = self.driver
        self.assertTrue(d.execute_script('return crossOriginIsolated'))
        self.assertEqual(self.modules_loaded(), ['quorvane-threads.wasm'])
        self.assertFalse(self.shown('quiet'))
        status = d.execute_async_script(
            'fetch(arguments[0]).then(r => arguments[1](r.status))', '/CMakeCache.txt')
        self.assertEqual(status, 404)

    def test_a_static_host_without_headers_runs_without_threads_until_the_service_worker_isolates(self):
        # A plain static server sends no isolation headers, and on a first
        # visit no service worker adds them.
        handler = functools.partial(QuietHandler, directory=SITE)
        server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        d = self.driver
        try:
            d.get('http://127.0.0.1:%d/index.html' % server.server_address[1])
            self.wait_until(lambda: d.title == 'Quorvane Client', 'the window to open')
            self.assertFalse(d.execute_script('return crossOriginIsolated'))
            self.assertEqual(self.modules_loaded(), ['quorvane.wasm'])
            self.assertIn('planets pause', self.shown('quiet'))
            try:
                # Every 8 px from 800, through the widths where the line wraps.
                for width in list(range(800, 1601, 8)) + [1920]:
                    with self.subTest(width=width):
                        d.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                            'width': width, 'height': 700, 'deviceScaleFactor': 1, 'mobile': False})
                        self.assertEqual(d.execute_script(CUT_PARTS), [])
            finally:
                d.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})
            d.find_element('id', 'screen').click()
            ActionChains(d).send_keys('q').perform()
            self.assert_canvas_becomes(self.start_page, 'start view without threads')
            # From the next visit on, the site's service worker adds the headers.
            # Offline, the module with threads was never kept: the one that was runs.
            self.wait_until(lambda: self.kept_site(OTHER_MODULE), 'the module to be kept')
            port = server.server_address[1]
            server.shutdown()
            server.server_close()
            d.refresh()
            self.wait_until(lambda: d.title == 'Quorvane Client', 'the window to open offline')
            self.assertTrue(d.execute_script('return crossOriginIsolated'))
            self.assertEqual(self.modules_loaded()[-1], 'quorvane.wasm')  # after the failed one
            d.find_element('id', 'screen').click()
            ActionChains(d).send_keys('q').perform()
            self.assert_canvas_becomes(self.start_page, 'start view offline with the module kept')
            server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
            threading.Thread(target=server.serve_forever, daemon=True).start()
            d.refresh()
            self.wait_until(lambda: d.title == 'Quorvane Client', 'the window to open again')
            self.assertTrue(d.execute_script('return crossOriginIsolated'))
            self.assertEqual(self.modules_loaded(), ['quorvane-threads.wasm'])
            self.assertFalse(self.shown('quiet'))
        finally:
            server.shutdown()
            server.server_close()

    def test_fragment_opens_its_place_and_a_changed_one_travels(self):
        self.open_game('#' + SYSTEM)
        self.assert_canvas_becomes(self.system_page, 'star system opened by the address')
        self.assertEqual(self.hash(), '#' + SYSTEM)
        self.open_game()
        self.assert_canvas_becomes(self.start_page, 'start view')
        self.driver.execute_script('location.hash = arguments[0]', SYSTEM)
        self.assert_canvas_becomes(self.system_page, 'star system after the address changed')

    def test_held_w_moves_the_craft(self):
        self.open_game()
        self.assert_canvas_becomes(self.start_page, 'start view')
        ActionChains(self.driver).key_down('w').pause(1.0).key_up('w').perform()
        moved = self.canvas()
        self.assertNotEqual(region(moved, COORDS_READOUT), region(self.start_page, COORDS_READOUT),
                            'the coordinates did not change')
        self.assertGreater(differing_pixels(moved, self.start_page), 1000, 'the view did not move')

    def download_shot(self):
        """F10, and the name of the one new file in the downloads."""
        before = set(os.listdir(self.downloads))
        ActionChains(self.driver).send_keys(Keys.F10).perform()
        new = self.wait_until(lambda: [n for n in set(os.listdir(self.downloads)) - before
                                       if n.endswith('.png')], 'the screenshot download')
        self.assertEqual(len(new), 1, new)
        time.sleep(0.5)  # the download is renamed into place once complete
        return new[0]

    def test_f10_downloads_the_windows_picture(self):
        self.open_game()
        self.assert_canvas_becomes(self.start_page, 'start view')
        name = self.download_shot()
        self.assertRegex(name, r'^shot\d{5}(-\d+)?\.png$')
        with open(os.path.join(self.downloads, name), 'rb') as f:
            picture = decode_png(f.read())
        self.assertEqual(differing_pixels(picture, self.start_page), 0)

    def test_two_f10s_across_a_reload_give_two_names(self):
        # The first F10 after start-up draws the same number every time, so
        # only the kept names tell the second load it is taken.
        names = []
        for _ in range(2):
            self.open_game()
            self.assert_canvas_becomes(self.start_page, 'start view')
            names.append(self.download_shot())
        for name in names:
            self.assertRegex(name, r'^shot\d{5}(-\d+)?\.png$')  # not renamed by the browser
        self.assertNotEqual(names[0], names[1])
        self.assertEqual(names[0].split('-')[0].split('.')[0], names[1].split('-')[0].split('.')[0])

    def test_stored_bookmark_survives_a_reload(self):
        self.open_game('#' + SYSTEM)
        self.assert_canvas_becomes(self.system_page, 'star system')
        self.press(Keys.CONTROL, '1')
        time.sleep(1.5)  # the write-back to the browser's storage is asynchronous
        self.open_game()
        self.assert_canvas_becomes(self.start_page, 'start view after the reload')
        self.press('1')
        self.wait_until(lambda: self.hash() == '#' + SYSTEM, 'the jump to the bookmark')
        self.assert_canvas_becomes(self.system_page, 'star system reached by the bookmark')

    def test_two_tabs_store_their_own_slots_and_a_held_lock_refuses_a_store(self):
        d = self.driver
        other = '4194318,4194287'  # the system's cell at the interstellar level
        first_window = d.current_window_handle
        windows = []
        try:
            # Both tabs load the table before either stores.
            for place in (SYSTEM, other):
                d.switch_to.new_window('window')
                windows.append(d.current_window_handle)
                self.open_game('#' + place)
                self.wait_until(lambda: self.hash() == '#' + place, 'the place')
            for window, slot in zip(windows, '34'):
                d.switch_to.window(window)
                self.press(Keys.CONTROL, slot)
                time.sleep(1.5)  # the write-back to the browser's storage is asynchronous
            # Another tab holds the lock: a store waits a second, then says so.
            d.switch_to.window(windows[0])
            d.execute_script("navigator.locks.request('quorvane data/bookmarks.lock', "
                             "() => new Promise(release => { window.releaseHeld = release; }))")
            d.switch_to.window(windows[1])
            self.press(Keys.CONTROL, '5')
            said = 'Bookmark not saved: data/bookmarks.lock: Resource temporarily unavailable'
            self.wait_until(lambda: d.execute_script(HEAP_HAS + 'return has(arguments[0])', said),
                            'the store refused')
            d.switch_to.window(windows[0])
            d.execute_script('window.releaseHeld()')
            # A third tab has both slots, and nothing in the refused one.
            d.switch_to.new_window('window')
            windows.append(d.current_window_handle)
            self.open_game()
            self.assert_canvas_becomes(self.start_page, 'start view')
            for slot, place in [('3', SYSTEM), ('4', other)]:
                self.press(slot)
                self.wait_until(lambda: self.hash() == '#' + place, 'the jump to slot ' + slot)
            self.press('5')
            time.sleep(1)
            self.assertEqual(self.hash(), '#' + other)
        finally:
            for window in windows:
                d.switch_to.window(window)
                d.close()
            d.switch_to.window(first_window)

    def test_console_copies_and_pastes_through_the_browsers_clipboard(self):
        self.open_game()
        self.assert_canvas_becomes(self.start_page, 'start view')
        self.press('t')  # opens the console
        # The console takes one typed key a frame.
        ActionChains(self.driver).send_keys('/goto 4194318').pause(1.0).perform()
        self.press(Keys.CONTROL, 'c')
        self.wait_until(lambda: self.clipboard() == '/goto 4194318', 'the copied line, not %r' % self.clipboard())
        self.clipboard(',4194287#512,512')
        self.press(Keys.CONTROL, 'v')
        self.press(Keys.ENTER)  # carries out the pasted-to line
        self.wait_until(lambda: self.hash() == '#' + SYSTEM, 'the goto of the pasted line')
        self.assert_canvas_becomes(self.system_page, 'star system reached by the console')

    def test_where_offers_the_place_and_a_paste_lands_once(self):
        self.open_game('#' + SYSTEM)
        self.assert_canvas_becomes(self.system_page, 'star system')
        self.press('t')
        ActionChains(self.driver).send_keys('/where').pause(1.0).perform()
        self.press(Keys.ENTER)
        self.wait_until(lambda: self.clipboard() == SYSTEM, 'the place offered, not %r' % self.clipboard())
        time.sleep(0.6)  # the action timer T restarted
        self.press('t')  # the command emptied the line
        ActionChains(self.driver).send_keys('a').pause(0.5).perform()
        self.clipboard('XYZ')
        self.press(Keys.CONTROL, 'v')
        self.press(Keys.CONTROL, 'c')
        self.wait_until(lambda: self.clipboard() != 'XYZ', 'the copy of the pasted-to line')
        self.assertEqual(self.clipboard(), 'aXYZ')


if __name__ == '__main__':
    SITE, REFERENCE_TOOL = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)  # then test names, if any
