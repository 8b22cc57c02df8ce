#pragma once
// Shared by the benchmarks: the figures of several rounds, told by their
// median with the smallest and the largest.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Series {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double min() const { return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end()); }
    double max() const { return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()); }
    // "12.3 (10.1 .. 15.0)", or "-" without figures.
    std::string text() const
    {
        if (values.empty())
            return "-";
        char out[64];
        std::snprintf(out, sizeof out, "%.1f (%.1f .. %.1f)", median(), min(), max());
        return out;
    }
};

} // namespace bench
