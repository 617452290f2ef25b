"""The panel designer's server: Python's own http.server on 127.0.0.1, a
free port, a random token. It serves the page of this folder and a few
routes; every model, lint finding, tap and edit comes from orva_author
(tools/author, the system's own code) on a fresh copy of the profile, and
every write to the profile's files is orva_author's.

Routes (each needs the token, as ?token= or the X-Designer-Token header):
  GET  /                  the page (index.html), /designer.js, /designer.css
  GET  /api/model         ?panel=&page=  the page as a tap sees it (JSON)
  GET  /api/lint          lint's findings (JSON)
  GET  /api/file          ?path=  a text file of the profile, for its lines
  GET  /api/picture       ?path=  a picture of the profile
  POST /api/edit          one edit (JSON, design_edit.h); 409 when a file changed on disk
  POST /api/tap           {"panel", "page", "x", "y"}: a tap on a copy of the device state
Anything else is refused: no token or a wrong one (403), a path that leaves
the profile or holds ".." (403), another route or method (404, 405), a Host
other than the server's own address (403)."""

import hmac
import http.server
import json
import mimetypes
import os
import secrets
import signal
import subprocess
import sys
import threading
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_FILES = {"/": "index.html", "/designer.js": "designer.js", "/designer.css": "designer.css"}
PICTURES = (".png", ".bmp", ".jpg", ".jpeg", ".gif")
MAX_BODY = 1 << 20
TIMEOUT = 60


class Refused(Exception):
    def __init__(self, status, why):
        super().__init__(why)
        self.status = status


class Designer:
    """The profile, its copies and the author program."""

    def __init__(self, profile, state, author, make_state):
        self.profile = os.path.realpath(profile)
        self.state = state
        self.tap_state = state + "-tap"
        self.author = author
        self.make_state = make_state
        self.lock = threading.Lock()  # one orva_author run on the state folders at a time

    def run(self, state, words, data=None):
        self.make_state(self.profile, state)
        env = dict(os.environ, ORVA_DEVICE=state, ORVA_PROFILE=self.profile)
        done = subprocess.run([self.author] + words, env=env, input=data, capture_output=True, timeout=TIMEOUT)
        try:
            return json.loads(done.stdout.decode("utf-8"))
        except ValueError:
            raise Refused(500, done.stderr.decode("utf-8", errors="replace").strip() or "orva_author gave no answer")

    def model(self, panel, page):
        with self.lock:
            return self.run(self.state, ["design-model", panel, page])

    def lint(self):
        with self.lock:
            findings = self.run(self.state, ["lint", "--json"])
        prefix = self.profile + os.sep
        for finding in findings if isinstance(findings, list) else []:
            if isinstance(finding, dict) and str(finding.get("file", "")).startswith(prefix):
                finding["file"] = finding["file"][len(prefix):]
        return findings

    def edit(self, body):
        with self.lock:
            return self.run(self.state, ["design-edit"], data=body)

    def tap(self, request):
        try:
            panel, page = str(request["panel"]), str(request["page"])
            x, y = int(request["x"]), int(request["y"])
        except (KeyError, TypeError, ValueError):
            raise Refused(400, "a tap needs panel, page, x and y")
        with self.lock:
            return self.run(self.tap_state, ["design-tap", panel, page, str(x), str(y)])

    def profile_file(self, relative):
        """The host path of a file of the profile; Refused for anything outside."""
        if not relative or ".." in relative.replace("\\", "/").split("/") or os.path.isabs(relative):
            raise Refused(403, "not a file of the profile")
        path = os.path.realpath(os.path.join(self.profile, relative))
        if not path.startswith(self.profile + os.sep) or not os.path.isfile(path):
            raise Refused(403 if not path.startswith(self.profile + os.sep) else 404, "not a file of the profile")
        return path


def handler_for(designer, token, address):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "orva-designer"

        def log_message(self, format, *args):  # noqa: A002  quiet: the page shows what matters
            pass

        def check(self):
            url = urllib.parse.urlsplit(self.path)
            if ".." in urllib.parse.unquote(url.path) or "\\" in url.path:
                raise Refused(403, "no \"..\" in a path")
            query = urllib.parse.parse_qs(url.query)
            given = self.headers.get("X-Designer-Token") or (query.get("token") or [""])[0]
            if not hmac.compare_digest(given.encode("utf-8"), token.encode("utf-8")):
                raise Refused(403, "no token, or a wrong one")
            if self.headers.get("Host") != address:
                raise Refused(403, "not this server's address")
            return url.path, {k: v[0] for k, v in query.items()}

        def answer(self, status, body, content_type="application/json; charset=utf-8"):
            if not isinstance(body, bytes):
                body = json.dumps(body).encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.send_header("X-Content-Type-Options", "nosniff")
            self.end_headers()
            self.wfile.write(body)

        def serve(self, method):
            try:
                path, query = self.check()
                if method == "GET":
                    self.get(path, query)
                elif method == "POST":
                    self.post(path)
                else:
                    raise Refused(405, "only GET and POST")
            except Refused as refusal:
                self.answer(refusal.status, {"ok": False, "error": str(refusal)})
            except subprocess.TimeoutExpired:
                self.answer(504, {"ok": False, "error": "orva_author did not end in time"})

        def get(self, path, query):
            if path in PAGE_FILES:
                with open(os.path.join(HERE, PAGE_FILES[path]), "rb") as handle:
                    data = handle.read()
                if path == "/":  # its stylesheet and script are asked for with the token too
                    data = data.replace(b"__TOKEN__", urllib.parse.quote(token).encode("ascii"))
                self.answer(200, data, mimetypes.guess_type(PAGE_FILES[path])[0] + "; charset=utf-8")
            elif path == "/api/model":
                self.answer(200, designer.model(query.get("panel", ""), query.get("page", "")))
            elif path == "/api/lint":
                self.answer(200, designer.lint())
            elif path in ("/api/file", "/api/picture"):
                file = designer.profile_file(query.get("path", ""))
                if path == "/api/picture" and not file.lower().endswith(PICTURES):
                    raise Refused(403, "not a picture")
                with open(file, "rb") as handle:
                    data = handle.read()
                kind = mimetypes.guess_type(file)[0] if path == "/api/picture" else "text/plain; charset=utf-8"
                self.answer(200, data, kind or "application/octet-stream")
            else:
                raise Refused(404, "no such route")

        def post(self, path):
            length = self.headers.get("Content-Length") or "0"
            length = int(length) if length.isdigit() else MAX_BODY + 1
            if length > MAX_BODY:
                raise Refused(413, "too large")
            body = self.rfile.read(length)
            try:
                request = json.loads(body.decode("utf-8"))
            except ValueError:
                raise Refused(400, "the body is not JSON")
            if not isinstance(request, dict):
                raise Refused(400, "the body is not a JSON object")
            if path == "/api/edit":
                answer = designer.edit(body)
                self.answer(200 if answer.get("ok") else 409 if answer.get("conflict") else 400, answer)
            elif path == "/api/tap":
                self.answer(200, designer.tap(request))
            else:
                raise Refused(404, "no such route")

        def do_GET(self):
            self.serve("GET")

        def do_POST(self):
            self.serve("POST")

        def do_PUT(self):
            self.serve("PUT")

        def do_DELETE(self):
            self.serve("DELETE")

    return Handler


def watch_profile(server, profile):
    """Ends the server when the profile folder goes away."""
    while not server.ended.wait(0.5):
        if not os.path.isdir(profile):
            print(f"designer: {profile} is gone; the designer ends", flush=True)
            threading.Thread(target=server.shutdown, daemon=True).start()
            return


def serve(profile, state, author, make_state, panel="", page=""):
    designer = Designer(profile, state, author, make_state)
    try:  # a profile the author program cannot read is said before the address
        designer.model(panel, page)
    except Refused as refusal:
        raise LookupError(f"the designer cannot read {profile}: {refusal}")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), None)
    server.daemon_threads = True
    server.ended = threading.Event()
    address = f"127.0.0.1:{server.server_address[1]}"
    token = secrets.token_urlsafe(24)
    server.RequestHandlerClass = handler_for(designer, token, address)
    query = urllib.parse.urlencode({k: v for k, v in (("token", token), ("panel", panel), ("page", page)) if v})
    for ending in (signal.SIGINT, signal.SIGTERM):  # Ctrl-C, kill: end between requests
        signal.signal(ending, lambda *_: threading.Thread(target=server.shutdown, daemon=True).start())
    print(f"designer: http://{address}/?{query}", flush=True)
    print("(Ctrl-C ends it)", flush=True)
    threading.Thread(target=watch_profile, args=(server, designer.profile), daemon=True).start()
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.ended.set()
        server.server_close()
    print("designer: ended", flush=True)
    return 0
