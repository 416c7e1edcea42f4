/*
 * Picks the backend behind PhoneSuiteBridge: the simulated phone when a folder is set for it, else
 * one whose calls all fail with the same status. Callers get an object either way and learn that
 * no phone can be reached from the status or from unreachableLine().
 */
#include "devices/PhoneSuiteBridge.h"

#include "devices/RemoteDeviceApi.h"
#include "devices/SimulatedPhoneSuite.h"

namespace {

// There is no desktop suite for these phones on this platform.
class UnreachablePhoneSuite : public PhoneSuiteBridge
{
public:
    // Success is 0, so this nonzero status makes each call count as failed.
    static constexpr int notInstalled = -1;
    int connect(int &out) override
    {
        // out gets a defined value although the call fails.
        out = 0;
        return notInstalled;
    }
    int beforeGetId(int &out, int) override
    {
        out = 0;
        return notInstalled;
    }
    // The handle stays as the caller passed it, so check the status before using it.
    int beginDoPb(Handle &, int) override { return notInstalled; }
    int writeItem(Handle, const MessageItem &) override { return notInstalled; }
    int commit(Handle, QList<QByteArray> &) override { return notInstalled; }
    int freeItem(int, const MessageItem &) override { return notInstalled; }
    int smsIdList(QList<QByteArray> &, int) override { return notInstalled; }
    int getIdList(QList<QByteArray> &, int) override { return notInstalled; }
    int getMessage(Handle, const QByteArray &, MessageRecord &) override { return notInstalled; }
    int freeMessage(int, MessageRecord &) override { return notInstalled; }
    int getContact(Handle, const QByteArray &, ContactRecord &) override { return notInstalled; }
    int freeContact(int, ContactRecord &) override { return notInstalled; }
    int writeContact(Handle, const ContactRecord &) override { return notInstalled; }
    int endDoPb(Handle) override { return notInstalled; }
    int closeStore(int) override { return notInstalled; }
    int disconnect() override { return notInstalled; }
    QString unreachableLine() const override
    {
        return QStringLiteral("本系统在此平台上无法连接塞班手机（没有手机的PC套件），只能使用模拟手机。");
    }
};

} // namespace

// The choice is made at creation; a bridge that already exists keeps its backend.
std::unique_ptr<PhoneSuiteBridge> PhoneSuiteBridge::create()
{
    const QString folder = simulatedPhoneFolder();
    if (!folder.isEmpty())
        return std::make_unique<SimulatedPhoneSuite>(folder);
    return std::make_unique<UnreachablePhoneSuite>();
}
