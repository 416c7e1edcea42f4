"""Unsolicited lines a peer sends when the test asks: the test appends lines to a file, each
written with Python escapes ("\\r\\nRING\\r\\n"), and the peer sends every new one as it appears.
"""
import codecs
import os
import select
import time


class EventFile:
    def __init__(self, path):
        self.path = path
        self.done = 0

    def new_events(self):
        if not self.path or not os.path.exists(self.path):
            return []
        with open(self.path, "rb") as f:
            f.seek(self.done)
            data = f.read()
        end = data.rfind(b"\n")
        if end < 0:
            return []
        self.done += end + 1
        lines = data[:end].decode("utf-8").split("\n")
        return [codecs.decode(line, "unicode_escape").encode("latin-1") for line in lines if line]


def read_or_send(fd, events, tick=None):
    """Waits for the program's bytes, sending the test's events meanwhile; b"" when the line closed.
    tick, when given, is called every 50 ms or so while nothing comes."""
    while True:
        for event in events.new_events():
            os.write(fd, event)
        if tick:
            tick()
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            return os.read(fd, 256)


def wait_sending(fd, events, seconds):
    """Waits without reading the line, sending the test's events meanwhile: a phone busy with a
    message still reports a call."""
    end = time.monotonic() + seconds
    while True:
        for event in events.new_events():
            os.write(fd, event)
        left = end - time.monotonic()
        if left <= 0:
            return
        time.sleep(min(left, 0.05))
