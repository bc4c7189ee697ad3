#!/usr/bin/env python3
"""Opens the site of the example macros in headless Chromium and types into its
search box (through the query the index takes from its address, #q=...), then reads
the page as Chromium left it and checks the rows still shown.

Usage: chromium_search.py QUILLKIT EXAMPLES_DIR.  Exits 77 (a skipped test) when
Chromium is not installed."""

import os
import shutil
import subprocess
import sys
import tempfile
from html.parser import HTMLParser

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")


class Rows(HTMLParser):
    """The paths of the rows of the macro table that are not hidden, and the count."""

    def __init__(self):
        super().__init__()
        self.shown, self.count = [], None
        self.row_hidden = None
        self.in_path = self.in_count = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "tr":
            self.row_hidden = "hidden" in attrs
        if tag == "td" and attrs.get("class") == "path":
            self.in_path = True
        if tag == "span" and attrs.get("id") == "shown":
            self.in_count = True

    def handle_endtag(self, tag):
        if tag == "td":
            self.in_path = False
        if tag == "span":
            self.in_count = False

    def handle_data(self, data):
        if self.in_path and not self.row_hidden:
            self.shown.append(data)
        if self.in_count:
            self.count = data


def chromium(profile):
    """Headless Chromium's command line, with nothing fetched and its own profile."""
    args = [CHROMIUM, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        args.append("--no-sandbox")
    return args


def no_chromium():
    """True, after saying so, when Chromium is not installed: the test is skipped."""
    if CHROMIUM is None:
        print("SKIPPED: Chromium is not installed (Debian package chromium)")
    return CHROMIUM is None


def browse(url, profile):
    run = subprocess.run(chromium(profile) + ["--dump-dom", url], capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        sys.exit(f"chromium failed ({run.returncode}): {run.stderr}")
    rows = Rows()
    rows.feed(run.stdout)
    return rows


def main():
    if no_chromium():
        return 77
    quillkit, examples = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        site = os.path.join(work, "site")
        subprocess.run([quillkit, "site", examples, "-o", site, "-q"], check=True)
        index = "file://" + os.path.join(site, "index.html")
        cases = [
            ("", ["accents.wpm", "chain.wpm", "greeting.wpm", "menu.wpm"]),
            ("#q=chain", ["chain.wpm"]),                # a name
            ("#q=memos", ["menu.wpm"]),                 # a word of a description
            ("#q=%7BCASE%7D", ["menu.wpm"]),            # a command used: {CASE}
            ("#q=GREET%20name", ["greeting.wpm"]),      # two words, either case
            ("#q=nothing-like-this", []),
        ]
        faults = 0
        for n, (query, expected) in enumerate(cases):
            rows = browse(index + query, os.path.join(work, f"profile{n}"))
            if rows.shown != expected or rows.count != str(len(expected)):
                print(f"{query or 'no query'}: shown {rows.shown} (count {rows.count}), expected {expected}")
                faults += 1
        return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
