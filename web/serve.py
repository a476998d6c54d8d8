#!/usr/bin/python3
"""Serves the browser build's site folder on this machine, and nothing else.
  serve.py SITE_DIR [--port PORT]
Every answer is cross-origin isolated (the threaded module needs that),
typed, gzipped when the browser accepts it and revalidated before reuse;
only requests naming this machine (127.0.0.1, localhost) are answered, so a
page elsewhere cannot reach the server through a name it points here. One
line per request goes to stderr."""
import email.utils
import errno
import gzip
import hashlib
import http.server
import os
import sys
import threading
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.json': 'application/json',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
}
# The site's names carry no version, so every file is revalidated before
# reuse: an unchanged one costs a 304, a rebuilt one is never served stale.
CACHE_CONTROL = 'no-cache'
ISOLATION = {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cross-Origin-Resource-Policy': 'same-origin',
    'X-Content-Type-Options': 'nosniff',
}
LOCAL_HOSTS = ('127.0.0.1', 'localhost')


class Site:
    """The files of the site folder as served: bytes, gzipped bytes and tag,
    read again whenever the file changes on disk."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.cache = {}
        self.lock = threading.Lock()

    def path_of(self, url_path):
        """The file a request path names inside the site, or None."""
        path = urllib.parse.unquote(url_path.split('?', 1)[0].split('#', 1)[0])
        if path.endswith('/'):
            path += 'index.html'
        parts = [p for p in path.split('/') if p]
        if any(p.startswith('.') or '\\' in p or '\0' in p for p in parts):
            return None
        full = os.path.realpath(os.path.join(self.root, *parts))
        if os.path.commonpath([full, self.root]) != self.root or not os.path.isfile(full):
            return None
        if os.path.splitext(full)[1] not in TYPES:
            return None
        return full

    def entry(self, full):
        stat = os.stat(full)
        key = (stat.st_mtime_ns, stat.st_size)
        with self.lock:
            cached = self.cache.get(full)
            if cached and cached[0] == key:
                return cached[1]
        with open(full, 'rb') as f:
            body = f.read()
        packed = gzip.compress(body, 6, mtime=0)
        tag = '"%s"' % hashlib.sha256(body).hexdigest()[:32]
        value = (body, packed if len(packed) < len(body) else None, tag, stat.st_mtime)
        with self.lock:
            self.cache[full] = (key, value)
        return value


def host_is_local(header, port):
    if not header:
        return False
    host = header.strip().lower()
    if host.startswith('['):
        return False
    name, _, given = host.partition(':')
    return name in LOCAL_HOSTS and given in ('', str(port))


def accepts_gzip(header):
    for part in (header or '').split(','):
        coding, _, params = part.strip().partition(';')
        if coding.strip().lower() in ('gzip', '*'):
            return params.replace(' ', '') not in ('q=0', 'q=0.0', 'q=0.00', 'q=0.000')
    return False


class Handler(http.server.BaseHTTPRequestHandler):
    site = None
    server_version = 'quorvane-site'
    sys_version = ''

    def do_GET(self):
        self.answer(body_too=True)

    def do_HEAD(self):
        self.answer(body_too=False)

    def answer(self, body_too):
        self.note = ''
        if not host_is_local(self.headers.get('Host'), self.server.server_address[1]):
            return self.plain(421, 'This server answers only to 127.0.0.1 and localhost.\n', body_too)
        full = self.site.path_of(self.path)
        if full is None:
            return self.plain(404, 'Not found.\n', body_too)
        body, packed, tag, mtime = self.site.entry(full)
        ext = os.path.splitext(full)[1]
        if tag in [t.strip() for t in (self.headers.get('If-None-Match') or '').split(',')]:
            self.send_response(304)
            self.common_headers(tag, mtime)
            self.end_headers()
            return
        if packed is not None and accepts_gzip(self.headers.get('Accept-Encoding')):
            body, self.note = packed, ' gzip'
            self.send_response(200)
            self.send_header('Content-Encoding', 'gzip')
        else:
            self.send_response(200)
        self.common_headers(tag, mtime)
        self.send_header('Content-Type', TYPES[ext])
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if body_too:
            self.wfile.write(body)

    def common_headers(self, tag, mtime):
        for name, value in ISOLATION.items():
            self.send_header(name, value)
        self.send_header('Cache-Control', CACHE_CONTROL)
        self.send_header('ETag', tag)
        self.send_header('Last-Modified', email.utils.formatdate(mtime, usegmt=True))
        self.send_header('Vary', 'Accept-Encoding')

    def plain(self, status, text, body_too):
        data = text.encode()
        self.send_response(status)
        for name, value in ISOLATION.items():
            self.send_header(name, value)
        self.send_header('Content-Type', 'text/plain; charset=utf-8')
        self.send_header('Content-Length', str(len(data)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        if body_too:
            self.wfile.write(data)

    def send_error(self, code, message=None, explain=None):
        # Unsupported methods and malformed requests: a short plain answer.
        self.note = ''
        self.close_connection = True
        self.plain(code, (message or 'Error') + '\n', self.command != 'HEAD')

    def log_request(self, code='-', size='-'):
        code = getattr(code, 'value', code)
        sys.stderr.write('%s "%s" %s%s\n' % (self.address_string(), self.requestline, code,
                                             getattr(self, 'note', '')))

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main(argv):
    args = list(argv)
    port = 8046
    if '--port' in args:
        i = args.index('--port')
        if i + 1 >= len(args) or not args[i + 1].isdigit() or int(args[i + 1]) > 65535:
            sys.stderr.write('serve.py: --port needs a number from 0 to 65535\n')
            return 2
        port = int(args[i + 1])
        del args[i:i + 2]
    if len(args) != 1 or not os.path.isfile(os.path.join(args[0], 'index.html')):
        sys.stderr.write('serve.py: name a built site folder (build-web/site, with index.html)\n')
        return 2
    Handler.site = Site(args[0])
    try:
        server = Server(('127.0.0.1', port), Handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            sys.stderr.write('Port %d on 127.0.0.1 is taken by another program; '
                             'pick another with QUORVANE_WEB_PORT.\n' % port)
        else:
            sys.stderr.write('Cannot serve on 127.0.0.1:%d: %s\n' % (port, e.strerror))
        return 1
    print('Open http://127.0.0.1:%d/index.html' % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    server.server_close()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
