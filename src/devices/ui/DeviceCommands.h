#pragma once

// The commands whose windows are the devices': the device settings, the link test, the phone's
// book and SMS.
namespace DeviceCommands {
// Registers their openers with CommandOpeners; calling it again sets them again.
void registerCommands();
}
