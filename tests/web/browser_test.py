#!/usr/bin/env python3
"""Plays the browser build in headless Chromium, driven over the DevTools protocol.

Usage: browser_test.py WEB_DIR HEADLESS_PROGRAM [--out DIR]

WEB_DIR holds index.html, roboduel.js, roboduel.wasm and roboduel.data; HEADLESS_PROGRAM is
roboduel-headless, which draws the menu picture the page must show pixel for pixel. The
folder is served on 127.0.0.1 only. Screenshots and the reference picture go to --out.
Exit status 0 when every check passes, 1 on a failed check, 77 when Chromium is missing.
"""

import argparse
import base64
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zlib
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

SKIPPED = 77
WIDTH, HEIGHT = 640, 350
TEST_SECONDS = 150  # the whole run, whatever happens

# Palette colours of the two health bars and the row through them.
BLUE = (0x00, 0x00, 0xAA)
YELLOW = (0xFF, 0xFF, 0x55)
BAR_ROW = 35
BAR1 = (79, 290)    # robot 1's bar: x range searched
BAR2 = (398, 610)   # robot 2's bar

# The menu's buttons and player 1's name field, in screen pixels.
PLAY = (280, 320)
QUIT = (90, 320)
NAME1 = (180, 226)
NEW_NAME = "Zed"  # names take only "a" to "y" and spaces: the field shows "ed" in both players

# The game speed's "-" button, and its slider's red bar along the track's middle row: filled
# from x 191 to 430 - 240 * value / 90 (rounded), so value = (240 - red pixels) * 3 / 8.
MINUS = (174, 282)
# Player 1's "Computer" box; ticked, it makes the computer speed slider below it red.
COMPUTER1 = (140, 135)
COMPUTER_SPEED_ROW = 185
TICKS_PER_SECOND = 1193182 / 65536
HOLD_SECONDS = 13

deadline = time.monotonic() + TEST_SECONDS


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def remaining():
    left = deadline - time.monotonic()
    if left <= 0:
        raise Failure("the test ran out of time")
    return left


def decode_png(data):
    """Pixels of a non-interlaced PNG (8-bit RGB or RGBA, or a palette of 1 to 8 bits), as rows of RGB bytes."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file")
    pos, chunks, header, palette = 8, [], None, b""
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = body
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            chunks.append(body)
    width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
    depth, colour, interlace = header[8], header[9], header[12]
    channels = {2: 3, 6: 4, 3: 1}.get(colour)
    check(channels is not None and interlace == 0 and (depth == 8 or (colour == 3 and depth in (1, 2, 4))),
          f"unexpected PNG format: depth {depth}, colour type {colour}")
    raw = zlib.decompress(b"".join(chunks))
    step = max(1, channels * depth // 8)          # bytes between a byte and its left neighbour
    stride = (width * channels * depth + 7) // 8
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if colour == 3:
            per_byte, mask = 8 // depth, (1 << depth) - 1
            out = bytearray()
            for x in range(width):
                index = (line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & mask
                out += palette[3 * index:3 * index + 3]
            rows.append(bytes(out))
        elif channels == 4:
            rows.append(bytes(v for i, v in enumerate(line) if i % 4 != 3))
        else:
            rows.append(bytes(line))
    return width, height, rows


class Browser:
    """Headless Chromium with its DevTools pipe on fds 3 (commands) and 4 (replies)."""

    def __init__(self, chromium, profile, log):
        commands_r, self.commands = os.pipe()
        self.replies, replies_w = os.pipe()
        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-default-browser-check", "--disable-extensions", "--mute-audio",
                "--user-data-dir=" + profile, "--window-size=1280,1024",
                "--remote-debugging-pipe", "about:blank"]
        # Chromium's sandbox refuses to run as root.
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")

        def plug_pipes():
            a, b = os.dup(commands_r), os.dup(replies_w)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                        preexec_fn=plug_pipes, pass_fds=(3, 4))
        os.close(commands_r)
        os.close(replies_w)
        self.next_id = 0
        self.messages = queue.Queue()
        self.events = []
        threading.Thread(target=self._read, daemon=True).start()
        self.session = None

    def _read(self):
        pending = b""
        while True:
            try:
                data = os.read(self.replies, 1 << 16)
            except OSError:
                data = b""
            if not data:
                self.messages.put(None)
                return
            pending += data
            while b"\0" in pending:
                message, pending = pending.split(b"\0", 1)
                self.messages.put(json.loads(message))

    def send(self, method, params=None, session=True, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        end = time.monotonic() + min(timeout, remaining())
        while True:
            reply = self._next_message(end, f"no answer to {method}")
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise Failure(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def open_page(self):
        targets = self.send("Target.getTargets", session=False)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.send("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True},
                                 session=False)["sessionId"]
        self.send("Page.enable")
        self.send("Runtime.enable")

    def navigate(self, url):
        """Opens url and waits for its load event."""
        seen = len(self.events)
        self.send("Page.navigate", {"url": url})
        self.wait_for_load(seen, url)

    def wait_for_load(self, seen, what, timeout=20):
        """Waits for a page's load event among the events after the first seen: a script run
        while a document is being replaced goes to the old one, which is then closed under it."""
        end = time.monotonic() + min(timeout, remaining())
        while not any(e.get("method") == "Page.loadEventFired" for e in self.events[seen:]):
            self.events.append(self._next_message(end, f"{what} did not load"))

    def _next_message(self, end, late):
        """The next message from Chromium, waiting until the time end; fails with late after it."""
        try:
            message = self.messages.get(timeout=max(0.01, end - time.monotonic()))
        except queue.Empty:
            raise Failure(late)
        if message is None:
            raise Failure("Chromium closed its DevTools pipe")
        return message

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise Failure("page script failed: " + json.dumps(result["exceptionDetails"])[:300])
        return result["result"].get("value")

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            os.close(self.commands)
        except OSError:
            pass
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# Reads the canvas back: every whole block of the enlargement must be one colour, and the
# 640-wide picture comes back as RGB bytes (base64), with the page's state beside it.
READ_CANVAS = r"""
(() => {
  const canvas = document.getElementById("canvas");
  if (!canvas || !document.getElementById("ended")) return { picture: "", transcript: "" };  // still loading
  const rows = canvas.dataset.picture === "page" ? 350 : 400;
  const state = {
    picture: canvas.dataset.picture || "",
    transcript: document.getElementById("transcript").textContent,
    ended: !document.getElementById("ended").hidden,
    status: document.body.dataset.exitStatus || "",
    errors: document.getElementById("errors").textContent,
    focused: document.activeElement === canvas,
    width: canvas.width, height: canvas.height,
  };
  if (!state.picture || canvas.width % 640 || canvas.height % rows) return state;
  const sx = canvas.width / 640, sy = canvas.height / rows;
  const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  const out = new Uint8Array(640 * rows * 3);
  let uniform = true;
  for (let y = 0; y < rows; ++y) {
    for (let x = 0; x < 640; ++x) {
      const first = ((y * sy) * canvas.width + x * sx) * 4;
      for (let dy = 0; dy < sy && uniform; ++dy) {
        for (let dx = 0; dx < sx; ++dx) {
          const p = (((y * sy) + dy) * canvas.width + x * sx + dx) * 4;
          if (data[p] !== data[first] || data[p + 1] !== data[first + 1] || data[p + 2] !== data[first + 2]) {
            uniform = false;
            break;
          }
        }
      }
      out.set(data.subarray(first, first + 3), (y * 640 + x) * 3);
    }
  }
  let text = "";
  for (let i = 0; i < out.length; i += 0x8000) text += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
  state.pixels = btoa(text);
  state.uniform = uniform;
  state.scale = [sx, sy];
  return state;
})()
"""


def read_canvas(browser):
    state = browser.evaluate(READ_CANVAS)
    if "pixels" in state:
        raw = base64.b64decode(state["pixels"])
        rows = len(raw) // (WIDTH * 3)
        state["rows"] = [raw[y * WIDTH * 3:(y + 1) * WIDTH * 3] for y in range(rows)]
        check(state["uniform"], "the canvas enlargement is not made of whole one-colour blocks")
    return state


def wait_for(browser, what, test, seconds, interval=0.05, ended_fails=True):
    end = time.monotonic() + seconds
    while True:
        state = read_canvas(browser)
        if test(state):
            return state
        if state.get("ended") and ended_fails:
            raise Failure(f"the game ended while waiting for {what}: status {state['status']}, {state['errors']!r}")
        if time.monotonic() > end or remaining() < 1:
            raise Failure(f"timed out waiting for {what} (page: picture {state.get('picture')!r}, "
                          f"transcript {state.get('transcript')!r})")
        time.sleep(interval)


def bar_length(state, colour, span):
    if state.get("picture") != "page":
        return -1
    row = state["rows"][BAR_ROW]
    return sum(1 for x in range(*span) if tuple(row[3 * x:3 * x + 3]) == colour)


def blank_text_screen(state):
    """True when the canvas shows the text screen with nothing on it: all black."""
    return state.get("picture") == "text" and all(row.count(0) == len(row) for row in state["rows"])


def same_picture(state, reference):
    return state.get("picture") == "page" and state["rows"] == reference


def differing_pixels(state, reference):
    return sum(1 for y in range(HEIGHT) for x in range(WIDTH)
               if state["rows"][y][3 * x:3 * x + 3] != reference[y][3 * x:3 * x + 3])


def click(browser, sx, sy):
    rect = browser.evaluate('(() => { const r = document.getElementById("canvas").getBoundingClientRect();'
                            ' return [r.left, r.top, r.width, r.height]; })()')
    x = rect[0] + (sx + 0.5) * rect[2] / WIDTH
    y = rect[1] + (sy + 0.5) * rect[3] / HEIGHT
    browser.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
    browser.send("Input.dispatchMouseEvent", {"type": "mousePressed", "x": x, "y": y, "button": "left",
                                              "buttons": 1, "clickCount": 1})
    browser.send("Input.dispatchMouseEvent", {"type": "mouseReleased", "x": x, "y": y, "button": "left",
                                              "buttons": 0, "clickCount": 1})


# Red pixels in one row of the picture, or -1 while the menu is not shown.
READ_RED_ROW = r"""
(() => {
  const canvas = document.getElementById("canvas");
  if (!canvas || canvas.dataset.picture !== "page" || canvas.width % 640 || canvas.height % 350) return -1;
  const sx = canvas.width / 640, sy = canvas.height / 350;
  const data = canvas.getContext("2d").getImageData(0, ROW * sy, canvas.width, 1).data;
  let red = 0;
  for (let x = 0; x < 640; ++x) {
    const p = x * sx * 4;
    if (data[p] === 0xAA && data[p + 1] === 0 && data[p + 2] === 0) ++red;
  }
  return red;
})()
"""


def red_in_row(browser, row):
    return browser.evaluate(READ_RED_ROW.replace("ROW", str(row)))


def game_speed(browser):
    red = red_in_row(browser, MINUS[1])
    return round((240 - red) * 3 / 8) if red >= 0 else None


def computer_ticked(browser):
    red = red_in_row(browser, COMPUTER_SPEED_ROW)
    return red > 20 if red >= 0 else None


def hold(browser, point, read):
    """Holds the left button on a screen point for HOLD_SECONDS, reading the picture all along:
    the reading at the press, and (seconds into the hold, reading) for each change."""
    rect = browser.evaluate('(() => { const r = document.getElementById("canvas").getBoundingClientRect();'
                            ' return [r.left, r.top, r.width, r.height]; })()')
    x = rect[0] + (point[0] + 0.5) * rect[2] / WIDTH
    y = rect[1] + (point[1] + 0.5) * rect[3] / HEIGHT
    first = last = read(browser)
    browser.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
    browser.send("Input.dispatchMouseEvent", {"type": "mousePressed", "x": x, "y": y, "button": "left",
                                              "buttons": 1, "clickCount": 1})
    start, changes = time.monotonic(), []
    while time.monotonic() - start < HOLD_SECONDS:
        value = read(browser)
        if value is not None and value != last:
            changes.append((time.monotonic() - start, value))
            last = value
        time.sleep(0.02)
    browser.send("Input.dispatchMouseEvent", {"type": "mouseReleased", "x": x, "y": y, "button": "left",
                                              "buttons": 0, "clickCount": 1})
    return first, changes


def held_buttons(browser, notes):
    """A button held on the game speed's "-" steps the value every 4 ticks, and one held on a
    "Computer" box toggles it every 5, for as long as they are held (the second stretch
    measured comes well after 500 idle polls of the menu)."""
    first, changes = hold(browser, MINUS, game_speed)
    check(first == 1, f"game speed {first} in the menu, expected 1")

    def ticks_per_step(begin, end):
        seen = [c for c in changes if begin <= c[0] <= end]
        check(len(seen) >= 2 and seen[-1][1] > seen[0][1], f"the game speed did not step from {begin} s to {end} s")
        return (seen[-1][0] - seen[0][0]) * TICKS_PER_SECOND / (seen[-1][1] - seen[0][1])

    early, late = ticks_per_step(1, 5), ticks_per_step(9, HOLD_SECONDS)
    notes.append(f"held \"-\": game speed {changes[-1][1]} after {HOLD_SECONDS} s, a step every {early:.2f} ticks "
                 f"from 1 s to 5 s and every {late:.2f} from 9 s to {HOLD_SECONDS} s")
    check(3.5 <= early <= 4.6 and 3.5 <= late <= 4.6,
          f"the held \"-\" stepped every {early:.2f} ticks from 1 s to 5 s and every {late:.2f} from 9 s on, not 4")

    first, changes = hold(browser, COMPUTER1, computer_ticked)
    check(first is False, "player 1's \"Computer\" box is ticked in the menu")
    late = [c for c in changes if c[0] >= 9]
    check(len(late) >= 2, f"the held \"Computer\" box toggled {len(late)} times from 9 s on")
    ticks = (late[-1][0] - late[0][0]) * TICKS_PER_SECOND / (len(late) - 1)
    notes.append(f"held \"Computer\" box: toggled every {ticks:.2f} ticks from 9 s to {HOLD_SECONDS} s")
    check(4.5 <= ticks <= 5.4, f"the held \"Computer\" box toggled every {ticks:.2f} ticks from 9 s on, not 5")


def press_key(browser, key, code, key_code, text="", modifiers=0):
    down = {"type": "keyDown", "key": key, "code": code, "windowsVirtualKeyCode": key_code,
            "nativeVirtualKeyCode": key_code, "modifiers": modifiers}
    if text:
        down["text"] = text
    browser.send("Input.dispatchKeyEvent", down)
    browser.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code, "modifiers": modifiers,
                                            "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code})


def browser_cpu_seconds(root_pid):
    """CPU time (user + system, seconds) of a process and all its descendants, by Chromium process type."""
    children, times, kinds = {}, {}, {}
    tick = os.sysconf("SC_CLK_TCK")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                kind = re.search(rb"--type=([a-z-]+)", f.read())
        except OSError:
            continue
        pid = int(entry)
        children.setdefault(int(fields[1]), []).append(pid)
        times[pid] = (int(fields[11]) + int(fields[12])) / tick
        kinds[pid] = kind.group(1).decode() if kind else "browser"
    total, todo = {}, [root_pid]
    while todo:
        pid = todo.pop()
        total[kinds.get(pid, "browser")] = total.get(kinds.get(pid, "browser"), 0.0) + times.get(pid, 0.0)
        todo.extend(children.get(pid, []))
    return total


def serve(folder, corrupt):
    """Serves the folder on 127.0.0.1; under /bad/ the shape file has one malformed number."""

    class Handler(SimpleHTTPRequestHandler):
        extensions_map = dict(SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

        def log_message(self, *args):
            pass

        def end_headers(self):
            self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def do_GET(self):
            if self.path.split("?")[0] == "/bad/roboduel.data":
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(corrupt)))
                self.end_headers()
                self.wfile.write(corrupt)
                return
            if self.path.startswith("/bad/"):
                self.path = self.path[4:]
            super().do_GET()

    server = ThreadingHTTPServer(("127.0.0.1", 0), partial(Handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def reference_menus(headless, out):
    """The menu as roboduel-headless draws it, and again once player 1's robot is renamed."""
    script = os.path.join(out, "menu.script")
    with open(script, "w") as f:
        f.write("@5.5s png menu-reference.png\n"
                f"@6s click {NAME1[0]} {NAME1[1]}\n" +
                "@6.5s key backspace\n" * 4 +
                f"@7s type {NEW_NAME}\n@7.5s key enter\n@9s png menu-renamed.png\n@9.5s key esc\n")
    run = subprocess.run([headless, script, "--out", out, "--log", os.path.join(out, "headless.log")],
                         stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    check(run.returncode == 0, f"roboduel-headless failed ({run.returncode}): {run.stderr.strip()}")
    pictures = []
    for name in ("menu-reference.png", "menu-renamed.png"):
        with open(os.path.join(out, name), "rb") as f:
            width, height, rows = decode_png(f.read())
        check((width, height) == (WIDTH, HEIGHT), f"{name} is not 640 x 350")
        pictures.append(rows)
    check(pictures[0] != pictures[1], "renaming the robot did not change the headless menu")
    return pictures


CANVAS_RECT = ('(() => { const r = document.getElementById("canvas").getBoundingClientRect();'
               ' return [r.left, r.top, r.width, r.height, document.fullscreenElement ?'
               ' document.fullscreenElement.id : ""]; })()')


def fullscreen(browser, reference, out):
    """The page's button fills the screen with the stage; the picture is laid out again, exactly."""
    before = browser.evaluate(CANVAS_RECT)
    button = browser.evaluate('(() => { const r = document.getElementById("fullscreen").getBoundingClientRect();'
                              ' return [r.left + r.width / 2, r.top + r.height / 2]; })()')
    for kind, buttons in (("mousePressed", 1), ("mouseReleased", 0)):
        browser.send("Input.dispatchMouseEvent", {"type": kind, "x": button[0], "y": button[1], "button": "left",
                                                  "buttons": buttons, "clickCount": 1})
    end = time.monotonic() + 5
    while browser.evaluate(CANVAS_RECT)[4] != "stage":
        check(time.monotonic() < end, "the Fullscreen button did not fill the screen with the picture")
        time.sleep(0.05)
    state = wait_for(browser, "the menu in fullscreen", lambda s: same_picture(s, reference), 5)
    rect = browser.evaluate(CANVAS_RECT)
    stage = browser.evaluate("[window.innerWidth, window.innerHeight]")
    check(rect[2] != before[2] and abs(rect[2] * 3 - rect[3] * 4) <= 4 and
          (abs(rect[2] - stage[0]) <= 1 or abs(rect[3] - stage[1]) <= 1),
          f"the picture in fullscreen is {rect[2]} x {rect[3]} in a {stage[0]} x {stage[1]} view")
    browser.screenshot(os.path.join(out, "fullscreen.png"))
    browser.evaluate("document.exitFullscreen()")
    end = time.monotonic() + 5
    while browser.evaluate(CANVAS_RECT) != before:
        check(time.monotonic() < end, "the picture did not go back to its place after fullscreen")
        time.sleep(0.05)
    wait_for(browser, "the menu after fullscreen", lambda s: same_picture(s, reference), 5)
    return state


def rename_robot(browser, renamed):
    """Player 1's name field takes typed keys: Backspace, a shifted letter, letters, Enter."""
    click(browser, *NAME1)
    time.sleep(0.3)
    for _ in range(4):
        press_key(browser, "Backspace", "Backspace", 8)
    for letter in NEW_NAME:
        press_key(browser, letter, "Key" + letter.upper(), ord(letter.upper()), letter)
    press_key(browser, "Enter", "Enter", 13, "\r")
    wait_for(browser, "the renamed robot in the menu", lambda s: same_picture(s, renamed), 10)


def play(browser, base, reference, renamed, out, notes):
    browser.navigate(base + "/index.html")

    # The text screen first: the program's folder, then the loading line growing dot by dot.
    loading = wait_for(browser, "the loading line", lambda s: "Loading." in s.get("transcript", ""), 20)
    check(loading["transcript"].startswith("/roboduel/\nLoading."), f"start-up text {loading['transcript']!r}")
    check(loading["picture"] == "text", "the canvas does not show the text screen while loading")
    browser.screenshot(os.path.join(out, "loading.png"))

    menu = wait_for(browser, "the menu", lambda s: s.get("picture") == "page", 20)
    check(menu["transcript"] == "/roboduel/\nLoading." + "." * 9,
          f"the menu came before the whole loading line: {menu['transcript']!r}")
    menu = wait_for(browser, "the menu picture", lambda s: same_picture(s, reference), 5)
    notes.append(f"canvas {menu['width']} x {menu['height']}: blocks of {menu['scale'][0]} x {menu['scale'][1]}")
    browser.screenshot(os.path.join(out, "menu.png"))

    # Idle in the menu: CPU of all the browser's processes over a few seconds.
    time.sleep(1)
    before_cpu, before = browser_cpu_seconds(browser.process.pid), time.monotonic()
    time.sleep(5)
    after_cpu, seconds = browser_cpu_seconds(browser.process.pid), time.monotonic() - before
    used = {kind: (after_cpu[kind] - before_cpu.get(kind, 0.0)) / seconds for kind in after_cpu}
    notes.append(f"idle CPU in the menu: {100 * sum(used.values()):.1f}% of one core in all, " +
                 ", ".join(f"{kind} {100 * share:.1f}%" for kind, share in sorted(used.items())))

    fullscreen(browser, reference, out)
    rename_robot(browser, renamed)

    click(browser, *PLAY)
    # The menu leaves the status rows black; the first match frame draws there.
    match = wait_for(browser, "the first match frame", lambda s: s.get("picture") == "page" and any(
        s["rows"][y] != reference[y] for y in range(20, 45)), 10, 0.01)
    full1, full2 = bar_length(match, BLUE, BAR1), bar_length(match, YELLOW, BAR2)
    check(full1 > 150 and full1 == full2, f"health bars at the start: {full1} and {full2} pixels")
    check(match["focused"], "the canvas did not take the keyboard when clicked")
    browser.screenshot(os.path.join(out, "match.png"))

    # The match's pace: pictures put into the canvas per second (the game's is 70.086).
    first, start = browser.evaluate("Module.roboduelPresents"), time.monotonic()
    time.sleep(2)
    rate = (browser.evaluate("Module.roboduelPresents") - first) / (time.monotonic() - start)
    notes.append(f"match frames shown: {rate:.1f} per second")

    # Robot 1 kicks low ("c"); robot 2 guards the middle, so it is hit: 10 points off its bar.
    press_key(browser, "c", "KeyC", 67, "c")
    hit = wait_for(browser, "robot 2's health bar to shrink",
                   lambda s: 0 <= bar_length(s, YELLOW, BAR2) < full2, 15, 0.02)
    check(bar_length(hit, YELLOW, BAR2) == full2 - 10, f"robot 2's bar after one kick: {bar_length(hit, YELLOW, BAR2)}")
    check(bar_length(hit, BLUE, BAR1) == full1, "robot 1's bar changed")
    browser.screenshot(os.path.join(out, "kick.png"))

    # Escape ends the match; the menu comes back drawn afresh (its names as at the start).
    press_key(browser, "Escape", "Escape", 27)
    wait_for(browser, "the menu after the match", lambda s: same_picture(s, reference), 15)
    held_buttons(browser, notes)

    click(browser, *QUIT)
    ended = wait_for(browser, "the end of the game", lambda s: s.get("ended"), 10)
    check(ended["status"] == "0", f"exit status {ended['status']!r} after Quit")
    text = browser.evaluate('document.getElementById("ending").textContent')
    check("ended" in text, f"the page says {text!r} after Quit")
    # Nothing of the game stays behind the notice: the start-up text is gone too.
    check(blank_text_screen(ended), "the canvas behind the notice still shows text after Quit")
    browser.screenshot(os.path.join(out, "ended.png"))


def bad_shape_file(browser, base, out):
    browser.navigate(base + "/bad/index.html")
    wait_for(browser, "the menu (bad shape file)", lambda s: s.get("picture") == "page", 20)
    time.sleep(0.3)
    click(browser, *PLAY)
    ended = wait_for(browser, "the runtime error", lambda s: s.get("ended"), 10)
    check(ended["status"] == "106", f"exit status {ended['status']!r} for a malformed number")
    check(re.fullmatch(r"Runtime error 106 at /roboduel/Rob\.crd line 8\.", ended["errors"].strip()),
          f"the page shows {ended['errors']!r}")
    browser.screenshot(os.path.join(out, "error.png"))


def ctrl_break(browser, base, out):
    """Ctrl+Pause in the menu ends the game with status 255, and the page says so."""
    browser.navigate(base + "/index.html")
    wait_for(browser, "the menu (Ctrl+Break)", lambda s: s.get("picture") == "page", 20)
    click(browser, 600, 20)  # a black corner of the menu: only the keyboard goes to the picture
    press_key(browser, "Pause", "Pause", 19, modifiers=2)
    ended = wait_for(browser, "the end after Ctrl+Break", lambda s: s.get("ended"), 10)
    check(ended["status"] == "255", f"exit status {ended['status']!r} after Ctrl+Break")
    text = browser.evaluate('document.getElementById("ending").textContent')
    check("Ctrl+Break" in text, f"the page says {text!r} after Ctrl+Break")
    check(blank_text_screen(ended), "the canvas behind the notice still shows text after Ctrl+Break")
    browser.screenshot(os.path.join(out, "ctrl-break.png"))
    # "Start again" starts the game afresh.
    again = browser.evaluate('(() => { const r = document.getElementById("again").getBoundingClientRect();'
                             ' return [r.left + r.width / 2, r.top + r.height / 2]; })()')
    seen = len(browser.events)
    for kind, buttons in (("mousePressed", 1), ("mouseReleased", 0)):
        browser.send("Input.dispatchMouseEvent", {"type": kind, "x": again[0], "y": again[1], "button": "left",
                                                  "buttons": buttons, "clickCount": 1})
    # The button reloads the page.
    browser.wait_for_load(seen, "the page started again")
    wait_for(browser, "the game started again", lambda s: s.get("picture") == "text" and not s.get("ended")
             and s.get("transcript", "").startswith("/roboduel/\nLoading."), 20, ended_fails=False)


def opened_as_file(browser, web_dir, out):
    """index.html opened from the disk cannot load the game: the page says to serve it over HTTP, and how."""
    browser.navigate("file://" + os.path.abspath(os.path.join(web_dir, "index.html")))
    end = time.monotonic() + 10
    while True:
        shown = browser.evaluate('(() => { const e = document.getElementById("ended");'
                                 ' return e && !e.hidden ? e.innerText : ""; })()')
        if shown or time.monotonic() > end:
            break
        time.sleep(0.05)
    state = browser.evaluate('document.getElementById("state").textContent')
    check("HTTP" in shown and "python3 -m http.server" in shown,
          f"opened as a file, the page says {state!r} and no word of serving it over HTTP")
    check("Loading" not in state, f"opened as a file, the page's state line still says {state!r}")
    browser.screenshot(os.path.join(out, "file.png"))


def main():
    parser = argparse.ArgumentParser(description="Plays the browser build in headless Chromium.")
    parser.add_argument("web_dir")
    parser.add_argument("headless")
    parser.add_argument("--out", default=None, help="folder for screenshots (default: a temporary one)")
    parser.add_argument("--chromium", default=shutil.which("chromium") or shutil.which("chromium-browser"))
    args = parser.parse_args()
    if not args.chromium:
        print("browser test skipped: chromium not found")
        return SKIPPED

    out = args.out or tempfile.mkdtemp(prefix="roboduel-browser-")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(args.web_dir, "roboduel.data"), "rb") as f:
        shapes = f.read()
    # The same file, one number made malformed in place (the package keeps its length).
    corrupt = shapes.replace(b"305", b"3x5", 1)
    check(corrupt != shapes, "the shape file has no number to spoil")

    reference, renamed = reference_menus(args.headless, out)
    server = serve(os.path.abspath(args.web_dir), corrupt)
    base = f"http://127.0.0.1:{server.server_address[1]}"
    notes = []
    profile = tempfile.mkdtemp(prefix="roboduel-chromium-")
    with open(os.path.join(out, "chromium.log"), "w") as log:
        browser = Browser(args.chromium, profile, log)
        try:
            browser.open_page()
            play(browser, base, reference, renamed, out, notes)
            bad_shape_file(browser, base, out)
            ctrl_break(browser, base, out)
            opened_as_file(browser, args.web_dir, out)
        except Failure as failure:
            try:
                browser.screenshot(os.path.join(out, "failure.png"))
            except Failure:
                pass
            print(f"FAIL: browser test: {failure} (screenshots in {out})")
            console = [" ".join(str(a.get("value")) for a in e["params"]["args"])
                       for e in browser.events if e.get("method") == "Runtime.consoleAPICalled"]
            for line in console[-20:]:
                print("page console:", line)
            return 1
        finally:
            browser.close()
            server.shutdown()
            shutil.rmtree(profile, ignore_errors=True)
    for note in notes:
        print("browser test:", note)
    print(f"browser test passed (screenshots in {out})")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print(f"FAIL: browser test: {failure}")
        sys.exit(1)
