#include "engine/physics/TyreSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr float kHalfPi = 1.57079632679f;
constexpr float kNoVelocity = std::numeric_limits<float>::infinity();

// Slip velocity at which the slip reaches `slip` (>= 0); infinite when no velocity gets there.
float velocityOf(const SlipProblem& p, float slip) {
    if (!(slip > 0)) return 0;
    if (p.angle) return slip < kHalfPi ? p.speed * std::tan(slip) : kNoVelocity;
    return p.speed * slip;
}

}  // namespace

float SlipProblem::slipOf(float u) const { return angle ? std::atan(u / speed) : u / speed; }

float solveSlipVelocity(const SlipProblem& p) {
    if (!std::isfinite(p.freeSlip)) return 0;
    const float total = std::fabs(p.freeSlip);
    if (!(total > 0) || !(p.reach > 0) || !p.curve || !(p.speed > 0)) return p.freeSlip;
    const float sign = p.freeSlip < 0 ? -1.0f : 1.0f;
    // psi(u) = u + reach·curve(slip(u)) − total; psi(0) = −total < 0 and psi(total) >= 0.
    auto psi = [&](float u) { return u + p.reach * p.curve->evaluate(p.slipOf(u)) - total; };

    // Sample points: where the curve changes piece, and through the falling piece, the only one
    // on which psi can turn (the rise and the flat tail make it increase).
    float points[14];
    int n = 0;
    points[n++] = 0;
    points[n++] = total;
    const float ue = velocityOf(p, p.curve->extremumSlip);
    const float ua = velocityOf(p, p.curve->asymptoteSlip);
    if (ue > 0 && ue < total) points[n++] = ue;
    if (ua > ue && ua < total) points[n++] = ua;
    if (ue < total && ua > ue) {
        const float end = std::min(ua, total);
        for (int i = 1; i < 8; ++i) points[n++] = ue + (end - ue) * (static_cast<float>(i) / 8);
    }
    std::sort(points, points + n);

    // Illinois false position on a bracket with f(a) <= 0 <= f(b).
    const float tol = 1e-6f * (total + p.reach);
    auto refine = [&](float a, float fa, float b, float fb) {
        if (fa == 0) return a;
        if (fb == 0) return b;
        float m = a;
        int side = 0;
        for (int i = 0; i < 40; ++i) {
            m = (fa * b - fb * a) / (fa - fb);
            if (!(m > a && m < b)) m = 0.5f * (a + b);
            const float fm = psi(m);
            if (std::fabs(fm) <= tol || b - a <= 1e-7f * total) break;
            if (fm > 0) {
                b = m;
                fb = fm;
                if (side == -1) fa *= 0.5f;
                side = -1;
            } else {
                a = m;
                fa = fm;
                if (side == 1) fb *= 0.5f;
                side = 1;
            }
        }
        return m;
    };

    const float start = std::isfinite(p.startSlip) ? std::clamp(p.startSlip * sign, 0.0f, total) : 0.0f;
    const float fStart = psi(start);
    if (fStart == 0) return sign * start;
    if (fStart < 0) {
        // The slip grows from where it is: the first solution above.
        float a = start, fa = fStart;
        for (int i = 0; i < n; ++i) {
            if (!(points[i] > start)) continue;
            const float fb = psi(points[i]);
            if (fb >= 0) return sign * refine(a, fa, points[i], fb);
            a = points[i];
            fa = fb;
        }
        return sign * total;
    }
    // The slip shrinks from where it is: the first solution below.
    float b = start, fb = fStart;
    for (int i = n - 1; i >= 0; --i) {
        if (!(points[i] < start)) continue;
        const float fa = psi(points[i]);
        if (fa <= 0) return sign * refine(points[i], fa, b, fb);
        b = points[i];
        fb = fa;
    }
    return 0;
}

}  // namespace engine
