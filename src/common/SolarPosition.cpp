#include "SolarPosition.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <iterator>

namespace {

constexpr double RadiansPerDegree = 3.14159265358979323846 / 180.0;

// a·cos(b + c·τ): a in 1e-8 radian, τ in Julian millennia of TT from J2000.
struct PeriodicTerm {
    double a;
    double b;
    double c;
};

// The Earth's heliocentric longitude on the mean ecliptic and equinox of the date: the VSOP87
// theory as truncated in Meeus, Astronomical Algorithms, appendix III. Series n is multiplied
// by τ^n. Good to about a second of arc over 4000 years around 2000.
constexpr PeriodicTerm L0[] = {
    {175347046, 0, 0},
    {3341656, 4.6692568, 6283.07585},
    {34894, 4.6261, 12566.1517},
    {3497, 2.7441, 5753.3849},
    {3418, 2.8289, 3.5231},
    {3136, 3.6277, 77713.7715},
    {2676, 4.4181, 7860.4194},
    {2343, 6.1352, 3930.2097},
    {1324, 0.7425, 11506.7698},
    {1273, 2.0371, 529.691},
    {1199, 1.1096, 1577.3435},
    {990, 5.233, 5884.927},
    {902, 2.045, 26.298},
    {857, 3.508, 398.149},
    {780, 1.179, 5223.694},
    {753, 2.533, 5507.553},
    {505, 4.583, 18849.228},
    {492, 4.205, 775.523},
    {357, 2.92, 0.067},
    {317, 5.849, 11790.629},
    {284, 1.899, 796.298},
    {271, 0.315, 10977.079},
    {243, 0.345, 5486.778},
    {206, 4.806, 2544.314},
    {205, 1.869, 5573.143},
    {202, 2.458, 6069.777},
    {156, 0.833, 213.299},
    {132, 3.411, 2942.463},
    {126, 1.083, 20.775},
    {115, 0.645, 0.98},
    {103, 0.636, 4694.003},
    {102, 0.976, 15720.839},
    {102, 4.267, 7.114},
    {99, 6.21, 2146.17},
    {98, 0.68, 155.42},
    {86, 5.98, 161000.69},
    {85, 1.3, 6275.96},
    {85, 3.67, 71430.7},
    {80, 1.81, 17260.15},
    {79, 3.04, 12036.46},
    {75, 1.76, 5088.63},
    {74, 3.5, 3154.69},
    {74, 4.68, 801.82},
    {70, 0.83, 9437.76},
    {62, 3.98, 8827.39},
    {61, 1.82, 7084.9},
    {57, 2.78, 6286.6},
    {56, 4.39, 14143.5},
    {56, 3.47, 6279.55},
    {52, 0.19, 12139.55},
    {52, 1.33, 1748.02},
    {51, 0.28, 5856.48},
    {49, 0.49, 1194.45},
    {41, 5.37, 8429.24},
    {41, 2.4, 19651.05},
    {39, 6.17, 10447.39},
    {37, 6.04, 10213.29},
    {37, 2.57, 1059.38},
    {36, 1.71, 2352.87},
    {36, 1.78, 6812.77},
    {33, 0.59, 17789.85},
    {30, 0.44, 83996.85},
    {30, 2.74, 1349.87},
    {25, 3.16, 4690.48},
};

constexpr PeriodicTerm L1[] = {
    {628331966747, 0, 0},
    {206059, 2.678235, 6283.07585},
    {4303, 2.6351, 12566.1517},
    {425, 1.59, 3.523},
    {119, 5.796, 26.298},
    {109, 2.966, 1577.344},
    {93, 2.59, 18849.23},
    {72, 1.14, 529.69},
    {68, 1.87, 398.15},
    {67, 4.41, 5507.55},
    {59, 2.89, 5223.69},
    {56, 2.17, 155.42},
    {45, 0.4, 796.3},
    {36, 0.47, 775.52},
    {29, 2.65, 7.11},
    {21, 5.34, 0.98},
    {19, 1.85, 5486.78},
    {19, 4.97, 213.3},
    {17, 2.99, 6275.96},
    {16, 0.03, 2544.31},
    {16, 1.43, 2146.17},
    {15, 1.21, 10977.08},
    {12, 2.83, 1748.02},
    {12, 3.26, 5088.63},
    {12, 5.27, 1194.45},
    {12, 2.08, 4694},
    {11, 0.77, 553.57},
    {10, 1.3, 6286.6},
    {10, 4.24, 1349.87},
    {9, 2.7, 242.73},
    {9, 5.64, 951.72},
    {8, 5.3, 2352.87},
    {6, 2.65, 9437.76},
    {6, 4.67, 4690.48},
};

constexpr PeriodicTerm L2[] = {
    {52919, 0, 0},
    {8720, 1.0721, 6283.0758},
    {309, 0.867, 12566.152},
    {27, 0.05, 3.52},
    {16, 5.19, 26.3},
    {16, 3.68, 155.42},
    {10, 0.76, 18849.23},
    {9, 2.06, 77713.77},
    {7, 0.83, 775.52},
    {5, 4.66, 1577.34},
    {4, 1.03, 7.11},
    {4, 3.44, 5573.14},
    {3, 5.14, 796.3},
    {3, 6.05, 5507.55},
    {3, 1.19, 242.73},
    {3, 6.12, 529.69},
    {3, 0.31, 398.15},
    {3, 2.28, 553.57},
    {2, 4.38, 5223.69},
    {2, 3.75, 0.98},
};

constexpr PeriodicTerm L3[] = {
    {289, 5.844, 6283.076},
    {35, 0, 0},
    {17, 5.49, 12566.15},
    {3, 5.2, 155.42},
    {1, 4.72, 3.52},
    {1, 5.3, 18849.23},
    {1, 5.97, 242.73},
};

constexpr PeriodicTerm L4[] = {
    {114, 3.142, 0},
    {8, 4.13, 6283.08},
    {1, 3.84, 12566.15},
};

constexpr PeriodicTerm L5[] = {
    {1, 3.14, 0},
};

static_assert(std::size(L0) == 64 && std::size(L1) == 34 && std::size(L2) == 20 && std::size(L3) == 7
              && std::size(L4) == 3 && std::size(L5) == 1);

// The Sun on its Kepler ellipse with the largest correction of nutation and aberration,
// good to 0.01° (Meeus ch. 25): apparent longitude in degrees and its speed in degrees a day.
struct EllipticSun {
    double longitude;
    double speed;
};

EllipticSun ellipticSun(double jde)
{
    const double t = (jde - SolarPosition::J2000) / 36525.0;
    const double meanLongitude = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;
    const double anomaly = (357.52911 + 35999.05029 * t - 0.0001537 * t * t) * RadiansPerDegree;
    const double node = (125.04 - 1934.136 * t) * RadiansPerDegree;
    const double center = (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(anomaly)
        + (0.019993 - 0.000101 * t) * std::sin(2 * anomaly) + 0.000289 * std::sin(3 * anomaly);
    const double centerRate = 0.98560028 * RadiansPerDegree
        * (1.914602 * std::cos(anomaly) + 0.039986 * std::cos(2 * anomaly) + 0.000867 * std::cos(3 * anomaly));
    return {meanLongitude + center - 0.00569 - 0.00478 * std::sin(node), 0.98564736 + centerRate};
}

template <std::size_t N>
double series(const PeriodicTerm (&terms)[N], double tau)
{
    double sum = 0;
    for (const PeriodicTerm &term : terms)
        sum += term.a * std::cos(term.b + term.c * tau);
    return sum;
}

// c0 + c1·x + c2·x² + ...
double polynomial(double x, std::initializer_list<double> coefficients)
{
    double sum = 0;
    for (auto c = coefficients.end(); c != coefficients.begin();)
        sum = sum * x + *--c;
    return sum;
}

} // namespace

namespace SolarPosition {

double apparentLongitude(double jde)
{
    const double tau = (jde - J2000) / 365250.0;
    const double t = tau * 10.0;   // Julian centuries
    const double earth = series(L0, tau)
        + tau * (series(L1, tau) + tau * (series(L2, tau) + tau * (series(L3, tau) + tau * (series(L4, tau) + tau * series(L5, tau)))));
    // Seen from the Earth, the Sun stands opposite.
    const double geometric = earth * 1e-8 / RadiansPerDegree + 180.0;

    // The theory's dynamical equinox lies this far from the FK5 one.
    double arcseconds = -0.09033;
    // Nutation in longitude, to half a second of arc (Meeus ch. 22).
    const double node = (125.04452 - 1934.136261 * t) * RadiansPerDegree;
    const double sunMean = (280.4665 + 36000.7698 * t) * RadiansPerDegree;
    const double moonMean = (218.3165 + 481267.8813 * t) * RadiansPerDegree;
    arcseconds += -17.20 * std::sin(node) - 1.32 * std::sin(2 * sunMean) - 0.23 * std::sin(2 * moonMean)
        + 0.21 * std::sin(2 * node);
    // Annual aberration; it shrinks with the distance to the Sun (AU).
    const double anomaly = (357.52911 + 35999.05029 * t) * RadiansPerDegree;
    const double distance = 1.00014 - 0.01671 * std::cos(anomaly) - 0.00014 * std::cos(2 * anomaly);
    arcseconds -= 20.4898 / distance;

    const double degrees = std::fmod(geometric + arcseconds / 3600.0, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

// The polynomials of Espenak and Meeus (Five Millennium Canon of Solar Eclipses), fitted to
// the observed ΔT and extrapolated beyond it.
double deltaTSeconds(double year)
{
    const double u = (year - 1820) / 100;
    if (year < -500 || year >= 2150)
        return -20 + 32 * u * u;
    if (year < 500)
        return polynomial(year / 100, {10583.6, -1014.41, 33.78311, -5.952053, -0.1798452, 0.022174192, 0.0090316521});
    if (year < 1600)
        return polynomial((year - 1000) / 100, {1574.2, -556.01, 71.23472, 0.319781, -0.8503463, -0.005050998, 0.0083572073});
    if (year < 1700)
        return polynomial(year - 1600, {120, -0.9808, -0.01532, 1.0 / 7129});
    if (year < 1800)
        return polynomial(year - 1700, {8.83, 0.1603, -0.0059285, 0.00013336, -1.0 / 1174000});
    if (year < 1860)
        return polynomial(year - 1800, {13.72, -0.332447, 0.0068612, 0.0041116, -0.00037436, 0.0000121272, -0.0000001699, 0.000000000875});
    if (year < 1900)
        return polynomial(year - 1860, {7.62, 0.5737, -0.251754, 0.01680668, -0.0004473624, 1.0 / 233174});
    if (year < 1920)
        return polynomial(year - 1900, {-2.79, 1.494119, -0.0598939, 0.0061966, -0.000197});
    if (year < 1941)
        return polynomial(year - 1920, {21.20, 0.84493, -0.076100, 0.0020936});
    if (year < 1961)
        return polynomial(year - 1950, {29.07, 0.407, -1.0 / 233, 1.0 / 2547});
    if (year < 1986)
        return polynomial(year - 1975, {45.45, 1.067, -1.0 / 260, -1.0 / 718});
    if (year < 2005)
        return polynomial(year - 2000, {63.86, 0.3345, -0.060374, 0.0017275, 0.000651814, 0.00002373599});
    if (year < 2050)
        return polynomial(year - 2000, {62.92, 0.32217, 0.005589});
    return -20 + 32 * u * u - 0.5628 * (2150 - year);
}

double jdeOfLongitude(double longitude, double estimateJde)
{
    // Newton's method, first on the Sun's elliptic motion alone, then on the full theory. The
    // elliptic speed is within 0.05% of the true one, so a full step of under half an hour
    // leaves under a second: usually one full step follows the elliptic ones.
    double jde = estimateJde;
    for (int i = 0; i < 10; ++i) {
        const EllipticSun sun = ellipticSun(jde);
        const double step = std::remainder(longitude - sun.longitude, 360.0) / sun.speed;
        jde += step;
        if (std::abs(step) < 1e-5)
            break;
    }
    for (int i = 0; i < 10; ++i) {
        const double step = std::remainder(longitude - apparentLongitude(jde), 360.0) / ellipticSun(jde).speed;
        jde += step;
        if (std::abs(step) < 0.02)
            break;
    }
    return jde;
}

} // namespace SolarPosition
