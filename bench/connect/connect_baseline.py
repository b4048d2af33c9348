#!/usr/bin/env python3
"""The baseline: Python connecting as connect_bench does, printing the median
milliseconds of each case as JSON. The dual-stack name is given to asyncio's
Happy Eyeballs (RFC 8305, 250 ms between attempts) through its loop's
getaddrinfo; the sequential case is socket.create_connection, which tries
the addresses one after the other, each with the whole time-out.

usage: connect_baseline.py PORT RUNS DUAL_STACK_RUNS
"""
import asyncio
import json
import socket
import statistics
import sys
import time

port, runs, dual_runs = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
DUAL_STACK = [
    (socket.AF_INET6, socket.SOCK_STREAM, 6, "", ("::1", port, 0, 0)),
    (socket.AF_INET, socket.SOCK_STREAM, 6, "", ("127.0.0.1", port)),
]


def median_ms(count, work):
    work()
    times = []
    for _ in range(count):
        started = time.perf_counter()
        work()
        times.append((time.perf_counter() - started) * 1000)
    return statistics.median(times)


def connect(host):
    socket.create_connection((host, port), timeout=15).close()


async def happy_eyeballs():
    loop = asyncio.get_running_loop()

    async def dual_stack(host, port, **kwargs):
        return DUAL_STACK

    loop.getaddrinfo = dual_stack
    transport, _ = await loop.create_connection(asyncio.Protocol, "pop.dual.test", port, happy_eyeballs_delay=0.25)
    transport.close()


def sequential():
    for family, kind, protocol, _, address in DUAL_STACK:
        with socket.socket(family, kind, protocol) as attempt:
            attempt.settimeout(2)
            try:
                attempt.connect(address)
                return
            except OSError:
                pass


print(json.dumps({
    "address": median_ms(runs, lambda: connect("127.0.0.1")),
    "name": median_ms(runs, lambda: connect("localhost")),
    "dual-stack": median_ms(dual_runs, lambda: asyncio.run(happy_eyeballs())),
    "sequential": median_ms(2, sequential),
}))
