#pragma once

// The commands whose windows are the customers': the customer list and search, contact records,
// types, imports, the calendar, envelopes and the notebook.
namespace CustomerCommands {
// Registers their openers with CommandOpeners and CoreOpeners; calling it again sets them again.
void registerCommands();
}
