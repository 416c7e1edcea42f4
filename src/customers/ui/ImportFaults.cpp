#include "customers/ui/ImportFaults.h"
#include "common/AppPaths.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "customers/CustomerImport.h"

#include <QDir>

namespace ImportFaults {

QString fileName()
{
    return QStringLiteral("ErrorInfo.txt");
}

void report(QWidget *owner, const QString &faults)
{
    const QString path = AppPaths::file(fileName());
    const bool written = CustomerImport::writeFaults(path, faults);
    Prompt::warn(owner, QStringLiteral("EXCEL数据有错误！请检查。"), QStringLiteral("警告"));
    // A list that could not be written (a full disk, a read-only folder) is not opened stale.
    if (written)
        ShellOpen::openOrTell(owner, path, QStringLiteral("错误信息已写入文件。"));
    else
        Prompt::error(owner, QStringLiteral("无法写入错误信息文件：") + QDir::toNativeSeparators(path));
}

} // namespace ImportFaults
