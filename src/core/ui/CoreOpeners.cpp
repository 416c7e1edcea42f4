/*
 * Holds the single set of window openers, created with empty entries at the first call.
 */
#include "CoreOpeners.h"

CoreOpeners &CoreOpeners::instance()
{
    static CoreOpeners openers;
    return openers;
}
