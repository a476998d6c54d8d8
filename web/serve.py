#!/usr/bin/python3
"""Serves the browser build's site folder on this machine, and nothing else.
  serve.py SITE_DIR [--port PORT] [--connections N]
PORT is 1-65535 (8046 if not given); N bounds the connections served at
once (by default what the descriptor limit leaves room for, at most 4096),
and the rest are refused at once. Every answer is cross-origin isolated
(the threaded module needs that), typed, gzipped when the browser accepts
it and revalidated before reuse (HTTP/1.1, ETag and Last-Modified, 304);
only requests naming this machine (127.0.0.1, localhost) are answered, so a
page elsewhere cannot reach the server through a name it points here. One
line per request goes to stderr: the client, the request line, the status
and the bytes sent, control bytes escaped."""
import email.utils
import errno
import gzip
import hashlib
import http.server
import io
import os
import re
import resource
import socket
import sys
import threading
import time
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
# A connection no one uses must not hold a thread and a descriptor for
# long: its request must arrive whole within REQUEST_SECONDS, a kept-alive
# one may wait IDLE_SECONDS for its next, and an answer must be taken
# within SEND_SECONDS.
REQUEST_SECONDS = 10
IDLE_SECONDS = 15
SEND_SECONDS = 10
HEAD_LIMIT = 65536  # request line and headers
MOST_CONNECTIONS = 4096
SPARE_DESCRIPTORS = 64  # for the site's files, the log and the listening socket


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
        # A folder replaced by a copy keeps the times and often the sizes.
        key = (stat.st_mtime_ns, stat.st_size, stat.st_ino, stat.st_dev, stat.st_ctime_ns)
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


def printable(text):
    """Text for the log: control bytes, backslashes and bytes outside ASCII
    escaped, so nothing a client sends reaches the terminal as is."""
    return ''.join(c if ' ' <= c <= '~' and c != '\\' else '\\x%02x' % ord(c) if ord(c) < 256
                   else '\\u%04x' % ord(c) for c in text)


def not_modified(headers, tag, mtime):
    """A revalidation the kept copy answers: If-None-Match when given (it
    names the bytes), otherwise If-Modified-Since."""
    asked = headers.get('If-None-Match')
    if asked is not None:
        tags = [t.strip() for t in asked.split(',')]
        return tag in tags or 'W/' + tag in tags or '*' in tags
    since = headers.get('If-Modified-Since')
    if not since:
        return False
    try:
        date = email.utils.parsedate_to_datetime(since)
    except (TypeError, ValueError, IndexError):
        return False
    return date.tzinfo is not None and int(mtime) <= date.timestamp()


class CountingWriter:
    """The connection's writer, counting the bytes of each answer for the log."""

    def __init__(self, inner):
        self.inner, self.count = inner, 0

    def write(self, data):
        self.count += len(data)
        return self.inner.write(data)

    def flush(self):
        self.inner.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    site = None
    server_version = 'quorvane-site'
    sys_version = ''
    protocol_version = 'HTTP/1.1'

    def setup(self):
        super().setup()
        self.wfile = CountingWriter(self.wfile)
        self.unread = b''  # bytes past the last request's head: the next request's

    def handle(self):
        self.close_connection = False
        first = True
        while not self.close_connection:
            head = self.read_head(REQUEST_SECONDS if first else IDLE_SECONDS, first)
            if head is None:
                return
            first = False
            self.rfile = io.BytesIO(head)
            self.connection.settimeout(SEND_SECONDS)
            self.handle_one_request()

    def read_head(self, wait, whole_within_wait):
        """The next request's line and headers, or None when the client
        closes, sends more than HEAD_LIMIT or takes too long: the first
        request must be whole `wait` seconds after the connection opened,
        a later one starts within `wait` and is whole REQUEST_SECONDS after
        its first byte."""
        data, self.unread = self.unread, b''
        deadline = time.monotonic() + wait
        while True:
            end = re.search(b'\r?\n\r?\n', data)
            if end:
                self.unread = data[end.end():]
                return data[:end.end()]
            if len(data) > HEAD_LIMIT:
                return None
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.connection.settimeout(left)
            try:
                chunk = self.connection.recv(65536)
            except OSError:
                return None
            if not chunk:
                return None
            if not data and not whole_within_wait:
                deadline = time.monotonic() + REQUEST_SECONDS
            data += chunk

    def do_GET(self):
        self.answer(body_too=True)

    def do_HEAD(self):
        self.answer(body_too=False)

    def answer(self, body_too):
        self.note = ''
        # A body would be read as the next request; GET and HEAD have none.
        if self.headers.get('Content-Length', '0').strip() not in ('', '0') or \
                self.headers.get('Transfer-Encoding'):
            self.close_connection = True
        host = self.headers.get('Host')
        if not host_is_local(host, self.server.server_address[1]):
            self.note = ' Host: ' + printable(host or '')
            return self.plain(421, 'This server answers only to 127.0.0.1 and localhost.\n', body_too)
        full = self.site.path_of(self.path)
        if full is None:
            return self.plain(404, 'Not found.\n', body_too)
        body, packed, tag, mtime = self.site.entry(full)
        ext = os.path.splitext(full)[1]
        if not_modified(self.headers, tag, mtime):
            self.send_response(304)
            self.common_headers(tag, mtime)
            self.end_headers()
            return self.log_answer(304)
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
            self.send_body(body)
        self.log_answer(200)

    def send_body(self, body):
        # The whole answer within SEND_SECONDS, however slowly it is taken.
        deadline = time.monotonic() + SEND_SECONDS
        view = memoryview(body)
        for at in range(0, len(body), 65536):
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError('the answer was not taken in time')
            self.connection.settimeout(left)
            self.wfile.write(view[at:at + 65536])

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
        if self.close_connection:
            self.send_header('Connection', 'close')
        self.end_headers()
        if body_too:
            self.wfile.write(data)
        self.log_answer(status)

    def send_error(self, code, message=None, explain=None):
        # Unsupported methods and malformed requests: a short plain answer.
        self.note = ''
        self.close_connection = True
        self.plain(code, (message or 'Error') + '\n', self.command != 'HEAD')

    def handle_one_request(self):
        self.wfile.count = 0
        super().handle_one_request()

    def log_answer(self, code):
        sys.stderr.write('%s "%s" %s %d%s\n' % (self.address_string(), printable(self.requestline),
                                                code, self.wfile.count, getattr(self, 'note', '')))

    def log_request(self, code='-', size='-'):
        pass

    def log_message(self, *args):
        pass


BUSY = (b'HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n'
        b'Content-Length: 32\r\nConnection: close\r\n\r\nToo many connections; try again.\n')


def refuse(connection):
    """Answers 503 without waiting and closes: a connection beyond the bound."""
    try:
        connection.setblocking(False)
        connection.send(BUSY)
        connection.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    connection.close()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 256

    def __init__(self, address, handler, most):
        self.most, self.open, self.count_lock = most, 0, threading.Lock()
        # Held back for a connection that arrives with every descriptor in
        # use, so it can be accepted to be refused.
        self.spare = os.open(os.devnull, os.O_RDONLY)
        super().__init__(address, handler)

    def get_request(self):
        try:
            return self.socket.accept()
        except OSError as e:
            if e.errno not in (errno.EMFILE, errno.ENFILE, errno.ENOBUFS, errno.ENOMEM):
                raise
            failure = e
        # Out of descriptors: the waiting connection is let in through the
        # spare one and refused, and a short pause, not a spin, waits for
        # the others to end.
        if self.spare is not None:
            os.close(self.spare)
            self.spare = None
            try:
                refuse(self.socket.accept()[0])
            except OSError:
                pass
        try:
            if self.spare is None:
                self.spare = os.open(os.devnull, os.O_RDONLY)
        except OSError:
            pass
        time.sleep(0.05)
        raise failure

    def process_request(self, request, client_address):
        with self.count_lock:
            full = self.open >= self.most
            if not full:
                self.open += 1
        if full:
            return refuse(request)
        try:
            super().process_request(request, client_address)
        except RuntimeError:  # no thread to be had
            with self.count_lock:
                self.open -= 1
            refuse(request)

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            with self.count_lock:
                self.open -= 1

    def handle_error(self, request, client_address):
        pass  # a client gone or too slow: its connection ends, nothing more


def number_option(args, name, low, high, default):
    """The value of `--name N` taken out of args: ASCII digits, low..high;
    None with a message when it is not."""
    if name not in args:
        return default
    i = args.index(name)
    given = args[i + 1] if i + 1 < len(args) else ''
    del args[i:i + 2]
    if re.fullmatch('[0-9]{1,6}', given, re.ASCII) and low <= int(given) <= high:
        return int(given)
    sys.stderr.write("serve.py: %s takes a number from %d to %d in ASCII digits, not '%s'\n"
                     % (name, low, high, printable(given)))
    return None


def room_for_connections():
    """Raises the descriptor limit as far as allowed; the connections it
    leaves room for."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = MOST_CONNECTIONS + SPARE_DESCRIPTORS
    if soft != resource.RLIM_INFINITY and soft < wanted:
        raised = wanted if hard == resource.RLIM_INFINITY else min(hard, wanted)
        try:
            resource.setrlimit(resource.RLIMIT_NOFILE, (raised, hard))
            soft = raised
        except (ValueError, OSError):
            pass
    return max(1, min(MOST_CONNECTIONS, soft - SPARE_DESCRIPTORS))


def main(argv):
    args = list(argv)
    port = number_option(args, '--port', 1, 65535, 8046)
    most = port and number_option(args, '--connections', 1, MOST_CONNECTIONS, 0)
    if port is None or most is None:
        return 2
    if len(args) != 1 or not os.path.isfile(os.path.join(args[0], 'index.html')):
        sys.stderr.write('serve.py: name a built site folder (build-web/site, with index.html)\n')
        return 2
    room = room_for_connections()
    Handler.site = Site(args[0])
    threading.stack_size(512 * 1024)  # thousands of connections at once
    try:
        server = Server(('127.0.0.1', port), Handler, most or room)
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
