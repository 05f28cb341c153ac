#!/usr/bin/env python3
"""Makes a built page folder an installable app that a static host serves.

    finish_site.py SITE_FOLDER SERVICE_WORKER_TEMPLATE

Writes sw.js from its template with the list of every file of the folder and
a version made from their contents, so that any change of any file is a new
build, which the browser fetches whole and keeps under a cache of its own;
then a .gz and a .br copy beside every file (gzip -9, brotli -q 11) for the
server to send to browsers that take them. Copies of files that are gone
are deleted, so the folder holds only this build.
"""
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

PACKED = ('.gz', '.br')
WORKER = 'sw.js'


def site_files(site):
    names = []
    for folder, _, files in os.walk(site):
        for name in files:
            rel = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, '/')
            if not rel.endswith(PACKED) and not rel.endswith('.tmp') and rel != WORKER:
                names.append(rel)
    return sorted(names)


def write(path, data):
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: finish_site.py SITE_FOLDER SERVICE_WORKER_TEMPLATE')
    site, template_path = sys.argv[1:]
    brotli = shutil.which('brotli')
    if not brotli:
        sys.exit('finish_site.py: brotli is missing: install Debian\'s brotli (scripts/deps.sh --web)')
    names = site_files(site)
    if 'index.html' not in names:
        sys.exit('finish_site.py: %s has no index.html' % site)
    digest = hashlib.sha256()
    for name in names:
        with open(os.path.join(site, name), 'rb') as f:
            data = f.read()
        digest.update(name.encode() + b'\0' + str(len(data)).encode() + b'\0' + data)
    with open(template_path, encoding='utf-8') as f:
        template = f.read()
    # The worker's own code is part of the build too.
    digest.update(template.encode('utf-8'))
    version = digest.hexdigest()[:16]
    if '@VERSION@' not in template or '@FILES@' not in template:
        sys.exit('finish_site.py: %s lacks @VERSION@ or @FILES@' % template_path)
    worker = template.replace('@VERSION@', version).replace('@FILES@', json.dumps(names))
    write(os.path.join(site, WORKER), worker.encode('utf-8'))

    for name in names + [WORKER]:
        path = os.path.join(site, name)
        with open(path, 'rb') as f:
            data = f.read()
        # mtime 0: the same build gives the same bytes.
        write(path + '.gz', gzip.compress(data, compresslevel=9, mtime=0))
        subprocess.run([brotli, '-q', '11', '-f', '-o', path + '.br.tmp', path], check=True)
        # brotli gives its output the input's time, to the second: the server
        # would take the copy for one older than its file.
        os.utime(path + '.br.tmp', None)
        os.replace(path + '.br.tmp', path + '.br')
    # Compressed copies whose file is gone would be served for a file that is not there.
    for folder, _, files in os.walk(site):
        for name in files:
            full = os.path.join(folder, name)
            if full.endswith(PACKED) and not os.path.isfile(full[:-3]):
                os.remove(full)
    print('finish_site.py: %d files, build %s' % (len(names) + 1, version))


if __name__ == '__main__':
    main()
