#!/usr/bin/env python3
"""A scripted HTTP server for the launcher's store-client tests.

It plays what a real store never gives (error pages, oversized or deeply
nested bodies, redirects anywhere, stalls) and the authors' file hosts.

    store_standin.py SCRIPT

SCRIPT is a JSON file:
    {"host": "127.0.0.1", "log": "/path/requests.jsonl", "limit": 60,
     "routes": {"/path": ROUTE, ...}}

Each ROUTE (every key optional) answers the path, whatever the query:
    "status": 200, "headers": {"name": "value"},
    "body": "text" | "fill": {"text": "[", "count": 100000} | "file": "/path",
    "content_type": "application/json",
    "length": true (the true length) | false (none; the connection closes) | N,
    "redirect": "URL" (status 302 unless given),
    "delay": seconds before answering,
    "trickle": seconds between single bytes of the body,
    "hold": seconds of silence after the body before the connection closes.
A path without a route answers 404 with {"error": "no route"}.

The first line on standard output is the port. Each request is logged as
one JSON line (method, path, query, headers with lower-case names, body)
before it is answered. The server ends itself after "limit" seconds.
"""

import http.server
import json
import os
import sys
import threading
import time
import urllib.parse


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        script = json.load(f)
    routes = script.get("routes", {})
    log_path = script.get("log")
    log_lock = threading.Lock()

    def log(entry):
        if not log_path:
            return
        with log_lock, open(log_path, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry, sort_keys=True) + "\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def answer(self):
            url = urllib.parse.urlsplit(self.path)
            size = int(self.headers.get("content-length") or 0)
            body = self.rfile.read(size) if size > 0 else b""
            log({
                "method": self.command,
                "path": url.path,
                "query": url.query,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": body.decode("utf-8", "replace"),
            })
            route = routes.get(url.path)
            if route is None:
                route = {"status": 404, "body": '{"error": "no route"}', "content_type": "application/json"}
            time.sleep(route.get("delay", 0))
            status = route.get("status", 302 if "redirect" in route else 200)
            if "file" in route:
                with open(route["file"], "rb") as f:
                    payload = f.read()
            elif "fill" in route:
                payload = (route["fill"]["text"] * route["fill"]["count"]).encode("utf-8")
            else:
                payload = route.get("body", "").encode("utf-8")
            self.send_response_only(status)
            if "content_type" in route:
                self.send_header("Content-Type", route["content_type"])
            if "redirect" in route:
                self.send_header("Location", route["redirect"])
            for name, value in route.get("headers", {}).items():
                self.send_header(name, value)
            length = route.get("length", True)
            if length is True:
                self.send_header("Content-Length", str(len(payload)))
            elif length is not False:
                self.send_header("Content-Length", str(length))
            self.send_header("Connection", "close")
            self.end_headers()
            try:
                if "trickle" in route:
                    self.wfile.flush()
                    for i in range(len(payload)):
                        self.wfile.write(payload[i:i + 1])
                        self.wfile.flush()
                        time.sleep(route["trickle"])
                else:
                    self.wfile.write(payload)
                    self.wfile.flush()
                time.sleep(route.get("hold", 0))
            except (BrokenPipeError, ConnectionResetError):
                pass

        do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = answer

    server = http.server.ThreadingHTTPServer((script.get("host", "127.0.0.1"), script.get("port", 0)), Handler)
    server.daemon_threads = True

    def end():
        time.sleep(script.get("limit", 60))
        os._exit(0)

    threading.Thread(target=end, daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
