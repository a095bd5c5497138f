// Builds without any scripted-play implementation in the tree still link: every script is refused
// (exit code 3), and the runner plays without scripts.
#include "app/Script.h"

std::unique_ptr<ScriptPlayer> ScriptPlayer::Load(const std::string& path) {
    throw ScriptError(path + ": scripted play is not available in this build");
}
