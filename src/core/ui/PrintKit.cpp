#include "PrintKit.h"

#include "common/HelperModule.h"

namespace Print {

Kit *kit(QString *error)
{
    static HelperModule module(moduleName, factoryName, "打印");
    return static_cast<Kit *>(module.object(error));
}

} // namespace Print
