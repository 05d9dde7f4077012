#!/usr/bin/env python3
"""A stand-in OAuth 2.0 authorization-code provider for the store's tests.

Serves on 127.0.0.1 (port 0 lets the system choose; the chosen address is
printed as "oauth_provider: listening on http://127.0.0.1:PORT"):

  GET  /authorize  redirects at once to redirect_uri with a fresh code and
                   the given state, for the scripted user
  POST /token      exchanges a code (once) for an access token; checks the
                   client id and secret
  GET  /user       the scripted user's record for a Bearer access token

Every request is logged to --log as one JSON line (method, path, the names
of its parameters, the status answered); values are never logged, so the
log holds no secret. --fail STEP:STATUS makes a step (authorize, token,
user) answer STATUS instead.
"""

import argparse
import json
import secrets
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--log", required=True)
    ap.add_argument("--client-id", required=True)
    ap.add_argument("--secret-file", required=True)
    ap.add_argument("--user", default="{}", help="the user-info record as JSON")
    ap.add_argument("--fail", action="append", default=[], help="STEP:STATUS")
    args = ap.parse_args()

    with open(args.secret_file, encoding="utf-8") as f:
        secret = f.read().rstrip("\r\n")
    user = json.loads(args.user)
    failures = {}
    for item in args.fail:
        step, _, status = item.partition(":")
        failures[step] = int(status)
    codes = set()
    access_tokens = set()
    lock = threading.Lock()
    log = open(args.log, "a", encoding="utf-8")

    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *unused):
            pass

        def record(self, status, names):
            with lock:
                log.write(json.dumps({"method": self.command, "path": urllib.parse.urlsplit(self.path).path,
                                      "params": sorted(names), "status": status}) + "\n")
                log.flush()

        def answer(self, status, body=b"", content_type="application/json", location=None, names=()):
            self.record(status, names)
            self.send_response(status)
            if location:
                self.send_header("Location", location)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            parts = urllib.parse.urlsplit(self.path)
            query = dict(urllib.parse.parse_qsl(parts.query))
            if parts.path == "/authorize":
                if "authorize" in failures:
                    return self.answer(failures["authorize"], b"{}", names=query)
                if query.get("client_id") != args.client_id or "redirect_uri" not in query:
                    return self.answer(400, b'{"error":"invalid_request"}', names=query)
                code = secrets.token_urlsafe(24)
                with lock:
                    codes.add(code)
                target = query["redirect_uri"] + "?" + urllib.parse.urlencode(
                    {"code": code, "state": query.get("state", "")})
                return self.answer(302, location=target, names=query)
            if parts.path == "/user":
                if "user" in failures:
                    return self.answer(failures["user"], b"{}")
                auth = self.headers.get("Authorization", "")
                with lock:
                    known = auth.startswith("Bearer ") and auth[7:] in access_tokens
                if not known:
                    return self.answer(401, b'{"error":"unauthorized"}')
                return self.answer(200, json.dumps(user).encode())
            return self.answer(404, b"{}")

        def do_POST(self):
            parts = urllib.parse.urlsplit(self.path)
            length = min(int(self.headers.get("Content-Length", "0") or 0), 1 << 16)
            form = dict(urllib.parse.parse_qsl(self.rfile.read(length).decode("utf-8", "replace")))
            if parts.path != "/token":
                return self.answer(404, b"{}", names=form)
            if "token" in failures:
                return self.answer(failures["token"], b'{"error":"server_error"}', names=form)
            if form.get("client_id") != args.client_id or form.get("client_secret") != secret:
                return self.answer(401, b'{"error":"invalid_client"}', names=form)
            with lock:
                good = form.get("grant_type") == "authorization_code" and form.get("code") in codes
                if good:
                    codes.discard(form["code"])
                    access = secrets.token_urlsafe(24)
                    access_tokens.add(access)
            if not good:
                return self.answer(400, b'{"error":"invalid_grant"}', names=form)
            body = json.dumps({"access_token": access, "token_type": "Bearer", "expires_in": 600}).encode()
            return self.answer(200, body, names=form)

    class Server(ThreadingHTTPServer):
        # Many clients connect at once under load; the default backlog of 5
        # would make them wait for the system's retries.
        request_queue_size = 256
        daemon_threads = True

    server = Server(("127.0.0.1", args.port), Handler)
    print(f"oauth_provider: listening on http://127.0.0.1:{server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
