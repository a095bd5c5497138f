// The slingshot level's module: registers its component types with the content loader.
#pragma once

// Safe to call more than once.
void RegisterSlingshotModule();
