#!/usr/bin/env python3
"""Reads every page of a macro site with Python's HTML parser and checks it: each
file is UTF-8 without control characters, every element is closed in order, ids are
unique, and every link leads to a file of the site or an anchor on its page.

Prints, as JSON, what the pages hold so that a test can check it: for each page its
title, its ids, its links (href and text), the texts of the elements of each class,
and the text of each element with an id.  Exits 1 (the faults on standard error) when
a check fails."""

import json
import os
import sys
from html.parser import HTMLParser
from urllib.parse import unquote, urlsplit

VOID = {"meta", "link", "br", "input", "img", "hr", "wbr", "source", "col", "area", "base"}


class Page(HTMLParser):
    def __init__(self, name):
        super().__init__(convert_charrefs=True)
        self.name = name
        self.faults = []
        self.stack = []      # [tag, attrs, text parts, classes]
        self.ids = []
        self.links = []
        self.classes = {}
        self.by_id = {}
        self.title = ""

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in VOID:
            self.element(tag, attrs, "")
            return
        self.stack.append([tag, attrs, []])

    def handle_startendtag(self, tag, attrs):
        self.element(tag, dict(attrs), "")

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1][0] != tag:
            open_tag = self.stack[-1][0] if self.stack else "nothing"
            self.faults.append(f"{self.name}: </{tag}> closes <{open_tag}> at line {self.getpos()[0]}")
            return
        tag, attrs, parts = self.stack.pop()
        text = "".join(parts)
        if self.stack:
            self.stack[-1][2].append(text)
        self.element(tag, attrs, text)

    def handle_data(self, data):
        if self.stack:
            self.stack[-1][2].append(data)

    def element(self, tag, attrs, text):
        if tag == "title":
            self.title = text
        ident = attrs.get("id")
        if ident is not None:
            if ident in self.by_id:
                self.faults.append(f"{self.name}: the id {ident} twice")
            self.ids.append(ident)
            self.by_id[ident] = text
        for cls in (attrs.get("class") or "").split():
            self.classes.setdefault(cls, []).append(text)
        href = attrs.get("href", attrs.get("xlink:href"))
        if tag == "a" and href is not None:
            self.links.append([href, text, attrs.get("class", "")])
        if tag == "link" and href is not None:
            self.links.append([href, "", "stylesheet"])

    def close(self):
        super().close()
        for tag, _, _ in self.stack:
            self.faults.append(f"{self.name}: <{tag}> is never closed")


def main():
    site = sys.argv[1]
    pages = {}
    faults = []
    files = set()
    for folder, _, names in os.walk(site):
        for name in names:
            files.add(os.path.relpath(os.path.join(folder, name), site))
    for name in sorted(files):
        if not name.endswith(".html"):
            continue
        data = open(os.path.join(site, name), "rb").read()
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError as error:
            faults.append(f"{name}: not UTF-8 ({error})")
            continue
        for ch in text:
            if ord(ch) < 32 and ch not in "\n":
                faults.append(f"{name}: holds the control character {ord(ch)}")
                break
        page = Page(name)
        page.feed(text)
        page.close()
        faults.extend(page.faults)
        pages[name] = page
    for name, page in pages.items():
        for href, _, _ in page.links:
            parts = urlsplit(href)
            if parts.scheme or parts.netloc:
                faults.append(f"{name}: a link out of the site: {href}")
                continue
            target = name
            if parts.path:
                target = os.path.normpath(os.path.join(os.path.dirname(name), unquote(parts.path)))
            if target not in files:
                faults.append(f"{name}: the link {href} finds no file")
                continue
            if parts.fragment and not parts.fragment.startswith("q="):
                if target not in pages or parts.fragment not in pages[target].by_id:
                    faults.append(f"{name}: the link {href} finds no anchor")
    for fault in faults:
        print(fault, file=sys.stderr)
    json.dump({name: {"title": p.title, "ids": p.ids, "links": p.links, "classes": p.classes, "byId": p.by_id}
               for name, p in pages.items()}, sys.stdout, ensure_ascii=False, indent=0, sort_keys=True)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
