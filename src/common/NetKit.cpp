/*
 * Hands out the Kit of a module kept in one static loader.
 */
#include "common/NetKit.h"

#include "common/HelperModule.h"

namespace Net {

Kit *kit(QString *error)
{
    static HelperModule module(moduleName, factoryName, "网络");
    return static_cast<Kit *>(module.object(error));
}

} // namespace Net
