#!/usr/bin/env python3
"""Writes the benchmarks' message files into FOLDER: a tiny message, a 2 MB and
a 20 MB Base64 attachment, a 5 MB quoted-printable text, a 100 MB plain text
and 1 MB of HTML, the same bytes on every run. Names given after FOLDER limit
it to those files.

usage: bench_messages.py FOLDER [NAME...]
"""
import base64
import random
import sys

work = sys.argv[1]


def attachment_message(name, size, rng):
    data = rng.randbytes(size)
    encoded = base64.encodebytes(data).replace(b"\n", b"\r\n")
    head = (b"From: bench@example.org\r\nSubject: attachment\r\nMIME-Version: 1.0\r\n"
            b"Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
            b"Content-Type: text/plain; charset=utf-8\r\n\r\nSee the attachment.\r\n--b\r\n"
            b"Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
            b"Content-Disposition: attachment; filename=\"data.bin\"\r\n"
            b"Content-Transfer-Encoding: base64\r\n\r\n")
    open(f"{work}/{name}", "wb").write(head + encoded + b"--b--\r\n")


def qp_line(text):
    out, line = [], ""
    for ch in text:
        enc = "".join(f"={b:02X}" for b in ch.encode()) if ord(ch) > 126 or ch == "=" else ch
        if len(line) + len(enc) > 75:
            out.append(line + "=")
            line = ""
        line += enc
    out.append(line)
    return "\r\n".join(out)


def qp_message(name, size, rng):
    words = ["café", "crème", "über", "straße", "naïve", "text", "line", "mail", "a=b", "bench"]
    body, total = [], 0
    while total < size:
        line = qp_line(" ".join(rng.choice(words) for _ in range(rng.randint(5, 30))))
        body.append(line)
        total += len(line) + 2
    head = ("From: bench@example.org\r\nSubject: text\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
            "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n")
    open(f"{work}/{name}", "wb").write((head + "\r\n".join(body) + "\r\n--b--\r\n").encode("ascii"))


def text_message(name, size, rng):
    line = b"Plain text of a very long message, written line after line, nothing else.\r\n"
    head = b"From: bench@example.org\r\nSubject: long\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
    open(f"{work}/{name}", "wb").write(head + line * (size // len(line)))


def html_message(name, size, rng):
    rows, total = [], 0
    while total < size:
        row = (f'<tr><td style="padding:4px">{rng.choice(["Caf&eacute;", "Cr&egrave;me", "Tea"])}</td>'
               f'<td><a href="https://shop.example/item/{total}">Item {total}</a> &nbsp;&euro;{rng.randint(1, 99)}</td></tr>\r\n')
        rows.append(row)
        total += len(row)
    head = ("From: bench@example.org\r\nSubject: html\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
            "<html><head><style>td { color: red; }</style></head><body><table>\r\n")
    open(f"{work}/{name}", "wb").write((head + "".join(rows) + "</table></body></html>\r\n").encode())


def tiny_message(name, size, rng):
    open(f"{work}/{name}", "wb").write(b"From: bench@example.org\r\nSubject: tiny\r\n\r\nHello.\r\n")


MESSAGES = {
    "tiny.eml": (tiny_message, 0),
    "attachment_2mb.eml": (attachment_message, 2 * 1024 * 1024),
    "attachment_20mb.eml": (attachment_message, 20 * 1024 * 1024),
    "qp_text_5mb.eml": (qp_message, 5 * 1024 * 1024),
    "text_100mb.eml": (text_message, 100 * 1024 * 1024),
    "html_1mb.eml": (html_message, 1024 * 1024),
}
for name in sys.argv[2:] or MESSAGES:
    make, size = MESSAGES[name]
    # A generator of its own per file: its bytes do not depend on which other files are made.
    make(name, size, random.Random(f"20261212 {name}"))
