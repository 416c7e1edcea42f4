#!/usr/bin/python3
"""The yardstick for bench_mail_send: Python's smtplib sends the given message files over one
STARTTLS connection and prints the seconds it took, from connecting to QUIT.

  anchor.py PORT CA_FILE USER PASSWORD FILE...
"""

import smtplib
import ssl
import sys
import time


def main():
    port, ca_file, user, password = sys.argv[1:5]
    messages = []
    for path in sys.argv[5:]:
        with open(path, "rb") as f:
            messages.append(f.read())
    context = ssl.create_default_context(cafile=ca_file)
    start = time.perf_counter()
    with smtplib.SMTP("127.0.0.1", int(port)) as client:
        client.starttls(context=context)
        client.login(user, password)
        for message in messages:
            client.sendmail("bench@shop.test", ["customer@customer.test"], message)
    print("%.6f" % (time.perf_counter() - start))


if __name__ == "__main__":
    sys.exit(main())
