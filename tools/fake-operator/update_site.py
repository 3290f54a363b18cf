#!/usr/bin/env python3
"""Local stand-in for the maker's update site (Pelko Vivozav), plain HTTP.

Every GET other than the two below is answered as the version check is:
by default 200 with the body "0.30". Standard library only.

stdout: first line "PORT <n>" (flushed).

Control (same port):
  POST /_control  JSON object, any of (kept until changed):
    "reset": true          back to the default answer, recorded requests forgotten
    "body": str            the answer body (UTF-8); "body_b64": str the same, base64
    "status": int          the answer's status (default 200)
    "redirect": url        302 with this Location
    "set_cookie": str      a Set-Cookie header on the answer
    "hang": true           read the request, then never answer
    "endless": true        a 200 head, then body bytes without end
    "drip": s              a 200 head, then a body byte every s seconds without end
  GET /_requests  {"requests": [base64 of request line + headers, ..]}

Stop it with SIGTERM. Hanging, endless and dripping answers end by themselves after
"max_seconds" (default 120) or when the client goes.
"""

import argparse
import base64
import http.server
import json
import signal
import sys
import threading
import time

DEFAULT = {'body': '0.30', 'status': 200}


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.answer = dict(DEFAULT)
        self.requests = []


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, fmt, *args):
        pass

    def _send(self, status, body, headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header('Content-Type', 'text/html')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def _json(self, obj):
        self._send(200, json.dumps(obj).encode('utf-8'))

    def do_POST(self):
        n = int(self.headers.get('Content-Length') or 0)
        data = self.rfile.read(n) if n > 0 else b''
        if self.path != '/_control':
            self._send(405, b'')
            return
        try:
            cmd = json.loads(data or b'{}')
        except ValueError as e:
            self._send(400, str(e).encode('utf-8'))
            return
        st = self.server.state
        with st.lock:
            if cmd.pop('reset', False):
                st.answer = dict(DEFAULT)
                st.requests = []
            if 'body' in cmd:
                cmd['raw_body'] = False
            if 'body_b64' in cmd:
                cmd['body'] = base64.b64decode(cmd.pop('body_b64')).decode('latin-1')
                cmd['raw_body'] = True
            st.answer.update(cmd)
        self._json({'ok': True})

    def do_GET(self):
        st = self.server.state
        if self.path == '/_requests':
            with st.lock:
                reqs = [base64.b64encode(r).decode('ascii') for r in st.requests]
            self._json({'requests': reqs})
            return
        head = (self.requestline + '\r\n').encode('latin-1') + bytes(self.headers)
        with st.lock:
            st.requests.append(head)
            a = dict(st.answer)
        limit = time.time() + float(a.get('max_seconds', 120))
        if a.get('hang'):
            self.close_connection = True
            self.connection.settimeout(0.2)
            while time.time() < limit:
                try:
                    if self.connection.recv(1) == b'':
                        return
                except OSError:
                    continue
            return
        if a.get('endless'):
            self.send_response(200)
            self.send_header('Content-Type', 'text/plain')
            self.send_header('Connection', 'close')
            self.end_headers()
            self.close_connection = True
            chunk = b'0' * 4096
            try:
                while time.time() < limit:
                    self.wfile.write(chunk)
                    self.wfile.flush()
            except OSError:
                pass
            return
        if a.get('drip'):
            self.send_response(200)
            self.send_header('Content-Type', 'text/plain')
            self.send_header('Connection', 'close')
            self.end_headers()
            self.close_connection = True
            try:
                while time.time() < limit:
                    self.wfile.write(b'0')
                    self.wfile.flush()
                    time.sleep(float(a['drip']))
            except OSError:
                pass
            return
        body = a.get('body', '')
        body = body.encode('latin-1') if a.get('raw_body') else body.encode('utf-8')
        headers = []
        status = int(a.get('status', 200))
        if a.get('redirect'):
            status = 302
            headers.append(('Location', a['redirect']))
        if a.get('set_cookie'):
            headers.append(('Set-Cookie', a['set_cookie']))
        self._send(status, body, headers)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, addr, handler):
        self.state = State()
        super().__init__(addr, handler)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--host', default='127.0.0.1')
    ap.add_argument('--port', type=int, default=0)
    args = ap.parse_args()
    srv = Server((args.host, args.port), Handler)
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    sys.stdout.write('PORT %d\n' % srv.server_address[1])
    sys.stdout.flush()
    try:
        srv.serve_forever(poll_interval=0.2)
    except (KeyboardInterrupt, SystemExit):
        pass


if __name__ == '__main__':
    main()
