#pragma once
// The position prefix of a message to a navigation terminal: "GD01", then the
// latitude and the longitude, each as the four bytes of a 32-bit
// two's-complement value of degrees x 2^31 / 180 in little-endian order,
// written as hexadecimal.
//   45.9866 -> 548641508 = 20B39AE4 -> "E49AB320"
//   GdPrefix(45.9866, 14.5746) == "GD01E49AB32097395D0A"
#include <QString>

namespace flotar {

// degrees x 2^31 / 180 in extended precision, rounded to the nearest whole
// number (a half to the even one), its low 32 bits as 8 upper-case hex digits
// with the bytes reversed. Empty for a value that is not finite.
QString GdCoordinateHex(long double degrees);

// "GD01" + latitude + longitude.
QString GdPrefix(long double latitude, long double longitude);

// A coordinate typed by the user: a decimal number with "." (blanks around it
// allowed, an exponent too), read in extended precision. False for anything
// else, also for a number too large for a double ("1e999").
bool ParseCoordinate(const QString &text, long double &degrees);

} // namespace flotar
