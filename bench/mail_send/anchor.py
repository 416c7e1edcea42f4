#!/usr/bin/python3
"""The yardstick for bench_mail_send: Python's smtplib sends the given message files over
STARTTLS connections of PER_CONNECTION messages each (0: all over one) and prints the seconds it
took, from the first connect to the last QUIT.

  anchor.py PORT CA_FILE USER PASSWORD PER_CONNECTION FILE...
"""

import smtplib
import ssl
import sys
import time


def main():
    port, ca_file, user, password, per_connection = sys.argv[1:6]
    messages = []
    for path in sys.argv[6:]:
        with open(path, "rb") as f:
            messages.append(f.read())
    per_connection = int(per_connection) or len(messages)
    context = ssl.create_default_context(cafile=ca_file)
    start = time.perf_counter()
    for first in range(0, len(messages), per_connection):
        with smtplib.SMTP("127.0.0.1", int(port)) as client:
            client.starttls(context=context)
            client.login(user, password)
            for message in messages[first:first + per_connection]:
                client.sendmail("bench@shop.test", ["customer@customer.test"], message)
    print("%.6f" % (time.perf_counter() - start))


if __name__ == "__main__":
    sys.exit(main())
