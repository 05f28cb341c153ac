#!/usr/bin/env python3
"""Serves a built site folder on 127.0.0.1 as a static host does.

    serve-web.py FOLDER [--port N]

Each file the build wrote a .br or .gz copy of goes out compressed when the
browser accepts it (brotli first), with Content-Encoding naming it and the
type of the original file; everything is revalidated on every load
(Cache-Control: no-cache with an ETag), so a new build is seen at once and an
unchanged file costs one short answer. A compressed copy older than its file
(an edit after the build) is passed over and the file sent as it is.
The first line printed is the address; port 0 picks a free one.
"""
import argparse
import email.utils
import http.server
import os
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    '.txt': 'text/plain; charset=utf-8',
    '.taps': 'text/plain; charset=utf-8',
}
# Brotli packs tighter than gzip; a browser that takes both gets it.
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))


def accepted_encodings(header):
    """The codings an Accept-Encoding header allows (q=0 refuses one)."""
    accepted = set()
    for part in (header or '').split(','):
        fields = [f.strip() for f in part.split(';')]
        name = fields[0].lower()
        q = 1.0
        for f in fields[1:]:
            if f.startswith('q='):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if name and q > 0:
            accepted.add(name)
    return accepted


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    server_version = 'clearlot-serve'
    sys_version = ''
    root = '.'

    def log_message(self, fmt, *args):
        if os.environ.get('CLEARLOT_SERVE_LOG'):
            sys.stderr.write('%s %s\n' % (self.address_string(), fmt % args))

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def fail(self, status, text):
        body = (text + '\n').encode()
        self.send_response(status)
        self.send_header('Content-Type', 'text/plain; charset=utf-8')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(body)

    def local_path(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith('/'):
            path += 'index.html'
        parts = [p for p in path.split('/') if p]
        if any(p in ('.', '..') for p in parts):
            return None
        full = os.path.join(self.root, *parts)
        return full if os.path.isfile(full) else None

    def answer(self, with_body):
        full = self.local_path()
        if full is None:
            self.fail(404, 'not found: ' + self.path)
            return
        source = full
        coding = None
        accepted = accepted_encodings(self.headers.get('Accept-Encoding'))
        stat = os.stat(full)
        for name, suffix in ENCODINGS:
            if name in accepted and os.path.isfile(full + suffix):
                packed = os.stat(full + suffix)
                if packed.st_mtime >= stat.st_mtime:
                    source, coding = full + suffix, name
                    break
        info = os.stat(source)
        etag = '"%x-%x%s"' % (int(stat.st_mtime_ns), stat.st_size, '-' + coding if coding else '')
        self.send_response(304 if etag in (self.headers.get('If-None-Match') or '') else 200)
        self.send_header('Content-Type', TYPES.get(os.path.splitext(full)[1], 'application/octet-stream'))
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('ETag', etag)
        self.send_header('Last-Modified', email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.send_header('Vary', 'Accept-Encoding')
        if coding:
            self.send_header('Content-Encoding', coding)
        if etag in (self.headers.get('If-None-Match') or ''):
            self.end_headers()
            return
        self.send_header('Content-Length', str(info.st_size))
        self.end_headers()
        if with_body:
            with open(source, 'rb') as f:
                while True:
                    chunk = f.read(1 << 16)
                    if not chunk:
                        break
                    self.wfile.write(chunk)


def main():
    parser = argparse.ArgumentParser(description='Serves a built clearlot site folder on 127.0.0.1.')
    parser.add_argument('folder')
    parser.add_argument('--port', type=int, default=8080)
    parser.add_argument('--bind', default='127.0.0.1')
    args = parser.parse_args()
    if not os.path.isdir(args.folder):
        sys.exit('serve-web.py: %s: not a folder' % args.folder)
    if not 0 <= args.port <= 65535:
        sys.exit('serve-web.py: --port %d: not a port number' % args.port)
    Handler.root = os.path.abspath(args.folder)
    try:
        server = http.server.ThreadingHTTPServer((args.bind, args.port), Handler)
    except OSError as e:
        sys.exit('serve-web.py: cannot listen on %s:%d: %s' % (args.bind, args.port, e.strerror))
    server.daemon_threads = True
    print('http://%s:%d/' % (args.bind, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
