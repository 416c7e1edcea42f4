#!/usr/bin/python3
"""Print python3-lunardate's view of every solar day it covers, one line a day:

    yyyy-mm-dd lunarYear lunarMonth lunarDay isLeap solarBack

solarBack is the package's own lunar-to-solar conversion of that lunar date, so one run
gives both directions. The range is the package's: lunar 1900-01-01 to the last day of
lunar 2099 (past it, fromSolarDate wraps round to 2099 again instead of failing).
"""
import datetime
import sys

import lunardate
from lunardate import LunarDate

first = datetime.date(1900, 1, 31)
last = first + datetime.timedelta(days=sum(lunardate.yearDays) - 1)

out = []
day = first
while day <= last:
    lunar = LunarDate.fromSolarDate(day.year, day.month, day.day)
    back = lunar.toSolarDate()
    out.append("%s %d %d %d %d %s" % (day.isoformat(), lunar.year, lunar.month, lunar.day,
                                      int(lunar.isLeapMonth), back.isoformat()))
    day += datetime.timedelta(days=1)
sys.stdout.write("\n".join(out) + "\n")
