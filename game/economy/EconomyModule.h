// The one registration function of the economy: currencies and wallets, level rewards, the cosmetics
// catalogue and its views. It registers the module's component and asset types and those of the
// modules it builds on. Safe to call more than once. The app calls it from its module list
// (app/Modules.cpp); tests call it for the modules they use.
#pragma once

void RegisterEconomyModule();
