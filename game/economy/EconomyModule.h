// The economy module: currencies and wallets, level rewards, the cosmetics catalogue and its views.
// RegisterEconomyModule makes its component and data-asset types known to the content loader by
// name; calling it again does nothing.
#pragma once

void RegisterEconomyModule();
