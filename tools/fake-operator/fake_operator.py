#!/usr/bin/env python3
"""Local stand-in for the operator's SOAP 1.2 web service (Pelko Vivozav).

Speaks Login, GetBalance, GetPricePlan, GetRemoteContacts, SendMessage and
ScheduleMessage on POST /SmsSender.asmx over HTTPS, answering in the style of
an ASP.NET SOAP 1.2 service. Standard library only.

stdout: first line "PORT <n>", second line "CONTROL <n>" (flushed).

Control (plain HTTP on 127.0.0.1, CONTROL port):
  POST /control  JSON object, any of:
    "reset": true               forget queued misbehaviour, recorded requests and
                                the count of handshakes, and restore the account
                                of the command line
    "clear_requests": true      forget recorded requests
    "next": {..} or [{..},..]   misbehaviour for the next requests, each with
                                "count" (default 1) and any of:
        "status": int            status of the answer (default 200)
        "body": str              raw answer body instead of the service's answer
        "body_b64": str          the same, base64
        "headers": {name: value} extra header lines
        "redirect": url          302 with this Location
        "chunked": true          chunked transfer coding
        "no_length": true        no Content-Length; the connection ends the body
        "delay": seconds         wait before answering
        "interim": true|int|[int,..]  interim answers first: true is one
                                 "100 Continue", otherwise the given statuses
                                 in order (103 carries a Link header)
        "stall": seconds         send half the body, wait, send the rest
        "pieces": n, "gap": s    send the body in n pieces with s seconds between
        "close_mid": true        declare the full length, send half, close
        "endless": "silent"|"dribble"  send the head and part of the body, then
                                 never finish (silent: no more bytes; dribble:
                                 a space every "gap" seconds, default 0.2)
        "self_closing": true     result element written as <XResult />
        "result_attrs": true     result element with attributes in its tag
        "result_text": str       the text of the result element
        "pad": n                 result text padded with n bytes of "x"
        "pad_to": n              the same, padded so that the whole body is
                                 exactly n bytes
        "raw": str, "raw_b64": str  the whole answer, status line and head
                                 included, exactly these bytes (UTF-8 for
                                 "raw"); then the connection is closed
        "drip": s                the answer's bytes, head included, go out one
                                 at a time (each its own TLS record), s seconds
                                 apart; for answers sent whole (not with
                                 "endless", "close_mid", "stall", "pieces")
        "drip_bytes": n          only the first n bytes are dripped, the rest
                                 follows s seconds later in one write
    "balance": "123.45", "domestic": "0.29", "foreign": "1.5",
    "mobile": str, "password": str (plain), "login_self_closing": bool,
    "contacts": [{"first":..,"last":..,"number":..}, ..],
    "refuse_send": {"code": int, "error": str, "count": n,
                    "text": str, "hold": true|str}
                                refuse the next n sends; with "text" only
                                sends of exactly that message text; with
                                "hold" the refusal is not answered until
                                "release": true (or 60 s), so a test decides
                                when it arrives, not the machine's load. A
                                list of such rules replaces the rules there
                                are (each send takes the first that fits);
                                null removes them. A "hold" that is a name
                                waits for "release" with that name
    "release": true|str         let held answers go (all, or those held
                                under that name)
    "down": false|true|"close"|int
                                the service goes away until "down": false:
                                true or "close" closes every connection at
                                once (no TLS, no answer); a number (200 to
                                599) answers every request with that status
                                and a page that is no SOAP answer (503: the
                                service is unavailable; 200: an answer
                                without a result) and records the request
  GET /requests  {"requests": [base64 of request line + headers + body, ..]}
  GET /state     {"balance": .., "sent": [..], "queued": n, "down": ..,
                  "handshakes": n}   (TLS handshakes completed: connections made)

Connections are kept alive between requests, as the service's are; "down"
true or "close" also ends the connections kept open.

Stop it with SIGTERM.
"""

import argparse
import base64
import hashlib
import http
import http.server
import json
import re
import signal
import socket
import ssl
import sys
import threading
import time
from decimal import Decimal, InvalidOperation
from xml.sax.saxutils import escape as _xml_escape
from xml.sax.saxutils import unescape as _xml_unescape

ENV_HEAD = ('<?xml version="1.0" encoding="utf-8"?>'
            '<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema"><soap:Body>')
ENV_TAIL = '</soap:Body></soap:Envelope>'
OPERATIONS = ('Login', 'GetBalance', 'GetPricePlan', 'GetRemoteContacts', 'SendMessage', 'ScheduleMessage')
OP_RE = re.compile(rb'<(Login|GetBalance|GetPricePlan|GetRemoteContacts|SendMessage|ScheduleMessage)[\s>/]')

REFUSE_LOGIN = 'Mobilnummer eller adgangskode er forkert. Pr\u00f8v igen.'
REFUSE_CREDENTIALS = 'Forkert mobilnummer eller adgangskode'
REFUSE_BALANCE = 'Ikke tilstr\u00e6kkelig saldo'


def xml_escape(text):
    return _xml_escape(text, {"'": '&apos;', '"': '&quot;'})


def xml_unescape(text):
    return _xml_unescape(text, {'&apos;': "'", '&quot;': '"'})


def element(data, name):
    m = re.search(b'<' + name + b'>(.*?)</' + name + b'>', data, re.S)
    return m.group(1) if m else b''


def md5hex(text):
    return hashlib.md5(text.encode('utf-8')).hexdigest()


class State:
    def __init__(self, args):
        self.lock = threading.Lock()
        self.held = {}           # name of a hold ('' for true) -> its Event
        self.args = args
        self.queue = []          # misbehaviour entries, each with a remaining count
        self.requests = []       # raw request bytes
        self.handshakes = 0      # TLS handshakes completed since the start or "reset"
        self.connections = set() # TLS connections open now
        self.restore()

    def restore(self):
        """The account as given on the command line."""
        args = self.args
        self.mobile = args.mobile
        self.password_md5 = md5hex(args.password)
        self.balance = Decimal(args.balance)
        self.domestic = Decimal(args.domestic)
        self.foreign = Decimal(args.foreign)
        self.namespace = args.namespace
        self.login_self_closing = False
        self.contacts = [
            {'first': 'S\u00f8ren', 'last': 'Kierkegaard', 'number': '20304050'},
            {'first': 'Birthe', 'last': '\u00c6r\u00f8 & S\u00f8n', 'number': '+4531415926'},
            {'first': 'Hans', 'last': '<Andersen>', 'number': '+4740506070'},
        ]
        self.refuse_send = []
        self.sent = []
        self.down = False

    def next_behaviour(self):
        with self.lock:
            while self.queue:
                b = self.queue[0]
                if b.get('count', 1) <= 0:
                    self.queue.pop(0)
                    continue
                b['count'] = b.get('count', 1) - 1
                if b['count'] <= 0:
                    self.queue.pop(0)
                return b
        return {}


def is_foreign(number):
    n = number.strip().replace(' ', '')
    if n.startswith('+'):
        return not n.startswith('+45')
    if n.startswith('00'):
        return not n.startswith('0045')
    return False


class Answer:
    def __init__(self, op, status=200, result=None, fault=None):
        self.op = op
        self.status = status
        self.result = result      # text of the result element (already XML)
        self.fault = fault
        self.hold = None          # name of the "release" to wait for before answering


def hold_name(hold):
    return '' if hold is True else str(hold)


def service_answer(state, body):
    m = OP_RE.search(body)
    if not m:
        return Answer(None, 500, fault='Server did not recognize the value of HTTP Header SOAPAction: .')
    op = m.group(1).decode()
    cellphone = element(body, b'cellphone').decode('utf-8', 'replace')
    password = element(body, b'password').decode('utf-8', 'replace')
    with state.lock:
        ok = cellphone == state.mobile and password == state.password_md5
        if op == 'Login':
            return Answer(op, result='' if ok else xml_escape(REFUSE_LOGIN))
        if op in ('SendMessage', 'ScheduleMessage'):
            if not ok:
                return Answer(op, result='<ResultCode>2</ResultCode><ErrorString>%s</ErrorString>'
                              % xml_escape(REFUSE_CREDENTIALS))
            text = element(body, b'smscontents').decode('utf-8', 'replace')
            r = next((r for r in state.refuse_send if r.get('count', 1) > 0
                      and ('text' not in r or xml_unescape(text) == r['text'])), None)
            if r:
                r['count'] = r.get('count', 1) - 1
                ans = Answer(op, result='<ResultCode>%d</ResultCode><ErrorString>%s</ErrorString>'
                             % (int(r.get('code', 1)), xml_escape(r.get('error', ''))))
                if r.get('hold'):
                    ans.hold = hold_name(r['hold'])
                return ans
            numbers = [n.decode('utf-8', 'replace') for n in re.findall(rb'<string>(.*?)</string>', element(body, b'smsTo'), re.S)]
            if not numbers:
                return Answer(op, result='<ResultCode>3</ResultCode><ErrorString>Ingen modtagere</ErrorString>')
            parts = 1 if len(text) <= 160 else -(-len(text) // 153)
            cost = sum((state.foreign if is_foreign(n) else state.domestic) for n in numbers) * parts
            if cost > state.balance:
                return Answer(op, result='<ResultCode>4</ResultCode><ErrorString>%s</ErrorString>'
                              % xml_escape(REFUSE_BALANCE))
            state.balance -= cost
            state.sent.append({'op': op, 'to': numbers, 'text': text,
                               'from': element(body, b'fromNumber').decode('utf-8', 'replace'),
                               'sendDate': element(body, b'sendDate').decode('utf-8', 'replace')})
            return Answer(op, result='<ResultCode>0</ResultCode><ErrorString />')
        if not ok:
            return Answer(op, 500, fault='System.Web.Services.Protocols.SoapException: ' + REFUSE_CREDENTIALS)
        if op == 'GetBalance':
            return Answer(op, result=str(state.balance))
        if op == 'GetPricePlan':
            return Answer(op, result='<DomesticPrice>%s</DomesticPrice><ForeignPrice>%s</ForeignPrice>'
                          % (state.domestic, state.foreign))
        if op == 'GetRemoteContacts':
            items = ''.join('<Contact><FirstName>%s</FirstName><LastName>%s</LastName><Number>%s</Number></Contact>'
                            % (xml_escape(c.get('first', '')), xml_escape(c.get('last', '')),
                               xml_escape(c.get('number', '')))
                            for c in state.contacts)
            return Answer(op, result='<Contacts>%s</Contacts>' % items)
    return Answer(op, 500, fault='Unknown operation')


def render(state, ans, beh):
    """The answer body as bytes."""
    if ans.fault is not None and 'result_text' not in beh:
        return (ENV_HEAD + '<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>'
                '<soap:Reason><soap:Text xml:lang="en">%s</soap:Text></soap:Reason><soap:Detail /></soap:Fault>'
                % xml_escape(ans.fault) + ENV_TAIL).encode('utf-8')
    if 'pad_to' in beh:
        plain = dict(beh)
        del plain['pad_to']
        plain['pad'] = 0
        beh = dict(beh)
        beh['pad'] = max(0, int(beh['pad_to']) - len(render(state, ans, plain)))
    op = ans.op or 'Login'
    text = beh.get('result_text', ans.result if ans.result is not None else '')
    pad = int(beh.get('pad', 0))
    tag = op + 'Result'
    if beh.get('self_closing') or (op == 'Login' and text == '' and state.login_self_closing and not pad):
        res = '<%s />' % tag
    else:
        attrs = ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="xsd:string"' if beh.get('result_attrs') else ''
        res = '<%s%s>%s' % (tag, attrs, text)
        out = (ENV_HEAD + '<%sResponse xmlns="%s">' % (op, state.namespace) + res).encode('utf-8')
        if pad:
            out += b'x' * pad
        return out + ('</%s></%sResponse>' % (tag, op) + ENV_TAIL).encode('utf-8')
    return (ENV_HEAD + '<%sResponse xmlns="%s">' % (op, state.namespace) + res
            + '</%sResponse>' % op + ENV_TAIL).encode('utf-8')


class _Collector:
    """Stands in for the connection while an answer to be dripped is made."""

    def __init__(self):
        self.data = bytearray()

    def write(self, b):
        self.data += b
        return len(b)

    def flush(self):
        pass

    def getvalue(self):
        return bytes(self.data)


class RecordingReader:
    """Wraps rfile and keeps every byte read."""

    def __init__(self, f):
        self.f = f
        self.data = bytearray()

    def readline(self, *a):
        b = self.f.readline(*a)
        self.data += b
        return b

    def read(self, *a):
        b = self.f.read(*a)
        self.data += b
        return b

    def __getattr__(self, name):
        return getattr(self.f, name)


class ServiceHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def version_string(self):
        return 'Microsoft-IIS/7.5'

    def setup(self):
        try:
            self.request.settimeout(60)
            self.request.do_handshake()
        except (ssl.SSLError, OSError) as e:
            if self.server.verbose:
                sys.stderr.write('fake-operator: TLS handshake failed: %s\n' % e)
            self.handshake_failed = True
        else:
            self.handshake_failed = False
            st = self.server.state
            with st.lock:
                st.handshakes += 1
                st.connections.add(self.request)
        super().setup()
        self.rfile = RecordingReader(self.rfile)

    def handle(self):
        if self.handshake_failed:
            return
        try:
            super().handle()
        except (ConnectionError, ssl.SSLError, socket.timeout, OSError):
            pass

    def finish(self):
        st = self.server.state
        with st.lock:
            st.connections.discard(self.request)
        try:
            super().finish()
        except OSError:
            pass

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write('fake-operator: ' + (fmt % args) + '\n')

    def _read_body(self):
        n = int(self.headers.get('Content-Length') or 0)
        return self.rfile.read(n) if n > 0 else b''

    def do_GET(self):
        self._read_body()
        self._record()
        self._send_simple(405, b'Method not allowed', 'text/plain')

    def _record(self):
        st = self.server.state
        with st.lock:
            st.requests.append(bytes(self.rfile.data))
        self.rfile.data = bytearray()

    def _send_simple(self, status, body, ctype):
        self.send_response(status)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def _close_now(self):
        self.close_connection = True
        try:
            self.request.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def _drip(self, data, beh):
        """Writes data a byte at a time, "drip" seconds apart."""
        gap = float(beh['drip'])
        n = min(len(data), int(beh.get('drip_bytes', len(data))))
        for i in range(n):
            if i:
                time.sleep(gap)
            self.wfile.write(data[i:i + 1])
            self.wfile.flush()
        if n < len(data):
            time.sleep(gap)
            self.wfile.write(data[n:])
            self.wfile.flush()

    def do_POST(self):
        body = self._read_body()
        self._record()
        st = self.server.state
        down = st.down
        if type(down) is int:
            # Away behind a front that still answers; queued misbehaviour waits.
            self._send_simple(down, b'<html><body>Service Unavailable</body></html>', 'text/html')
            return
        beh = st.next_behaviour()
        if self.path.split('?')[0] != '/SmsSender.asmx':
            self._send_simple(404, b'<html><body>Not found</body></html>', 'text/html')
            return
        ans = service_answer(st, body)
        if ans.hold is not None:
            with st.lock:
                released = st.held.setdefault(ans.hold, threading.Event())
            released.wait(60)
        if 'delay' in beh:
            time.sleep(float(beh['delay']))
        if 'raw' in beh or 'raw_b64' in beh:
            raw = base64.b64decode(beh['raw_b64']) if 'raw_b64' in beh else beh['raw'].encode('utf-8')
            if 'drip' in beh:
                self._drip(raw, beh)
            else:
                self.wfile.write(raw)
                self.wfile.flush()
            self._close_now()
            return
        if 'drip' not in beh:
            self._answer(st, ans, beh)
            return
        # Dripped: the answer is made whole first, then goes out byte by byte.
        wire, self.wfile = self.wfile, _Collector()
        try:
            self._answer(st, ans, beh)
        finally:
            data, self.wfile = self.wfile.getvalue(), wire
        self._drip(data, beh)

    def _answer(self, st, ans, beh):
        status = int(beh.get('status', ans.status))
        interim = beh.get('interim')
        if interim:
            codes = [100] if interim is True else (interim if isinstance(interim, list) else [interim])
            for code in codes:
                try:
                    phrase = http.HTTPStatus(int(code)).phrase
                except ValueError:
                    phrase = 'Interim'
                head = b'HTTP/1.1 %d %s\r\n' % (int(code), phrase.encode('ascii'))
                if int(code) == 103:
                    head += b'Link: </SmsSender.css>; rel=preload; as=style\r\n'
                self.wfile.write(head + b'\r\n')
            self.wfile.flush()
        if 'body_b64' in beh:
            out = base64.b64decode(beh['body_b64'])
        elif 'body' in beh:
            out = beh['body'].encode('utf-8')
        else:
            out = render(st, ans, beh)
        if 'redirect' in beh:
            status = int(beh.get('status', 302))
            out = b'<html><head><title>Object moved</title></head><body></body></html>'
        self.send_response(status)
        self.send_header('Cache-Control', 'private, max-age=0')
        self.send_header('Content-Type', 'application/soap+xml; charset=utf-8')
        if 'redirect' in beh:
            self.send_header('Location', beh['redirect'])
        for k, v in beh.get('headers', {}).items():
            self.send_header(k, v)
        chunked = bool(beh.get('chunked'))
        endless = beh.get('endless')
        if endless:
            chunked = True
        if chunked:
            self.send_header('Transfer-Encoding', 'chunked')
        elif beh.get('no_length'):
            self.send_header('Connection', 'close')
            self.close_connection = True
        else:
            self.send_header('Content-Length', str(len(out)))
        self.send_header('X-AspNet-Version', '2.0.50727')
        self.end_headers()
        self.wfile.flush()

        def emit(piece):
            if not piece:
                return
            if chunked:
                self.wfile.write(b'%x\r\n' % len(piece) + piece + b'\r\n')
            else:
                self.wfile.write(piece)
            self.wfile.flush()

        half = len(out) // 2
        if endless:
            emit(out[:half])
            gap = float(beh.get('gap', 0.2))
            deadline = time.time() + float(beh.get('max_seconds', 600))
            while time.time() < deadline:
                time.sleep(gap)
                if endless == 'dribble':
                    emit(b' ')
            self.close_connection = True
            return
        if beh.get('close_mid'):
            emit(out[:half])
            self._close_now()
            return
        if 'stall' in beh:
            emit(out[:half])
            time.sleep(float(beh['stall']))
            emit(out[half:])
        elif 'pieces' in beh:
            n = max(1, int(beh['pieces']))
            size = -(-len(out) // n) if out else 0
            for i in range(n):
                if i:
                    time.sleep(float(beh.get('gap', 0.5)))
                emit(out[i * size:(i + 1) * size])
        else:
            emit(out)
        if chunked:
            self.wfile.write(b'0\r\n\r\n')
            self.wfile.flush()


class ControlHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, fmt, *args):
        pass

    def _json(self, obj, status=200):
        data = json.dumps(obj).encode('utf-8')
        self.send_response(status)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        st = self.server.state
        if self.path == '/requests':
            with st.lock:
                reqs = [base64.b64encode(r).decode('ascii') for r in st.requests]
            self._json({'requests': reqs})
        elif self.path == '/state':
            with st.lock:
                self._json({'balance': str(st.balance), 'sent': st.sent, 'queued': len(st.queue),
                            'down': st.down, 'handshakes': st.handshakes})
        else:
            self._json({'error': 'not found'}, 404)

    def do_POST(self):
        n = int(self.headers.get('Content-Length') or 0)
        try:
            cmd = json.loads(self.rfile.read(n) or b'{}')
        except ValueError as e:
            self._json({'error': str(e)}, 400)
            return
        st = self.server.state
        try:
            with st.lock:
                rel = cmd.get('release')
                if rel is True:
                    for ev in st.held.values():
                        ev.set()
                elif rel:
                    st.held.setdefault(str(rel), threading.Event()).set()
                if cmd.get('reset'):
                    st.held = {}
                    st.queue = []
                    st.requests = []
                    st.handshakes = 0
                    st.restore()
                if cmd.get('clear_requests'):
                    st.requests = []
                nxt = cmd.get('next')
                if isinstance(nxt, dict):
                    nxt = [nxt]
                for b in nxt or []:
                    b = dict(b)
                    b.setdefault('count', 1)
                    st.queue.append(b)
                if 'balance' in cmd:
                    st.balance = Decimal(str(cmd['balance']))
                if 'domestic' in cmd:
                    st.domestic = Decimal(str(cmd['domestic']))
                if 'foreign' in cmd:
                    st.foreign = Decimal(str(cmd['foreign']))
                if 'mobile' in cmd:
                    st.mobile = cmd['mobile']
                if 'password' in cmd:
                    st.password_md5 = md5hex(cmd['password'])
                if 'login_self_closing' in cmd:
                    st.login_self_closing = bool(cmd['login_self_closing'])
                if 'contacts' in cmd:
                    st.contacts = list(cmd['contacts'])
                if 'refuse_send' in cmd:
                    rules = cmd['refuse_send'] or []
                    if isinstance(rules, dict):
                        rules = [rules]
                    st.refuse_send = []
                    for r in rules:
                        r = dict(r)
                        r.setdefault('count', 1)
                        if r.get('hold'):
                            # A new hold waits for a new release.
                            st.held[hold_name(r['hold'])] = threading.Event()
                        st.refuse_send.append(r)
                if 'down' in cmd:
                    down = cmd['down']
                    if not (down is False or down is True or down == 'close'
                            or (type(down) is int and 200 <= down <= 599)):
                        raise ValueError('down: false, true, "close" or a status')
                    st.down = down
                    if down is True or down == 'close':
                        # Gone at once, the connections kept open included:
                        # the client finds them closed when it next looks.
                        for conn in st.connections:
                            try:
                                socket.socket.shutdown(conn, socket.SHUT_RDWR)
                            except OSError:
                                pass
        except (InvalidOperation, TypeError, ValueError) as e:
            self._json({'error': str(e)}, 400)
            return
        self._json({'ok': True})


class TlsServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, addr, handler, ctx, state, verbose):
        self.ctx = ctx
        self.state = state
        self.verbose = verbose
        super().__init__(addr, handler)

    def get_request(self):
        sock, addr = self.socket.accept()
        if self.state.down is True or self.state.down == 'close':
            # Away: the connection ends before anything is said on it.
            sock.close()
            raise OSError('the service is down')
        # Head and body go out as separate writes; without this, Nagle's rule
        # and the client's delayed ACK add some 40 ms to every answer.
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # The handshake runs on the request's own thread (ServiceHandler.setup).
        return self.ctx.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), addr

    def handle_error(self, request, client_address):
        if self.verbose:
            super().handle_error(request, client_address)


class ControlServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, addr, handler, state):
        self.state = state
        super().__init__(addr, handler)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--host', default='127.0.0.1')
    ap.add_argument('--port', type=int, default=0)
    ap.add_argument('--control-port', type=int, default=0)
    ap.add_argument('--cert', required=True)
    ap.add_argument('--key', required=True)
    ap.add_argument('--mobile', default='20202020')
    ap.add_argument('--password', default='hemmelig')
    ap.add_argument('--balance', default='100.00')
    ap.add_argument('--domestic', default='0.29')
    ap.add_argument('--foreign', default='1.50')
    ap.add_argument('--namespace', default='http://sms.pelko.example/')
    ap.add_argument('--verbose', action='store_true')
    args = ap.parse_args()

    state = State(args)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)

    srv = TlsServer((args.host, args.port), ServiceHandler, ctx, state, args.verbose)
    ctl = ControlServer(('127.0.0.1', args.control_port), ControlHandler, state)
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    threading.Thread(target=ctl.serve_forever, daemon=True).start()
    sys.stdout.write('PORT %d\n' % srv.server_address[1])
    sys.stdout.write('CONTROL %d\n' % ctl.server_address[1])
    sys.stdout.flush()
    try:
        srv.serve_forever(poll_interval=0.2)
    except (KeyboardInterrupt, SystemExit):
        pass


if __name__ == '__main__':
    main()
