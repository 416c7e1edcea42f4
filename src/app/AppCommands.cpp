/*
 * Runs the registerCommands() of the five window libraries in turn, core first;
 * MainBlock::buildMainWindow() calls it just before creating the main window.
 */
#include "AppCommands.h"

#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "trade/ui/TradeCommands.h"

namespace AppCommands {

void registerAll()
{
    CoreCommands::registerCommands();
    CustomerCommands::registerCommands();
    DeviceCommands::registerCommands();
    MessagingCommands::registerCommands();
    TradeCommands::registerCommands();
}

} // namespace AppCommands
