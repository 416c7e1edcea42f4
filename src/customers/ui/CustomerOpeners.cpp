/*
 * Holds the process-wide table of window openers, built on first use.
 */
#include "CustomerOpeners.h"

CustomerOpeners &CustomerOpeners::instance()
{
    static CustomerOpeners openers;
    return openers;
}
