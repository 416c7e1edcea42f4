/*
 * Chooses the phone backend from the settings and builds whole-file copies in both directions out
 * of the virtual block operations. The copy loops belong to the base class, so a backend supplies
 * just the primitives. They tell a finished copy from a broken one by the result of each block,
 * not by comparing sizes.
 */
#include "devices/RemoteDeviceApi.h"

#include "core/AppIdentity.h"
#include "devices/SimulatedRemoteDevice.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

// There is no desktop suite for these phones on this platform.
class UnreachableRemoteDevice : public RemoteDeviceApi
{
public:
    bool initEx(int) override { return false; }
    bool init() override { return false; }
    void uninit() override {}
    // Answering noFile makes fileExists() false for every path.
    quint32 fileAttributes(const QString &) override { return noFile; }
    // An invalid handle ends both copy functions before they touch a file on the PC.
    Handle createFile(const QString &, Access, Creation) override { return invalidHandle; }
    bool readFile(Handle, int, QByteArray &) override { return false; }
    bool writeFile(Handle, const QByteArray &) override { return false; }
    bool closeHandle(Handle) override { return false; }
    bool createProcess(const QString &, const QString &) override { return false; }
    bool deleteFile(const QString &) override { return false; }
    QString unreachableLine() const override
    {
        return QStringLiteral("本系统在此平台上无法连接Windows Mobile手机（没有ActiveSync），只能使用模拟手机。");
    }
};

} // namespace

QString simulatedPhoneFolder()
{
    return openRegistry()->value(QStringLiteral("simulatedPhoneFolder")).toString().trimmed();
}

std::unique_ptr<RemoteDeviceApi> RemoteDeviceApi::create()
{
    const QString folder = simulatedPhoneFolder();
    // A value of blanks alone was trimmed to empty and counts as unset.
    if (!folder.isEmpty())
        return std::make_unique<SimulatedRemoteDevice>(folder);
    return std::make_unique<UnreachableRemoteDevice>();
}

bool RemoteDeviceApi::copyFileToDevice(const QString &pcPath, const QString &phonePath, bool overwrite,
                                       const std::function<void(const QString &)> &tell)
{
    init();
    const Handle handle = createFile(phonePath, Access::Write, overwrite ? Creation::CreateAlways : Creation::CreateNew);
    if (handle == invalidHandle) {
        tell(QStringLiteral("创建文件失败！"));
        uninit();
        return false;
    }
    QFile source(pcPath);
    bool whole = source.open(QIODevice::ReadOnly);
    while (whole && !source.atEnd()) {
        const QByteArray block = source.read(blockSize);
        // An empty block before the end of the source is a read error; without this test the loop
        // could spin on it. A 10000-byte file goes as 4097, 4097 and 1806 bytes when the reads
        // fill their blocks.
        if (block.isEmpty() && !source.atEnd())
            whole = false;
        else if (!writeFile(handle, block))
            whole = false;
    }
    closeHandle(handle);
    return whole;
}

bool RemoteDeviceApi::copyFileFromDevice(const QString &pcPath, const QString &phonePath,
                                         const std::function<void(const QString &)> &tell)
{
    init();
    const Handle handle = createFile(phonePath, Access::Read, Creation::OpenExisting);
    if (handle == invalidHandle) {
        tell(QStringLiteral("在设备上创建文件失败! "));
        uninit();
        return false;
    }
    // Removed only once the phone file is open, so a missing phone file leaves the earlier PC copy
    // alone.
    QFile::remove(pcPath);
    QFile target(pcPath);
    bool ok = target.open(QIODevice::WriteOnly);
    while (ok) {
        QByteArray block;
        // A successful read with no data is the normal end and keeps ok true; a failed read or a
        // short write on the PC makes the result false.
        if (!readFile(handle, blockSize, block))
            ok = false;
        else if (block.isEmpty())
            break;
        else
            ok = target.write(block) == block.size();
    }
    closeHandle(handle);
    return ok;
}
