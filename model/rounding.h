// Rounding to whole numbers with the inlined floor and trunc, so that the
// program needs no call into the maths library (which costs 300 KB of
// memory at start-up when it is linked).
#pragma once

#include <cmath>

// The whole number nearest `x`, a half going to the even neighbour (as
// std::nearbyint rounds by default); for |x| below 2^52.
inline long NearestWholeHalfEven(double x) {
  const double below = std::floor(x);
  const double rest = x - below;
  const long n = static_cast<long>(below);
  return rest > 0.5 || (rest == 0.5 && n % 2 != 0) ? n + 1 : n;
}

// The whole number nearest `x`, a half going away from zero (as
// std::lround); for |x| below 2^52.
inline long NearestWholeHalfAway(double x) {
  const double toward = std::trunc(x);
  const long n = static_cast<long>(toward);
  if (x - toward >= 0.5) return n + 1;
  if (toward - x >= 0.5) return n - 1;
  return n;
}
