#!/usr/bin/env python3
"""A POP3 server on loopback with one mailbox that holds the given message
files, for timing `pendrake --read` without Dovecot. Prints its port, then
serves one connection after another until it is stopped."""
import socket
import sys


def serve(connection, messages):
    reader = connection.makefile("rb")

    def send(data):
        connection.sendall(data)

    send(b"+OK ready\r\n")
    for line in reader:
        command = line.strip().split(b" ")
        verb = command[0].upper()
        if verb in (b"USER", b"PASS"):
            send(b"+OK\r\n")
        elif verb == b"CAPA":
            send(b"+OK\r\nUSER\r\n.\r\n")
        elif verb == b"STAT":
            send(b"+OK %d %d\r\n" % (len(messages), sum(len(m) for m in messages)))
        elif verb == b"LIST":
            send(b"+OK 1 %d\r\n" % len(messages[int(command[1]) - 1]))
        elif verb == b"RETR":
            body = messages[int(command[1]) - 1]
            stuffed = b"\r\n".join(b"." + l if l.startswith(b".") else l for l in body.split(b"\r\n"))
            send(b"+OK\r\n" + stuffed + (b"" if stuffed.endswith(b"\r\n") else b"\r\n") + b".\r\n")
        elif verb == b"QUIT":
            send(b"+OK bye\r\n")
            return
        else:
            send(b"-ERR unknown\r\n")


def main():
    messages = [open(path, "rb").read() for path in sys.argv[1:]]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    while True:
        connection, _ = listener.accept()
        with connection:
            serve(connection, messages)


main()
