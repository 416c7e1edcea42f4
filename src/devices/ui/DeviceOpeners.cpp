/*
 * Holds the one shared DeviceOpeners, created on first use.
 */
#include "DeviceOpeners.h"

DeviceOpeners &DeviceOpeners::instance()
{
    static DeviceOpeners openers;
    return openers;
}
