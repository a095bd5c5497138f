// Placeholder until scripted play lands: every script is refused.
#include "app/Script.h"

std::unique_ptr<ScriptPlayer> ScriptPlayer::Load(const std::string& path) {
    throw ScriptError(path + ": scripted play is not available in this build");
}
