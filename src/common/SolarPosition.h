#pragma once

// Where the Sun stands, seen from the Earth's centre, to about a second of arc for a few
// thousand years around 2000: enough to time a solar term to the minute.
//
// Times are Julian days. A Julian Ephemeris Day (JDE) counts Terrestrial Time, the uniform
// scale of the planetary theory; a Julian Day of Universal Time follows the Earth's rotation
// and the two drift apart by ΔT.

namespace SolarPosition {

constexpr double J2000 = 2451545.0;   // 2000-01-01 12:00 TT

// The Sun's apparent geocentric longitude in degrees, 0 <= result < 360, on the true
// ecliptic and equinox of the date: aberration and nutation included.
double apparentLongitude(double jde);

// TT − UT in seconds for a decimal year (2000.5 is mid 2000).
double deltaTSeconds(double year);

// The instant at which the apparent longitude reaches longitude (degrees), found from an
// estimate within a few days of it.
double jdeOfLongitude(double longitude, double estimateJde);

} // namespace SolarPosition
