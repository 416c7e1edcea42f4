#pragma once

// The commands whose windows are messaging's: mail accounts, the mail lists and composers, the
// SMS composers; and the composing that the customer windows and the backup ask for.
namespace MessagingCommands {
// Registers their openers with CommandOpeners, CoreOpeners and CustomerOpeners; calling it again sets them again.
void registerCommands();
}
