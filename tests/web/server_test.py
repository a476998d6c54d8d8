#!/usr/bin/python3
"""The site server (web/serve.py) over real sockets: it serves the site
folder and nothing beside it, isolated, typed, gzipped, revalidated, only to
local host names, and says so when its port is taken; no client can wedge
it or write to its log's terminal.
  server_test.py"""
import email.utils
import gzip
import http.client
import os
import re
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'web', 'serve.py')
MODULE = bytes(range(256)) * 64  # compresses, as a module does


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def start_server(site, port=None, extra=(), **popen):
    """The server on `port`, or on a free one, and its first line."""
    for _ in range(5):
        process = subprocess.Popen([sys.executable, SERVER, site, '--port', str(port or free_port())]
                                   + list(extra), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, **popen)
        line = process.stdout.readline()
        if line or port:
            return process, line
        process.communicate(timeout=10)  # the free port was taken meanwhile
    raise AssertionError('no free port')


def port_of(line):
    return int(line.rsplit(':', 1)[1].split('/')[0])


def raise_descriptor_limit(wanted):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(wanted, hard), hard))


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A build folder as the build leaves it: its own files beside site/.
        cls.build = tempfile.mkdtemp(prefix='quorvane-site-')
        site = cls.site = os.path.join(cls.build, 'site')
        os.makedirs(os.path.join(site, 'icons'))
        os.makedirs(os.path.join(cls.build, 'apt', 'lists'))
        files = {'CMakeCache.txt': b'CMAKE_HOME_DIRECTORY=/secret\n',
                 'apt/lists/x_Sources': b'Package: zlib\n',
                 'site/index.html': b'<!doctype html><title>x</title>' + b' ' * 400,
                 'site/quorvane.wasm': MODULE, 'site/quorvane.js': b'var a = 1;\n' * 100,
                 'site/icons/craft-192.png': b'\x89PNG not really',
                 'site/notes.txt': b'not part of the site\n', 'site/.hidden.js': b'x'}
        for name, data in files.items():
            with open(os.path.join(cls.build, name), 'wb') as f:
                f.write(data)
        cls.process, line = start_server(site)
        assert line.startswith('Open http://127.0.0.1:'), line
        cls.port = port_of(line)

    @classmethod
    def tearDownClass(cls):
        cls.process.terminate()
        cls.process.communicate(timeout=10)
        shutil.rmtree(cls.build, ignore_errors=True)

    def get(self, path, method='GET', **headers):
        headers.setdefault('Host', '127.0.0.1:%d' % self.port)
        connection = http.client.HTTPConnection('127.0.0.1', self.port, timeout=10)
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        for name, value in headers.items():
            connection.putheader(name.replace('_', '-'), value)
        connection.endheaders()
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_site_files_are_served_typed_and_isolated(self):
        rows = [('/', 'text/html; charset=utf-8'), ('/index.html', 'text/html; charset=utf-8'),
                ('/quorvane.wasm', 'application/wasm'), ('/quorvane.js', 'text/javascript; charset=utf-8'),
                ('/icons/craft-192.png', 'image/png'), ('/index.html?x=1#y', 'text/html; charset=utf-8')]
        for path, kind in rows:
            with self.subTest(path=path):
                response, _ = self.get(path)
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader('Content-Type'), kind)
                self.assertEqual(response.getheader('Cross-Origin-Opener-Policy'), 'same-origin')
                self.assertEqual(response.getheader('Cross-Origin-Embedder-Policy'), 'require-corp')
                self.assertEqual(response.getheader('Cache-Control'), 'no-cache')

    def test_nothing_beside_the_site_is_served(self):
        for path in ['/CMakeCache.txt', '/../CMakeCache.txt', '/%2e%2e/CMakeCache.txt',
                     '/..%2fCMakeCache.txt', '/apt/lists/x_Sources', '/../apt/lists/',
                     '/icons/', '/notes.txt', '/.hidden.js', '//etc/passwd', '/missing.js']:
            with self.subTest(path=path):
                response, body = self.get(path)
                self.assertEqual(response.status, 404)
                self.assertNotIn(b'secret', body)
        response, _ = self.get('/index.html', method='POST')
        self.assertEqual(response.status, 501)

    def test_gzip_only_when_accepted(self):
        response, body = self.get('/quorvane.wasm', Accept_Encoding='br, gzip;q=0.8')
        self.assertEqual(response.getheader('Content-Encoding'), 'gzip')
        self.assertLess(len(body), len(MODULE))
        self.assertEqual(gzip.decompress(body), MODULE)
        self.assertEqual(response.getheader('Vary'), 'Accept-Encoding')
        for accepted in [None, 'identity', 'gzip;q=0', 'br']:
            with self.subTest(accepted=accepted):
                extra = {'Accept_Encoding': accepted} if accepted else {}
                response, body = self.get('/quorvane.wasm', **extra)
                self.assertIsNone(response.getheader('Content-Encoding'))
                self.assertEqual(body, MODULE)

    def test_unchanged_file_revalidates_and_changed_one_does_not(self):
        response, _ = self.get('/quorvane.js')
        tag = response.getheader('ETag')
        response, body = self.get('/quorvane.js', If_None_Match=tag)
        self.assertEqual((response.status, body), (304, b''))
        path = os.path.join(self.site, 'quorvane.js')
        with open(path, 'ab') as f:
            f.write(b'var b = 2;\n')
        os.utime(path, ns=(1, 1))  # a new size and time, as a rebuild leaves
        response, body = self.get('/quorvane.js', If_None_Match=tag)
        self.assertEqual(response.status, 200)
        self.assertTrue(body.endswith(b'var b = 2;\n'))
        self.assertNotEqual(response.getheader('ETag'), tag)

    def test_revalidation_by_tag_or_date_answers_304_on_a_kept_connection(self):
        response, _ = self.get('/index.html')
        tag, modified = response.getheader('ETag'), response.getheader('Last-Modified')
        self.assertIsNotNone(email.utils.parsedate_to_datetime(modified))
        later = email.utils.formatdate(time.time() + 3600, usegmt=True)
        earlier = email.utils.formatdate(0, usegmt=True)
        rows = [({'If-None-Match': tag}, 304), ({'If-None-Match': '"other", ' + tag}, 304),
                ({'If-None-Match': '"other"'}, 200), ({'If-Modified-Since': modified}, 304),
                ({'If-Modified-Since': later}, 304), ({'If-Modified-Since': earlier}, 200),
                ({'If-Modified-Since': 'not a date'}, 200),
                # The tag names the bytes, so it wins over the date.
                ({'If-None-Match': '"other"', 'If-Modified-Since': later}, 200)]
        # One HTTP/1.1 connection for every row: answers keep it open.
        connection = http.client.HTTPConnection('127.0.0.1', self.port, timeout=10)
        try:
            for headers, status in rows:
                with self.subTest(headers=headers):
                    connection.request('GET', '/index.html', headers=headers)
                    response = connection.getresponse()
                    body = response.read()
                    self.assertEqual((response.status, response.version), (status, 11))
                    self.assertEqual(len(body), 0 if status == 304 else len(b'<!doctype html>') + 416)
                    self.assertEqual(response.getheader('ETag'), tag)
                    self.assertEqual(response.getheader('Cross-Origin-Embedder-Policy'), 'require-corp')
        finally:
            connection.close()

    def test_a_replaced_file_of_the_same_size_and_time_is_served_new(self):
        # A site folder replaced by an edited copy keeps the times and sizes.
        path = os.path.join(self.site, 'icons', 'craft-192.png')
        before, _ = self.get('/icons/craft-192.png')
        stat = os.stat(path)
        with open(path + '.new', 'wb') as f:
            f.write(b'\x89PNG not either')
        os.utime(path + '.new', ns=(stat.st_atime_ns, stat.st_mtime_ns))
        os.replace(path + '.new', path)
        response, body = self.get('/icons/craft-192.png')
        self.assertEqual(body, b'\x89PNG not either')
        self.assertNotEqual(response.getheader('ETag'), before.getheader('ETag'))

    def test_only_local_host_names_are_answered(self):
        for host, status in [('127.0.0.1:%d' % self.port, 200), ('localhost:%d' % self.port, 200),
                             ('LOCALHOST', 200), ('evil.example', 421),
                             ('evil.example:%d' % self.port, 421), ('127.0.0.1:1', 421),
                             ('127.0.0.1.evil.example', 421), ('', 421)]:
            with self.subTest(host=host):
                response, _ = self.get('/index.html', Host=host)
                self.assertEqual(response.status, status)

    def test_each_request_is_one_line_on_stderr(self):
        # A server of its own, so its log holds only this test's requests.
        process, line = start_server(self.site)
        port = port_of(line)
        try:
            for path in ['/index.html', '/CMakeCache.txt']:
                connection = http.client.HTTPConnection('127.0.0.1', port, timeout=10)
                connection.request('GET', path, headers={'Accept-Encoding': 'gzip'})
                connection.getresponse().read()
                connection.close()
        finally:
            process.terminate()
            _, log = process.communicate(timeout=10)
        lines = log.splitlines()
        self.assertEqual(len(lines), 2, log)
        self.assertRegex(lines[0], r'^127\.0\.0\.1 "GET /index\.html HTTP/1\.1" 200 \d+ gzip$')
        self.assertRegex(lines[1], r'^127\.0\.0\.1 "GET /CMakeCache\.txt HTTP/1\.1" 404 \d+$')
        # The bytes sent, head and body, as the client received them.
        self.assertGreater(int(lines[0].split()[-2]), 300)

    def test_a_taken_port_is_named_and_fails(self):
        process, line = start_server(self.site, self.port)
        _, log = process.communicate(timeout=10)
        self.assertEqual(process.returncode, 1)
        self.assertEqual(line, '')
        self.assertIn('Port %d on 127.0.0.1 is taken' % self.port, log)


def read_all(connection, limit=4096):
    data = b''
    while True:
        chunk = connection.recv(limit)
        if not chunk:
            return data
        data += chunk


class WedgeTest(unittest.TestCase):
    """Clients that open connections and send nothing, or too slowly, or
    too many, or bytes meant for a terminal: the server goes on answering
    others and its log stays plain text."""

    @classmethod
    def setUpClass(cls):
        cls.site = tempfile.mkdtemp(prefix='quorvane-site-')
        with open(os.path.join(cls.site, 'index.html'), 'wb') as f:
            f.write(b'<!doctype html><title>x</title>')

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.site, ignore_errors=True)

    def served(self, port, timeout=1.0):
        """The seconds a normal request took to be answered 200."""
        start = time.monotonic()
        connection = http.client.HTTPConnection('127.0.0.1', port, timeout=timeout)
        try:
            connection.request('GET', '/index.html')
            response = connection.getresponse()
            response.read()
            self.assertEqual(response.status, 200)
        finally:
            connection.close()
        return time.monotonic() - start

    def test_two_thousand_idle_connections_leave_a_request_answered_within_a_second(self):
        raise_descriptor_limit(2200)
        process, line = start_server(self.site)
        port = port_of(line)
        # The idle connections come from another process, as an attacker's would.
        holder = subprocess.Popen([sys.executable, '-c', """
import resource, socket, sys, time
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 2200), hard))
held = [socket.create_connection(('127.0.0.1', int(sys.argv[1]))) for _ in range(2000)]
print(len(held), flush=True)
time.sleep(60)
""", str(port)], stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(holder.stdout.readline().strip(), '2000')
            time.sleep(0.5)  # every one accepted and waiting
            took = self.served(port)
            print('\na request beside 2000 idle connections: answered in %.3f s' % took, file=sys.stderr)
            self.assertLess(took, 1.0)
        finally:
            holder.kill()
            holder.communicate(timeout=10)
            process.terminate()
            process.communicate(timeout=10)

    def test_connections_beyond_the_bound_are_refused_at_once(self):
        process, line = start_server(self.site, extra=['--connections', '20'])
        port = port_of(line)
        held = [socket.create_connection(('127.0.0.1', port)) for _ in range(20)]
        try:
            time.sleep(0.3)
            beyond = socket.create_connection(('127.0.0.1', port), timeout=2)
            self.assertTrue(read_all(beyond).startswith(b'HTTP/1.1 503 '))
            beyond.close()
        finally:
            for connection in held:
                connection.close()
        time.sleep(0.3)
        self.assertLess(self.served(port), 1.0)
        process.terminate()
        process.communicate(timeout=10)

    def test_out_of_descriptors_it_refuses_and_waits_without_spinning(self):
        # A descriptor limit the server cannot raise, below its bound.
        limit = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (60, 60))
        process, line = start_server(self.site, extra=['--connections', '500'], preexec_fn=limit)
        port = port_of(line)
        held = [socket.create_connection(('127.0.0.1', port)) for _ in range(120)]
        try:
            time.sleep(0.5)
            # Some of them were let in to be refused.
            refused = 0
            for connection in held:
                connection.settimeout(0.05)
                try:
                    refused += connection.recv(64).startswith(b'HTTP/1.1 503 ')
                except OSError:
                    pass
            self.assertGreater(refused, 0)
            with open('/proc/%d/stat' % process.pid) as f:
                before = sum(int(n) for n in f.read().rsplit(')', 1)[1].split()[11:13])
            time.sleep(2)
            with open('/proc/%d/stat' % process.pid) as f:
                after = sum(int(n) for n in f.read().rsplit(')', 1)[1].split()[11:13])
            # A spin on accept uses the whole 2 s; the back-off almost none.
            self.assertLess((after - before) / os.sysconf('SC_CLK_TCK'), 0.5)
        finally:
            for connection in held:
                connection.close()
        time.sleep(0.5)
        self.assertLess(self.served(port), 1.0)
        process.terminate()
        process.communicate(timeout=10)

    def test_silent_slow_and_idle_connections_are_closed_in_time(self):
        process, line = start_server(self.site)
        port = port_of(line)
        silent, slow, idle = (socket.create_connection(('127.0.0.1', port)) for _ in range(3))
        try:
            idle.sendall(b'GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n')
            answer_end = time.monotonic()
            start = time.monotonic()
            closed = {}
            sockets = {'silent': silent, 'slow': slow, 'idle': idle}
            for connection in sockets.values():
                connection.setblocking(False)
            sent = 0
            while len(closed) < 3 and time.monotonic() - start < 20:
                if 'slow' not in closed and time.monotonic() - start > sent * 0.5:
                    try:
                        slow.send(b'GET /index.html HTTP/1.1\r\nX: '[sent:sent + 1] or b'x')
                    except OSError:
                        pass
                    sent += 1
                for name, connection in sockets.items():
                    if name in closed:
                        continue
                    try:
                        while True:
                            chunk = connection.recv(4096)
                            if not chunk:
                                closed[name] = time.monotonic() - start
                                break
                    except BlockingIOError:
                        pass
                    except OSError:
                        closed[name] = time.monotonic() - start
                time.sleep(0.05)
            self.assertEqual(set(closed), {'silent', 'slow', 'idle'}, closed)
            # A request must be whole within 10 s, however slowly it trickles.
            for name in ('silent', 'slow'):
                self.assertTrue(9.5 < closed[name] < 11.5, (name, closed[name]))
            # After its answer, a kept-alive connection may wait 15 s for the next request.
            self.assertTrue(14.5 < closed['idle'] - (answer_end - start) < 16.5, closed['idle'])
        finally:
            for connection in (silent, slow, idle):
                connection.close()
            process.terminate()
            process.communicate(timeout=10)

    def test_the_log_escapes_control_bytes_of_request_lines_and_headers(self):
        process, line = start_server(self.site)
        port = port_of(line)
        requests = [b'GET /\x1b[2J\x07\x9b\xff HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n',
                    b'GET / HTTP/1.1\r\nHost: evil\x1b]0;owned\x07\r\n\r\n',
                    b'\x1b[31mBREW /pot\x0d HTTP/1.1\r\n\r\n']
        try:
            for request in requests:
                connection = socket.create_connection(('127.0.0.1', port), timeout=5)
                connection.sendall(request)
                connection.shutdown(socket.SHUT_WR)
                read_all(connection)
                connection.close()
        finally:
            process.terminate()
            _, log = process.communicate(timeout=10)
        lines = log.splitlines()
        self.assertEqual(len(lines), 3, log)
        for text in lines:
            self.assertRegex(text, r'^[ -~]*$')  # printable ASCII only
        self.assertIn(r'"GET /\x1b[2J\x07\x9b\xff HTTP/1.1" 404', lines[0])
        self.assertIn(r'421', lines[1])
        self.assertIn(r'Host: evil\x1b]0;owned\x07', lines[1])
        self.assertIn(r'\x1b[31mBREW', lines[2])

    def test_port_takes_ascii_digits_from_1_to_65535_only(self):
        for given in ['\u00b2', '0', '65536', '-1', '+80', ' 80', '８０', '1e3', '', '0x50']:
            with self.subTest(port=given):
                result = subprocess.run([sys.executable, SERVER, self.site, '--port', given],
                                        capture_output=True, text=True, timeout=10)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, '')
                self.assertIn('--port takes a number from 1 to 65535', result.stderr)
                self.assertNotIn('Traceback', result.stderr)
        process, line = start_server(self.site, port=free_port())
        self.assertTrue(line.startswith('Open http://127.0.0.1:'), line)
        process.terminate()
        process.communicate(timeout=10)


if __name__ == '__main__':
    unittest.main(verbosity=2)
