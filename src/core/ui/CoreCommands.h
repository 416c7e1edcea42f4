#pragma once

// The commands whose windows are core's own: users, rights, the company, about, statistics.
namespace CoreCommands {
// Registers their openers with CommandOpeners; calling it again sets them again.
void registerCommands();
}
