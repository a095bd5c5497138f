/*
 * Keeps one screen state for the whole process, which the setters overwrite and the getters read
 * back without locking.
 */
#include "engine/core/Screen.h"

namespace Engine::Screen {
namespace {
struct State {
    int width = 720, height = 1280;
    float dpi = 96;
    Rect safe{};
};
State& S() {
    static State s;
    return s;
}
}  // namespace

int width() {
    return S().width;
}
int height() {
    return S().height;
}
float dpi() {
    return S().dpi;
}
Rect safeArea() {
    Rect r = S().safe;
    // An area never set or left empty gives the full size, read at each call, so it follows later
    // resizes.
    if (r.width <= 0 || r.height <= 0) return {0, 0, float(S().width), float(S().height)};
    return r;
}
void Set(int w, int h, float d) {
    S().width = w > 0 ? w : 1;
    S().height = h > 0 ? h : 1;
    S().dpi = d > 0 ? d : 96;
}
void SetSafeArea(Rect area) {
    S().safe = area;
}

}  // namespace Engine::Screen
