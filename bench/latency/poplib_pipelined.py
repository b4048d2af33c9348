#!/usr/bin/env python3
"""The baseline of the latency benchmark: Python's poplib over STLS (port 110),
pipelined as RFC 2449 allows, doing each row's work as Pendrake does it.

  list   STAT, then LIST n and TOP n 0 for WINDOW messages at a time, all sent
         before the first reply is read; each header parsed for its subject,
         sender and date. Prints the number of messages listed.
  check  every mailbox at once, one thread and connection each: USER, PASS,
         STAT and QUIT sent together. Prints "LOGIN: N messages" per mailbox.
  read   RETR N, parsed with the email package; prints the text part.

Like Pendrake, it reads the default trust store; it then accepts the test
server's self-signed certificate without a check, where Pendrake compares its
key pin.

usage: poplib_pipelined.py list HOST LOGIN PASSWORD WINDOW
       poplib_pipelined.py check HOST PASSWORD LOGIN...
       poplib_pipelined.py read HOST LOGIN PASSWORD NUMBER
"""
import email
import email.parser
import email.policy
import poplib
import ssl
import sys
import threading

context = ssl.create_default_context()
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE


def open_session(host):
    pop = poplib.POP3(host, 110, timeout=30)
    pop.stls(context)
    return pop


def pipelined(pop, commands):
    """Sends every command of `commands` (command, multi-line reply?) at once,
    then reads their replies in order: the status lines, or the lines of a
    multi-line reply."""
    pop.sock.sendall(b"".join(command.encode() + b"\r\n" for command, _ in commands))
    return [pop._getlongresp()[1] if multiline else pop._getresp() for _, multiline in commands]


def login(pop, user, password, *more):
    return pipelined(pop, [(f"USER {user}", False), (f"PASS {password}", False), *more])[2:]


def listing(host, user, password, window):
    pop = open_session(host)
    count = int(login(pop, user, password, ("STAT", False))[0].split()[1])
    parser = email.parser.BytesHeaderParser(policy=email.policy.default)
    rows = []
    for first in range(1, count + 1, window):
        numbers = range(first, min(first + window, count + 1))
        replies = pipelined(pop, [(command, multiline) for n in numbers
                                  for command, multiline in ((f"LIST {n}", False), (f"TOP {n} 0", True))])
        for size, header in zip(replies[0::2], replies[1::2]):
            fields = parser.parsebytes(b"\r\n".join(header))
            rows.append((int(size.split()[2]), str(fields["subject"]), str(fields["from"]), str(fields["date"])))
    pop.quit()
    print(f"{len(rows)} messages listed")


def check(host, password, users):
    counts = {}

    def count(user):
        pop = open_session(host)
        stat, _ = login(pop, user, password, ("STAT", False), ("QUIT", False))
        counts[user] = int(stat.split()[1])
        pop.close()

    threads = [threading.Thread(target=count, args=(user,)) for user in users]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for user in users:
        print(f"{user}: {counts[user]} messages")


def read(host, user, password, number):
    pop = open_session(host)
    login(pop, user, password)
    message = email.message_from_bytes(b"\r\n".join(pop.retr(number)[1]), policy=email.policy.default)
    pop.quit()
    sys.stdout.write(message.get_body(preferencelist=("plain", "html")).get_content())


mode, host = sys.argv[1:3]
if mode == "list":
    listing(host, sys.argv[3], sys.argv[4], int(sys.argv[5]))
elif mode == "check":
    check(host, sys.argv[3], sys.argv[4:])
elif mode == "read":
    read(host, sys.argv[3], sys.argv[4], int(sys.argv[5]))
else:
    sys.exit(__doc__)
