#pragma once
// Plain geometry records. Coordinates follow the old convention: origin at
// the lower left, y growing upwards, unless a header says otherwise.
#include <cmath>

struct COVSizeEx {
    double w = 0.0, h = 0.0;
    COVSizeEx() = default;
    COVSizeEx(double w_, double h_) : w(w_), h(h_) {}
    bool operator==(const COVSizeEx&) const = default;
};

struct COVPointEx {
    double x = 0.0, y = 0.0;
    COVPointEx() = default;
    COVPointEx(double x_, double y_) : x(x_), y(y_) {}
    bool operator==(const COVPointEx&) const = default;
};

// == is exact; OVRectNearlyEqual is the comparison for computed rectangles.
struct COVRectEx {
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
    COVRectEx() = default;
    COVRectEx(double x_, double y_, double w_, double h_) : x(x_), y(y_), w(w_), h(h_) {}
    COVRectEx(const COVPointEx& origin, const COVSizeEx& size) : x(origin.x), y(origin.y), w(size.w), h(size.h) {}
    bool operator==(const COVRectEx&) const = default;
};

struct COVRect {
    int x = 0, y = 0, w = 0, h = 0;
    COVRect() = default;
    COVRect(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}
    bool operator==(const COVRect&) const = default;
};

// Equal when each of x, y, w and h differs by less than 1e-6 (a difference of
// exactly 1e-6 counts as different), so rounding in scaled or stored numbers
// does not make two rectangles differ.
inline bool OVRectNearlyEqual(const COVRectEx& a, const COVRectEx& b)
{
    constexpr double kTolerance = 1e-6;
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance
        && std::fabs(a.w - b.w) < kTolerance && std::fabs(a.h - b.h) < kTolerance;
}
