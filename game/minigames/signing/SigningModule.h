// The signing-papers level's module: registers its component type with the content loader.
#pragma once

// Safe to call more than once.
void RegisterSigningModule();
