#pragma once

// The commands whose windows are trade's: goods, sales and the sale editor; and the sales that
// the customer editor shows.
namespace TradeCommands {
// Registers their openers with CommandOpeners and CustomerOpeners; calling it again sets them again.
void registerCommands();
}
