"""Outside servers of the map's tests, on 127.0.0.1 with an ephemeral port
(printed first as "PORT n"); every request is then printed as one line,
"GET <path> UA=<user agent>".

  tiles <folder>   the folder's files (a tile set {z}/{x}/{y}.png), cacheable
                   for a day, 404 for a missing one
  geocoder [s]     the JSON shapes of the open geocoding API: /search?q= and
                   /reverse?lat=&lon=, for the addresses in PLACES; each
                   answer s seconds after its request (0 unless given), or,
                   for "hold", every answer held until a line comes on the
                   standard input, or, for "each", every answer held until
                   its path (as printed) comes as a line on the standard input
  silent           takes every request and never answers it
"""
import json
import sys
import threading
import time
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

MODE = sys.argv[1]
HOLD = MODE == "geocoder" and len(sys.argv) > 2 and sys.argv[2] == "hold"
EACH = MODE == "geocoder" and len(sys.argv) > 2 and sys.argv[2] == "each"
DELAY = float(sys.argv[2]) if MODE == "geocoder" and len(sys.argv) > 2 and not (HOLD or EACH) else 0
LOG = threading.Lock()
RELEASED = threading.Event()
if HOLD:
    threading.Thread(target=lambda: (sys.stdin.readline(), RELEASED.set()), daemon=True).start()
else:
    RELEASED.set()
PATHS = set()  # "each": the paths released so far
PATHS_CHANGED = threading.Condition()


def read_paths():
    for line in sys.stdin:
        with PATHS_CHANGED:
            PATHS.add(line.rstrip("\r\n"))
            PATHS_CHANGED.notify_all()


if EACH:
    threading.Thread(target=read_paths, daemon=True).start()


def log(line):
    with LOG:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()

# Address -> (lat, lon, display_name, address parts)
PLACES = {
    "slovenska cesta 1, ljubljana": (
        "46.0514263", "14.5058588",
        "Slovenska cesta 1, Center, Ljubljana, Upravna enota Ljubljana, Osrednjeslovenska, 1000, Slovenija",
        {"house_number": "1", "road": "Slovenska cesta", "suburb": "Center", "city": "Ljubljana",
         "postcode": "1000", "country": "Slovenija"}),
    "celovška cesta 150, ljubljana": (
        "46.0787", "14.4867",
        "Celovška cesta 150, Šiška, Ljubljana, Upravna enota Ljubljana, Osrednjeslovenska, 1000, Slovenija",
        {"house_number": "150", "road": "Celovška cesta", "suburb": "Šiška", "city": "Ljubljana",
         "postcode": "1000", "country": "Slovenija"}),
}


class Handler(SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=sys.argv[2] if MODE == "tiles" else None, **kwargs)

    def log_message(self, fmt, *args):
        pass

    def end_headers(self):
        if MODE == "tiles":
            self.send_header("Cache-Control", "max-age=86400")
        super().end_headers()

    def send_json(self, value):
        body = json.dumps(value).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        log("GET %s UA=%s" % (self.path, self.headers.get("User-Agent", "")))
        if MODE == "silent":
            time.sleep(120)
            return
        if MODE == "tiles":
            super().do_GET()
            return
        time.sleep(DELAY)
        RELEASED.wait()
        if EACH:
            with PATHS_CHANGED:
                PATHS_CHANGED.wait_for(lambda: self.path in PATHS)
        url = urlsplit(self.path)
        query = {k: v[0] for k, v in parse_qs(url.query).items()}
        if url.path == "/search":
            hit = PLACES.get(query.get("q", "").strip().lower())
            self.send_json([{"lat": hit[0], "lon": hit[1], "display_name": hit[2]}] if hit else [])
        elif url.path == "/reverse":
            lat, lon = float(query.get("lat", "0")), float(query.get("lon", "0"))
            for hit in PLACES.values():
                if abs(float(hit[0]) - lat) < 0.001 and abs(float(hit[1]) - lon) < 0.001:
                    self.send_json({"lat": hit[0], "lon": hit[1], "display_name": hit[2], "address": hit[3]})
                    return
            self.send_json({"error": "Unable to geocode"})
        else:
            self.send_error(404)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
log("PORT %d" % server.server_address[1])
server.serve_forever()
