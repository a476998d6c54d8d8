#!/usr/bin/python3
"""The site server (web/serve.py) over real sockets: it serves the site
folder and nothing beside it, isolated, typed, gzipped, revalidated, only to
local host names, and says so when its port is taken.
  server_test.py"""
import gzip
import http.client
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'web', 'serve.py')
MODULE = bytes(range(256)) * 64  # compresses, as a module does


def start_server(site, port=0):
    process = subprocess.Popen([sys.executable, SERVER, site, '--port', str(port)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    return process, line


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
        cls.port = int(line.rsplit(':', 1)[1].split('/')[0])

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
        port = int(line.rsplit(':', 1)[1].split('/')[0])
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
        self.assertRegex(lines[0], r'^127\.0\.0\.1 "GET /index\.html HTTP/1\.1" 200 gzip$')
        self.assertRegex(lines[1], r'^127\.0\.0\.1 "GET /CMakeCache\.txt HTTP/1\.1" 404$')

    def test_a_taken_port_is_named_and_fails(self):
        process, line = start_server(self.site, self.port)
        _, log = process.communicate(timeout=10)
        self.assertEqual(process.returncode, 1)
        self.assertEqual(line, '')
        self.assertIn('Port %d on 127.0.0.1 is taken' % self.port, log)


if __name__ == '__main__':
    unittest.main(verbosity=2)
