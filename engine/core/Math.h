// Vector, rotation and colour types shared by every module (glm underneath).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace Engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

// Linear RGBA colour with components in [0, 1] (authored as sRGB hex, used as is).
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    static Color Lerp(const Color& a, const Color& b, float t);  // t clamped to [0, 1]
    // "#RRGGBB" or "#RRGGBBAA"; throws std::invalid_argument on anything else.
    static Color FromHex(const std::string& hex);
    Vector4 ToVector() const { return {r, g, b, a}; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    Vector2 Center() const { return {x + width / 2, y + height / 2}; }
    bool operator==(const Rect&) const = default;
};

// Rotation from Euler angles in degrees (applied Z, then X, then Y, as is usual for games).
Quaternion EulerDegrees(Vector3 degrees);
Vector3 ToEulerDegrees(Quaternion q);

float Clamp01(float v);
float InverseLerp(float a, float b, float v);  // clamped to [0, 1]

}  // namespace Engine
