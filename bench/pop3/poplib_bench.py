#!/usr/bin/env python3
"""The baseline: Python's poplib doing what pop3_bench times, printing the
median milliseconds of each case as JSON. Like Pendrake it reads the default
trust store once; it then accepts the test server's self-signed certificate
without a check, where Pendrake verifies it and compares its key pin.

usage: poplib_bench.py HOST USER PASSWORD LIST_USER CHECK_RUNS LIST_RUNS
"""
import json
import poplib
import ssl
import statistics
import sys
import time

host, user, password, list_user = sys.argv[1:5]
check_runs, list_runs = int(sys.argv[5]), int(sys.argv[6])
context = ssl.create_default_context()
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE


def open_session(mode, login, secret):
    if mode == "implicit":
        pop = poplib.POP3_SSL(host, 995, context=context, timeout=30)
    else:
        pop = poplib.POP3(host, 110, timeout=30)
        pop.capa()
        if mode == "stls":
            pop.stls(context)
    pop.user(login)
    pop.pass_(secret)
    return pop


def check(mode):
    pop = open_session(mode, user, password)
    pop.stat()
    pop.quit()


def listing(mode):
    pop = open_session(mode, list_user, password)
    count = pop.stat()[0]
    for number in range(1, count + 1):
        pop.list(number)
        pop.top(number, 0)
    pop.quit()


def median_ms(work, mode, runs):
    work(mode)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work(mode)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


results = {}
for mode in ("plain", "stls", "implicit"):
    results["check " + mode] = median_ms(check, mode, check_runs)
    results["list " + mode] = median_ms(listing, mode, list_runs)
print(json.dumps(results))
