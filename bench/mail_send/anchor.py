#!/usr/bin/python3
"""The yardstick for bench_mail_send: Python's smtplib sends the given message files over
STARTTLS connections of PER_CONNECTION messages each (0: all over one) and prints the seconds it
took, from the first connect to the last QUIT. It holds the dialogue our sender holds: every mail
after the first on a connection follows an RSET, written as soon as the mail before was taken and
its answer read before MAIL FROM. Its socket sends at once (TCP_NODELAY), as ours does: the
commands are small writes that wait for their answers.

With --mark, every mail is marked in a database as our sender marks its own, with the same
synchronous levels and the same waits for the disk a mail:
  wal     two write transactions a mail: the sending mark at FULL, written on a thread of its
          own while the envelope goes out, and the submitted mark at NORMAL, just before the
          final "." once the sending mark is on the disk;
  delete  one write transaction a mail, the submitted mark before the final ".", committed at
          NORMAL and its folder synced after, so the journal's deletion lasts.
That is the least a sender that never sends a mail twice must bring to the disk.

  anchor.py [--mark DATABASE --journal wal|delete] PORT CA_FILE USER PASSWORD PER_CONNECTION FILE...
"""

import argparse
import os
import queue
import smtplib
import socket
import sqlite3
import ssl
import sys
import threading
import time


def connect(path, journal, synchronous):
    connection = sqlite3.connect(path, isolation_level=None, check_same_thread=False)
    connection.execute("PRAGMA journal_mode=%s" % journal).fetchall()
    connection.execute("PRAGMA synchronous=%s" % synchronous)
    return connection


def write(connection, column):
    connection.execute("BEGIN IMMEDIATE")
    connection.execute("UPDATE mark SET %s = %s + 1" % (column, column))
    connection.execute("COMMIT")


def sync_folder(path):
    fd = os.open(os.path.dirname(os.path.abspath(path)), os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


class Marks:
    def __init__(self, path, journal):
        self.path = path
        self.wal = journal == "wal"
        self.connection = connect(path, journal, "NORMAL")
        self.connection.execute("CREATE TABLE IF NOT EXISTS mark (sending INTEGER, submitted INTEGER)")
        self.connection.execute("DELETE FROM mark")
        self.connection.execute("INSERT INTO mark VALUES (0, 0)")
        if self.wal:
            self.jobs = queue.Queue()
            self.done = queue.Queue()
            self.writer = threading.Thread(target=self.serve, args=(connect(path, journal, "FULL"),), daemon=True)
            self.writer.start()

    def serve(self, connection):
        while True:
            job = self.jobs.get()
            if job is None:
                connection.close()
                return
            write(connection, "sending")
            self.done.put(True)

    # Before the envelope: on its way to the disk while the server answers.
    def sending(self):
        if self.wal:
            self.jobs.put(True)

    # Before the final ".".
    def submitted(self):
        if self.wal:
            self.done.get()
            write(self.connection, "submitted")
        else:
            write(self.connection, "submitted")
            sync_folder(self.path)

    def close(self):
        if self.wal:
            self.jobs.put(None)
            self.writer.join()
        self.connection.close()


def send(client, message, marks, reset):
    if marks:
        marks.sending()
    if reset:
        code, answer = client.getreply()
        if code != 250:
            raise smtplib.SMTPResponseException(code, answer)
    client.mail("bench@shop.test")
    client.rcpt("customer@customer.test")
    code, answer = client.docmd("data")
    if code != 354:
        raise smtplib.SMTPDataError(code, answer)
    body = smtplib._quote_periods(message)
    if body[-2:] != b"\r\n":
        body += b"\r\n"
    client.send(body)
    if marks:
        marks.submitted()
    client.send(b".\r\n")
    code, answer = client.getreply()
    if code != 250:
        raise smtplib.SMTPDataError(code, answer)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mark")
    parser.add_argument("--journal", choices=["wal", "delete"], default="wal")
    parser.add_argument("port", type=int)
    parser.add_argument("ca_file")
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("per_connection", type=int)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    messages = []
    for path in args.files:
        with open(path, "rb") as f:
            messages.append(f.read())
    per_connection = args.per_connection or len(messages)
    marks = Marks(args.mark, args.journal) if args.mark else None
    context = ssl.create_default_context(cafile=args.ca_file)
    start = time.perf_counter()
    for first in range(0, len(messages), per_connection):
        with smtplib.SMTP("127.0.0.1", args.port) as client:
            client.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            client.starttls(context=context)
            client.login(args.user, args.password)
            batch = messages[first:first + per_connection]
            for index, message in enumerate(batch):
                send(client, message, marks, index > 0)
                if index + 1 < len(batch):
                    client.putcmd("rset")
    print("%.6f" % (time.perf_counter() - start))
    if marks:
        marks.close()


if __name__ == "__main__":
    sys.exit(main())
