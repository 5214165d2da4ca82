#!/usr/bin/python3
"""Phones on the jukebox's page, for bench/web. Loopback only; every loop is bounded.

  phones.py poll URL PHONES PERIOD SECONDS   PHONES phones, each asking /api/now every PERIOD s
                                             over its own kept-alive connection, for SECONDS s;
                                             prints the answers and failures at the end
  phones.py serve FOLDER PORT SECONDS URL   serves FOLDER's files on 127.0.0.1:PORT for SECONDS s,
                                             with /api/now and /api/queue as the jukebox at URL
                                             answered them once: the reference a page load is
                                             set beside (the page asks both as it starts)
  phones.py request URL TEXT NUMBER...       finds the songs by TEXT, then requests each song
                                             whose card number is given, one a second, each as a
                                             new guest; prints per request "<monotonic s> <number>
                                             <status> <place>" as it is sent and answered
"""
import functools
import http.client
import http.server
import json
import os
import shutil
import sys
import tempfile
import threading
import time
import urllib.parse


def connection(url):
    u = urllib.parse.urlsplit(url)
    if u.hostname != "127.0.0.1":
        sys.exit("phones talk to the jukebox on loopback only: " + url)
    return http.client.HTTPConnection(u.hostname, u.port, timeout=10)


def poll(url, phones, period, seconds):
    answers, failures = [0], [0]
    lock = threading.Lock()
    end = time.monotonic() + seconds

    def phone(offset):
        time.sleep(offset)  # the phones spread over the period, as real ones do
        c = connection(url)
        while time.monotonic() < end:
            started = time.monotonic()
            try:
                c.request("GET", "/api/now")
                r = c.getresponse()
                r.read()
                ok = r.status == 200
            except (OSError, http.client.HTTPException):
                ok = False
                c.close()
                c = connection(url)
            with lock:
                answers[0] += ok
                failures[0] += not ok
            time.sleep(max(0.0, period - (time.monotonic() - started)))
        c.close()

    threads = [threading.Thread(target=phone, args=(period * i / phones,)) for i in range(phones)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(seconds + 30)
    print(f"answers {answers[0]} failures {failures[0]}", flush=True)


def request(url, text, numbers):
    c = connection(url)
    c.request("GET", "/api/search?" + urllib.parse.urlencode({"q": text, "limit": 50}))
    songs = json.loads(c.getresponse().read())["songs"]
    c.close()
    ids = {s["number"]: s["id"] for s in songs}
    for n in numbers:
        c = connection(url)  # no cookie: a new guest each time
        sent = time.monotonic()
        c.request("POST", "/api/request", json.dumps({"id": ids[n]}),
                  {"Content-Type": "application/json"})
        r = c.getresponse()
        body = json.loads(r.read() or b"{}")
        c.close()
        print(f"{sent:.6f} {n} {r.status} {body.get('place', 0)}", flush=True)
        time.sleep(1)


def serve(folder, port, seconds, url):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    with tempfile.TemporaryDirectory(prefix="kj-page-") as copy:
        shutil.copytree(folder, copy, dirs_exist_ok=True)
        os.mkdir(os.path.join(copy, "api"))
        for call in ("now", "queue"):
            c = connection(url)
            c.request("GET", "/api/" + call)
            with open(os.path.join(copy, "api", call), "wb") as f:
                f.write(c.getresponse().read())
            c.close()
        handler = functools.partial(Quiet, directory=copy)
        with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
            threading.Timer(seconds, server.shutdown).start()
            server.serve_forever()


if __name__ == "__main__":
    what, url = sys.argv[1], sys.argv[2]
    if what == "serve":
        serve(url, int(sys.argv[3]), float(sys.argv[4]), sys.argv[5])
    elif what == "poll":
        poll(url, int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]))
    else:
        request(url, sys.argv[3], [int(n) for n in sys.argv[4:]])
