#!/usr/bin/python3
"""Print every solar term of the years 1901 to 2099 as PyEphem (libastro) places it, one a line:

    year term yyyy-mm-ddThh:mm:ss

term 0 is 小寒 (the Sun's apparent geocentric longitude at 285°), each next term 15° further;
the instant is China Standard Time (UTC+8), to the second.
"""
import datetime
import math
import sys

import ephem

sun = ephem.Sun()
TWO_PI = 2 * math.pi


def apparent_longitude(date):
    # The apparent place on the true equator of the date, turned onto the ecliptic of the date.
    sun.compute(date)
    equatorial = ephem.Equatorial(sun.g_ra, sun.g_dec, epoch=date)
    return float(ephem.Ecliptic(equatorial, epoch=date).lon)


def reaches(longitude, date):
    for _ in range(30):
        gap = (longitude - apparent_longitude(date) + math.pi) % TWO_PI - math.pi
        step = gap / TWO_PI * 365.2422
        date = ephem.Date(date + step)
        if abs(step) < 1e-7:
            break
    return date


out = []
for year in range(1901, 2100):
    for term in range(24):
        guess = ephem.Date(datetime.datetime(year, 1, 6)) + term * 365.2422 / 24
        instant = reaches(math.radians((285 + 15 * term) % 360), guess)
        local = ephem.Date(instant + 8 * ephem.hour).datetime() + datetime.timedelta(microseconds=500000)
        out.append("%d %d %s" % (year, term, local.strftime("%Y-%m-%dT%H:%M:%S")))
sys.stdout.write("\n".join(out) + "\n")
