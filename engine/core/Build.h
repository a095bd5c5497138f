// Whether this run behaves as a development build. The default comes from the build preset;
// the command line and tests may switch it.
#pragma once

namespace Engine::Build {

bool IsDevelopment();
void SetDevelopment(bool development);

}  // namespace Engine::Build
