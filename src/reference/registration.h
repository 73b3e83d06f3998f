#pragma once

namespace brasalis::reference {

// Puts the reference windows behind their menu entries.
void registerWindows();

// Each group of windows registers its own.
void registerSimpleWindows(); // classes, deposits, natures, products, states, natures search
void registerPriceWindows();  // price table, income-tax table, company parameters
void registerPartyWindows();  // quota holders, contractors and kilns

} // namespace brasalis::reference
