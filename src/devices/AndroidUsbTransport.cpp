#include "devices/AndroidUsbTransport.h"

#include "common/NetKit.h"
#include "common/PhoneLink.h"
#include "devices/AtSession.h"
#include "devices/PhoneLinkStream.h"
#include "devices/TimingProfile.h"

AndroidUsbTransport::AndroidUsbTransport(AdbBridge adb)
    : m_adb(std::move(adb))
{
    m_adb.setBeforeStart([this] {
        if (m_stream)
            m_stream->abort();
    });
}

AndroidUsbTransport::~AndroidUsbTransport() = default;

bool AndroidUsbTransport::prepareAndroidUsb(QString &errorCode, QString &message)
{
    if (!m_adb.adbStartApp(AdbBridge::smsSending(), errorCode)) {
        message = QStringLiteral("初始化出错");
        return false;
    }
    return connectUsbPort(AdbBridge::localPort, errorCode, message);
}

bool AndroidUsbTransport::connectUsbPort(int port, QString &errorCode, QString &message)
{
    AtSession::pause(TimingProfile::usbSettle);
    m_stream = PhoneLinkStream::open(QStringLiteral("127.0.0.1"), quint16(port), TimingProfile::scaled(TimingProfile::usbConnect),
                                     {}, errorCode, message);
    if (!m_stream)
        return false;
    AtSession::pause(TimingProfile::usbConnected);
    return true;
}

bool AndroidUsbTransport::prepare(const std::function<void(const QString &)> &)
{
    QString code, message;
    if (prepareAndroidUsb(code, message))
        return true;
    m_stream.reset();
    QString ignored;
    m_adb.adbUninstall(AdbBridge::smsSending().package, ignored);
    m_startFailure = message + QStringLiteral(":") + code;
    return false;
}

bool AndroidUsbTransport::sendSmsOverUsb(const QString &text, const QString &number, QString &reason, QString &code)
{
    QString error;
    std::optional<QByteArray> reply;
    if (m_stream && m_stream->isConnected() && PhoneLinkStream::writeLine(*m_stream, PhoneLink::smsLine(number, text), error)) {
        AtSession::pause(TimingProfile::usbAfterWrite);
        reply = PhoneLinkStream::readLine(*m_stream, TimingProfile::scaled(TimingProfile::phoneReply), error);
    } else if (error.isEmpty()) {
        error = m_stream ? m_stream->errorString() : QString();
    }
    if (!reply) {
        // A late answer would be read as the next message's: this connection is done.
        if (m_stream)
            m_stream->abort();
        code = QStringLiteral("传输失败:");
        reason = error;
        return false;
    }
    const QString answer = QString::fromUtf8(*reply);
    if (answer == QLatin1String("OK"))
        return true;
    code = QStringLiteral("000，请检查电脑和手机的防火墙是否屏蔽了通讯。");
    reason = answer;
    return false;
}

SmsTransport::Result AndroidUsbTransport::submit(const QString &number, const QString &text, const SubmitJournal &journal,
                                                 const std::function<void(const QString &)> &log)
{
    if (!journal.claim() || !journal.submitted())
        return Result::NotSent;
    QString reason, code;
    if (sendSmsOverUsb(text, number, reason, code)) {
        log(QStringLiteral("完成."));
        return Result::Sent;
    }
    log(QStringLiteral("错误.") + code + QStringLiteral(":") + reason);
    return Result::Failed;
}

void AndroidUsbTransport::quitUsbSession()
{
    if (!m_stream || !m_stream->isConnected())
        return;
    QString error;
    if (PhoneLinkStream::writeLine(*m_stream, PhoneLink::quitLine(false), error)) {
        AtSession::pause(10);
        PhoneLinkStream::readLine(*m_stream, TimingProfile::scaled(TimingProfile::usbQuitReply), error);
    }
    m_stream->abort();
}

void AndroidUsbTransport::finish(const std::function<void(const QString &)> &)
{
    quitUsbSession();
    m_stream.reset();
    QString ignored;
    m_adb.adbUninstall(AdbBridge::smsSending().package, ignored);
}
