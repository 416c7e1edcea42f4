#pragma once

// The commands whose windows are core's own: users, rights, the company, about, statistics.
namespace CoreCommands {
// Registers their openers with CommandOpeners; later calls do nothing.
void registerCommands();
}
