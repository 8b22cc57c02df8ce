#pragma once
// What a progressive JPEG's scans sent of its coefficients, and what that
// tells of an arithmetic-coded file whose last scan's data ran out early.
#include <array>
#include <span>

// One component's coefficients: for each, the lowest bit a scan sent of it
// (the Al of the last scan that coded it), -1 where no scan did.
using LVJpegCoefficientBits = std::array<signed char, 64>;

// Every coefficient (0 to 63) of every component sent down to its bit 0, as
// the scripts of every encoder send them.
bool LVJpegEveryBitSent(std::span<const LVJpegCoefficientBits> components);

// An arithmetic-coded progressive file ending at its end marker, whose last
// scan's decoder reached that marker rows before the scan's last row of
// blocks (lastScanRanOut): cut inside that scan, its later scans lost, when
// the scans leave some coefficient's bits unsent. A script may legally stop
// early, and a sound scan's data may end early too (its encoder leaves out
// the zeros it would end with): only both at once tell a cut.
bool LVArithmeticScansCut(std::span<const LVJpegCoefficientBits> components, bool lastScanRanOut);
