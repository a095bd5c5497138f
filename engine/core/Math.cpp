/*
 * Blends and parses colours, converts between Euler angles and quaternions, and clamps values. The
 * two Euler functions must keep the same axis order to stay inverses.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <stdexcept>

namespace Engine {

Color Color::Lerp(const Color& a, const Color& b, float t) {
    // a(1-t) + bt rather than a + (b-a)t: at t = 1 this gives b exactly.
    t = Clamp01(t);
    float u = 1 - t;
    return {a.r * u + b.r * t, a.g * u + b.g * t, a.b * u + b.b * t, a.a * u + b.a * t};
}

Color Color::FromHex(const std::string& hex) {
    if ((hex.size() != 7 && hex.size() != 9) || hex[0] != '#')
        throw std::invalid_argument("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"" + hex + "\"");
    auto byte = [&](std::size_t at) {
        int v = 0;
        for (std::size_t i = at; i < at + 2; ++i) {
            char c = hex[i];
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0)
                throw std::invalid_argument("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"" + hex +
                                            "\"");
            v = v * 16 + d;
        }
        // "80" gives 8 * 16 + 0 = 128, so about 0.502.
        return v / 255.0f;
    };
    return {byte(1), byte(3), byte(5), hex.size() == 9 ? byte(7) : 1.0f};
}

Quaternion EulerDegrees(Vector3 degrees) {
    Vector3 r = glm::radians(degrees);
    Quaternion qx = glm::angleAxis(r.x, Vector3(1, 0, 0));
    Quaternion qy = glm::angleAxis(r.y, Vector3(0, 1, 0));
    Quaternion qz = glm::angleAxis(r.z, Vector3(0, 0, 1));
    return qy * qx * qz;
}

Vector3 ToEulerDegrees(Quaternion q) {
    // Inverse of EulerDegrees (Y * X * Z order).
    glm::mat3 m = glm::mat3_cast(q);
    // glm indexes by column, then row; in this order the element is minus the sine of x.
    float sx = -m[2][1];
    // Rounding can push the sine just past 1, where asin returns NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Near 90 degrees of x, y and z turn about the same axis, so z is set to 0 and y takes the
        // whole turn.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return glm::degrees(Vector3(x, y, z));
}

float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

float InverseLerp(float a, float b, float v) {
    // Equal ends would divide by zero. Reversed ends work: from 20 to 10, 15 gives -5 / -10 = 0.5.
    return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}

}  // namespace Engine
