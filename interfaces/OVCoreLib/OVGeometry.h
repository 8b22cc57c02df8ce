#pragma once
// Plain geometry records. Coordinates follow the old convention: origin at
// the lower left, y growing upwards, unless a header says otherwise.

struct COVRectEx {
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
    COVRectEx() = default;
    COVRectEx(double x_, double y_, double w_, double h_) : x(x_), y(y_), w(w_), h(h_) {}
    bool operator==(const COVRectEx&) const = default;
};

struct COVRect {
    int x = 0, y = 0, w = 0, h = 0;
    COVRect() = default;
    COVRect(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}
    bool operator==(const COVRect&) const = default;
};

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
