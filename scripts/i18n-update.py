#!/usr/bin/env python3
"""Keeps res/i18n/zobatch_en.ts in step with the program's Chinese texts.

The windows hold their texts in control tables and pass core texts through zo::Tr(), which
lupdate cannot follow, so the sources are every string literal with a Chinese character in the
interface folders and in zobatch's (which prints the same catalogue's English, see
i18n-table.py). One context holds them all (zo::kTrContext).

  i18n-update.py            add new texts (unfinished), drop the ones no longer in the sources
  i18n-update.py --check    exit 1 when a text is missing, unfinished, or its placeholders differ
  i18n-update.py --fill F   take translations from F (lines "source<TAB>translation")
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TS = os.path.join(ROOT, "res", "i18n", "zobatch_en.ts")
FOLDERS = ["app", "cli", "inventory", "operations", "parameters", "platform"]
CONTEXT = "ZOBatchConfiguration"

CJK = re.compile("[\u3400-\u9fff\uf900-\ufaff\u3000-\u303f\uff00-\uffef]")
HAN = re.compile("[\u3400-\u9fff\uf900-\ufaff]")
LITERAL = re.compile(r'(?<![A-Za-z0-9_])(?:u8)?"((?:[^"\\\n]|\\.)*)"')
RUN = re.compile(r'(?<![A-Za-z0-9_])(?:u8)?"(?:[^"\\\n]|\\.)*"(?:\s*(?:u8)?"(?:[^"\\\n]|\\.)*")*')
# Font names are looked up, never shown.
FONT_FACES = {"新宋体", "宋体", "微软雅黑"}
PLACEHOLDER = re.compile(r"%(?:\d+|[-+ #0]*\d*(?:\.\d+)?(?:l|ll|z)?[dsuxXfc%])")
ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "'": "'", "r": "\r"}


def strip_comments(text):
    """Blanks out // and /* */ comments, leaving string literals alone."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def unescape(body):
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), body)


def sources():
    seen = {}
    for folder in FOLDERS:
        for base, _, files in sorted(os.walk(os.path.join(ROOT, folder))):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding="utf-8") as f:
                    code = strip_comments(f.read())
                # Adjacent literals are one text, as the compiler joins them.
                for m in RUN.finditer(code):
                    start = max(code.rfind(c, 0, m.start()) for c in ";{}")
                    if "ZOLOG" in code[start + 1 : m.start()]:
                        continue  # log lines are not shown to the operator
                    text = "".join(unescape(b) for b in LITERAL.findall(m.group(0)))
                    if HAN.search(text) and text not in FONT_FACES and text not in seen:
                        seen[text] = os.path.relpath(path, ROOT)
    return seen


def load():
    if not os.path.exists(TS):
        return {}
    entries = {}
    for msg in ET.parse(TS).getroot().iter("message"):
        src = msg.findtext("source") or ""
        tr = msg.find("translation")
        done = tr is not None and tr.get("type") not in ("unfinished", "vanished", "obsolete")
        entries[src] = ((tr.text or "") if tr is not None else "", done)
    return entries


def save(texts, entries):
    ts = ET.Element("TS", version="2.1", language="en_GB", sourcelanguage="zh_CN")
    ctx = ET.SubElement(ts, "context")
    ET.SubElement(ctx, "name").text = CONTEXT
    for src, where in texts.items():
        msg = ET.SubElement(ctx, "message")
        ET.SubElement(msg, "location", filename="../../" + where)
        ET.SubElement(msg, "source").text = src
        tr, done = entries.get(src, ("", False))
        t = ET.SubElement(msg, "translation")
        t.text = tr
        if not done or not tr:
            t.set("type", "unfinished")
    ET.indent(ts)
    with open(TS, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        f.write(ET.tostring(ts, encoding="unicode"))
        f.write("\n")


def problems(texts, entries):
    out = []
    for src in texts:
        tr, done = entries.get(src, ("", False))
        if src not in entries:
            out.append("missing: %r" % src)
        elif not done or not tr:
            out.append("unfinished: %r" % src)
        elif sorted(PLACEHOLDER.findall(src)) != sorted(PLACEHOLDER.findall(tr)):
            out.append("placeholders differ: %r -> %r" % (src, tr))
        elif HAN.search(tr):
            out.append("Chinese left in the translation: %r -> %r" % (src, tr))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--fill")
    a = ap.parse_args()
    texts = sources()
    entries = load()
    if a.check:
        bad = problems(texts, entries)
        for line in bad:
            print("zobatch_en.ts: " + line, file=sys.stderr)
        print("zobatch_en.ts: %d texts, %d missing or unfinished" % (len(texts), len(bad)))
        return 1 if bad else 0
    if a.fill:
        with open(a.fill, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if "\t" in line:
                    src, tr = line.split("\t", 1)
                    src = src.replace("\\n", "\n")
                    tr = tr.replace("\\n", "\n")
                    entries[src] = (tr, bool(tr))
    gone = [s for s in entries if s not in texts]
    save(texts, entries)
    print("zobatch_en.ts: %d texts, %d dropped, %d unfinished"
          % (len(texts), len(gone), len(problems(texts, entries))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
