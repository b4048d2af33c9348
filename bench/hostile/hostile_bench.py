#!/usr/bin/env python3
"""Hostile POP3 servers against `pendrake --list`, beside Python's poplib
doing the same commands in the same run: wall time and peak resident memory
of each client process (from wait4), and what Pendrake's log says.

A reply "without end" streams (or trickles) until the client hangs up; poplib,
which has no limit of its own, only gets the finite variants (it would never
finish).

usage: hostile_bench.py PENDRAKE
"""
import json
import os
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

pendrake = sys.argv[1]
LINE = b"X-Filler: " + b"f" * 88 + b"\r\n"  # 100 bytes


def stream(handler, first, line, size):
    """Sends `first`, then `line` until `size` bytes (0: until the client hangs up), then the end marker."""
    out = handler.wfile
    out.write(first)
    chunk = line * 650  # about 64 KB per write
    sent = 0
    try:
        while size == 0 or sent < size:
            out.write(chunk)
            sent += len(chunk)
        out.write(b".\r\n")
        out.flush()
    except (BrokenPipeError, ConnectionResetError):
        pass


class Handler(socketserver.StreamRequestHandler):
    REPLIES = {b"CAPA": b"-ERR\r\n", b"USER": b"+OK\r\n", b"PASS": b"+OK\r\n", b"STAT": b"+OK 1 100\r\n",
               b"LIST": b"+OK 1 100\r\n"}

    def handle(self):
        kind, size = self.server.kind, self.server.size
        try:
            if kind == "greeting, a byte a second":
                while True:
                    self.wfile.write(b"+")
                    time.sleep(1)
            if kind == "continuation greeting":
                sent = 0
                while size == 0 or sent < size:
                    self.wfile.write(b"+OK-still greeting\r\n" * 3200)
                    sent += 64000
                self.wfile.write(b"+OK ready\r\n")
            else:
                self.wfile.write(b"+OK ready\r\n")
            for line in self.rfile:
                command = line.split()[0].upper() if line.split() else b""
                if command == b"QUIT":
                    self.wfile.write(b"+OK\r\n")
                    return
                if kind == "capability list" and command == b"CAPA":
                    stream(self, b"+OK\r\n", b"X-CAPABILITY-" + b"c" * 85 + b"\r\n", size)
                elif kind == "header" and command == b"TOP":
                    stream(self, b"+OK\r\n", LINE, size)
                else:
                    self.wfile.write(self.REPLIES.get(command, b"-ERR\r\n"))
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, kind, size):
        super().__init__(("127.0.0.1", 0), Handler)
        self.kind, self.size = kind, size
        threading.Thread(target=self.serve_forever, daemon=True).start()


def measure(command):
    """Wall milliseconds, peak resident MB and standard output of a child process."""
    started = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    output = process.stdout.read()
    _, _, usage = os.wait4(process.pid, 0)
    process.returncode = 0
    return (time.perf_counter() - started) * 1000, usage.ru_maxrss / 1024, output


def run_pendrake(kind, size):
    server = Server(kind, size)
    with tempfile.TemporaryDirectory() as data:
        with open(os.path.join(data, "MailBox.ini"), "w") as ini:
            ini.write(f"[Hostile]\nPopServer=127.0.0.1\nPort={server.server_address[1]}\nLogin=u\nPassword=p\n")
        ms, mb, output = measure([pendrake, "--list", "--data-dir", data])
    server.shutdown()
    log = json.loads(output or b"{}").get("log", [])
    return ms, mb, next((line for line in log if line.startswith("Warning")), "(no warning)")


POPLIB = """
import poplib, sys
kind, port = sys.argv[1], int(sys.argv[2])
pop = poplib.POP3("127.0.0.1", port, timeout=30)
if kind == "capability list":
    pop.capa()
else:
    pop.user("u"); pop.pass_("p"); pop.stat(); pop.list(1); pop.top(1, 0)
pop.quit()
"""


def run_poplib(kind, size):
    server = Server(kind, size)
    ms, mb, _ = measure([sys.executable, "-c", POPLIB, kind, str(server.server_address[1])])
    server.shutdown()
    return ms, mb


MB = 1024 * 1024
cases = [("greeting, a byte a second", 0), ("continuation greeting", 0), ("capability list", 0), ("capability list", 100 * MB),
         ("header", 0), ("header", 100 * MB), ("header", 10 * MB)]
print(f"{'case':<36} {'Pendrake ms':>11} {'MB':>7} {'poplib ms':>10} {'MB':>7} {'MB ratio':>9}  Pendrake's log")
for kind, size in cases:
    name = f"{kind}, {'without end' if size == 0 else f'{size // MB} MB'}"
    ms, mb, warning = run_pendrake(kind, size)
    if size and kind != "continuation greeting":
        peer_ms, peer_mb = run_poplib(kind, size)
        peer = f"{peer_ms:>10.0f} {peer_mb:>7.1f} {mb / peer_mb:>9.2f}"
    else:
        peer = f"{'-':>10} {'-':>7} {'-':>9}"
    print(f"{name:<36} {ms:>11.0f} {mb:>7.1f} {peer}  {warning}")
