// The modules the game is made of. RegisterGameModules registers every component and asset type
// that content may name, through each module's one registration function; the runner calls it
// before the first scene loads, and end-to-end tests call it to boot the real content.
#pragma once

void RegisterGameModules();
