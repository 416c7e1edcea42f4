#!/usr/bin/python3
"""Convert every day of 1901-2099 to its lunar date with python3-lunardate, RUNS times over,
and print the fastest run's seconds and a checksum of the dates:

    seconds days checksum

Only the conversions are timed, not the interpreter's start, in the CPU time of the process:
the bench measures its own side the same way.
"""
import datetime
import sys
import time

from lunardate import LunarDate

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 3
first = datetime.date(1901, 1, 1)
last = datetime.date(2099, 12, 31)
one_day = datetime.timedelta(days=1)

best = None
for _ in range(RUNS):
    checksum = 0
    days = 0
    start = time.process_time()
    day = first
    while day <= last:
        lunar = LunarDate.fromSolarDate(day.year, day.month, day.day)
        checksum += lunar.year * 10000 + lunar.month * 100 + lunar.day + int(lunar.isLeapMonth)
        days += 1
        day += one_day
    elapsed = time.process_time() - start
    best = elapsed if best is None else min(best, elapsed)
print("%.6f %d %d" % (best, days, checksum))
