// The paper drawing surfaces' module: registers the two papers and the stroke view with the
// content loader.
#pragma once

// Safe to call more than once.
void RegisterPaperModule();
