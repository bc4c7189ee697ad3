#!/usr/bin/env python3
"""Opens the index of a site of more than 200 macros in headless Chromium, driven
through the DevTools protocol on a pipe, and clicks as a reader would: "Show ... more"
under the table, then the column headings (each click sorts, a second click on the
same heading turns the order round), also while a search holds.  After each click the
rows the table shows are read from the page and checked.

Usage: chromium_clicks.py QUILLKIT EXAMPLES_DIR.  Exits 77 (a skipped test) when
Chromium is not installed."""

import fcntl
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from chromium_search import chromium, no_chromium

COPIES = 450       # copies of menu.wpm beside the examples: more than two steps of 200 rows
STEP = 200


class Browser:
    """Headless Chromium with its DevTools protocol on file descriptors 3 and 4."""

    def __init__(self, profile):
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        args = chromium(profile) + ["--remote-debugging-pipe"]

        def child_fds():
            # Out of the way first, so that neither end is closed by the other's move.
            reading = fcntl.fcntl(to_browser_read, fcntl.F_DUPFD, 10)
            writing = fcntl.fcntl(from_browser_write, fcntl.F_DUPFD, 10)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen(args, preexec_fn=child_fds, close_fds=False,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.session = None

    def send(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            while b"\0" not in self.buffer:
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    sys.exit(f"chromium closed its pipe while answering {method}")
                self.buffer += chunk
            line, self.buffer = self.buffer.split(b"\0", 1)
            answer = json.loads(line)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    sys.exit(f"{method}: {answer['error']}")
                return answer["result"]
        sys.exit(f"no answer to {method}")

    def open(self, url):
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.send("Page.navigate", {"url": url})
        for _ in range(600):
            if self.value("document.readyState") == "complete":
                return
            time.sleep(0.05)
        sys.exit(f"{url} did not load")

    def value(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            sys.exit(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def close(self):
        try:
            self.send("Browser.close", session=False)
        except SystemExit:
            pass
        self.process.wait(timeout=30)


SHOWN = """(function () {
  var more = document.getElementById("more");
  return {
    paths: Array.prototype.map.call(document.querySelectorAll("#macros tbody td.path"),
                                    function (td) { return td.textContent; }),
    lines: Array.prototype.map.call(document.querySelectorAll("#macros tbody tr"),
                                    function (tr) { return Number(tr.cells[3].textContent); }),
    count: document.getElementById("shown").textContent,
    more: more.hidden ? null : more.textContent
  };
})()"""


def click(browser, what):
    browser.value(what + ".click()")
    return browser.value(SHOWN)


def heading(n):
    return f'document.querySelectorAll("#macros thead th")[{n}]'


def main():
    if no_chromium():
        return 77
    quillkit, examples = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        macros = os.path.join(work, "macros")
        shutil.copytree(examples, macros)
        for n in range(COPIES):
            shutil.copyfile(os.path.join(macros, "menu.wpm"), os.path.join(macros, f"copy{n:03}.wpm"))
        site = os.path.join(work, "site")
        subprocess.run([quillkit, "site", macros, "-o", site, "-q"], check=True)
        index = "file://" + os.path.join(site, "index.html")
        # The archive's order is the order of the paths; the examples' bodies have 3, 4,
        # 4 and 12 lines (menu.wpm and its copies 12), so a sort of the lines as text
        # would put 12 first.
        paths = sorted(os.listdir(macros))
        lines = {"accents.wpm": 3, "chain.wpm": 4, "greeting.wpm": 4}
        by_lines = sorted(paths, key=lambda p: lines.get(p, 12))   # a stable sort: ties in the archive's order
        total = len(paths)
        faults = []

        def expect(what, shown, rows, limit, more):
            if shown["paths"] != rows[:limit]:
                faults.append(f"{what}: rows {shown['paths'][:5]}... ({len(shown['paths'])}), "
                              f"expected {rows[:5]}... ({len(rows[:limit])})")
            if shown["count"] != str(len(rows)):
                faults.append(f"{what}: count {shown['count']}, expected {len(rows)}")
            if shown["more"] != more:
                faults.append(f"{what}: the button reads {shown['more']!r}, expected {more!r}")

        def more_than(limit):
            rest = total - limit
            return f"Show {min(STEP, rest)} more ({rest} not shown)"

        more = more_than(STEP)
        browser = Browser(os.path.join(work, "profile"))
        try:
            browser.open(index)
            expect("opened", browser.value(SHOWN), paths, STEP, more)
            button = 'document.getElementById("more")'
            expect("show more", click(browser, button), paths, 2 * STEP, more_than(2 * STEP))
            expect("show the rest", click(browser, button), paths, total, None)
            # Each sort shows the first 200 rows again.
            cases = [
                ("lines, ascending", heading(3), by_lines),
                ("lines, descending", heading(3), by_lines[::-1]),
                ("path, ascending", heading(0), paths),
                ("path, descending", heading(0), paths[::-1]),
            ]
            for what, target, rows in cases:
                expect(what, click(browser, target), rows, STEP, more)
            # A sort keeps the search: copy100 to copy199, and no others.
            browser.open(index + "#q=copy1")
            found = [p for p in paths if p.startswith("copy1")]
            assert len(found) <= STEP
            click(browser, heading(0))
            expect("search, path descending", click(browser, heading(0)), found[::-1], STEP, None)
        finally:
            browser.close()
        for fault in faults:
            print(fault)
        return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
