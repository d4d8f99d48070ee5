#pragma once
// Measuring the figure: where a line of attack meets a body part. Shared by the figure
// viewer and the figure's tests.

#include <algorithm>

#include "geometry/transform.h"

// Where the line through (y, z) along x first enters the part (the parallelepiped spanned
// from corner 2 by corners 3, 6 and 1), or false when it misses.
inline bool entryAlongX(const BodyPart& part, double y, double z, double& entryX)
{
    const Point3 o = part.corners[2];
    const Point3 e[3] = {{part.corners[3].x - o.x, part.corners[3].y - o.y, part.corners[3].z - o.z},
                         {part.corners[6].x - o.x, part.corners[6].y - o.y, part.corners[6].z - o.z},
                         {part.corners[1].x - o.x, part.corners[1].y - o.y, part.corners[1].z - o.z}};
    auto cross = [](const Point3& u, const Point3& v) {
        return Point3{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    };
    auto dot = [](const Point3& u, const Point3& v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
    // Local coordinate k (0..1 inside) along the line (t, y, z) is a[k] + b[k] t.
    double lo = -1e18;
    double hi = 1e18;
    for (int k = 0; k < 3; ++k) {
        const Point3 n = cross(e[(k + 1) % 3], e[(k + 2) % 3]);
        const double scale = dot(e[k], n);
        if (scale == 0) {
            return false;
        }
        const double a = dot({-o.x, y - o.y, z - o.z}, n) / scale;
        const double b = n.x / scale;
        if (b == 0) {
            if (a < 0 || a > 1) {
                return false;
            }
            continue;
        }
        const double t0 = -a / b;
        const double t1 = (1 - a) / b;
        lo = std::max(lo, std::min(t0, t1));
        hi = std::min(hi, std::max(t0, t1));
    }
    if (lo > hi) {
        return false;
    }
    entryX = lo;
    return true;
}
