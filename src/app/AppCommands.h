#pragma once

// Every window library's commands and openers, in the subsystems' order.
namespace AppCommands {
void registerAll();
}
