#!/usr/bin/python3
"""The yardstick for bench_mail_send: Python's smtplib sends the given message files over
STARTTLS connections of PER_CONNECTION messages each (0: all over one) and prints the seconds it
took, from the first connect to the last QUIT.

With --mark, every mail is marked sent in a database first: one write transaction of one row
at synchronous=EXTRA, with the journal given (wal or delete, as the sender's own file has it),
the least a sender must bring to the disk before the next mail if it is never to send a mail
twice.

  anchor.py [--mark DATABASE --journal wal|delete] PORT CA_FILE USER PASSWORD PER_CONNECTION FILE...
"""

import argparse
import smtplib
import sqlite3
import ssl
import sys
import time


def open_mark(path, journal):
    connection = sqlite3.connect(path, isolation_level=None)
    connection.execute("PRAGMA journal_mode=%s" % journal).fetchall()
    connection.execute("PRAGMA synchronous=EXTRA")
    connection.execute("CREATE TABLE IF NOT EXISTS mark (sent INTEGER)")
    connection.execute("DELETE FROM mark")
    connection.execute("INSERT INTO mark VALUES (0)")
    return connection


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
    mark = open_mark(args.mark, args.journal) if args.mark else None
    context = ssl.create_default_context(cafile=args.ca_file)
    start = time.perf_counter()
    for first in range(0, len(messages), per_connection):
        with smtplib.SMTP("127.0.0.1", args.port) as client:
            client.starttls(context=context)
            client.login(args.user, args.password)
            for message in messages[first:first + per_connection]:
                if mark:
                    mark.execute("BEGIN IMMEDIATE")
                    mark.execute("UPDATE mark SET sent = sent + 1")
                    mark.execute("COMMIT")
                client.sendmail("bench@shop.test", ["customer@customer.test"], message)
    print("%.6f" % (time.perf_counter() - start))
    if mark:
        mark.close()


if __name__ == "__main__":
    sys.exit(main())
