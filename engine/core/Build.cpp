/*
 * Keeps the development flag in one function-local static, initialised from OH_DEVELOPMENT_BUILD
 * on first use and overwritten by SetDevelopment.
 */
#include "engine/core/Build.h"

namespace Engine::Build {
namespace {
bool& Flag() {
    static bool development = OH_DEVELOPMENT_BUILD != 0;
    return development;
}
}  // namespace

bool IsDevelopment() {
    return Flag();
}
void SetDevelopment(bool development) {
    Flag() = development;
}

}  // namespace Engine::Build
