/*
 * Sends outbox messages one at a time over a single connection to an app on the phone. prepare()
 * installs and starts the app and opens m_stream, submit() uses that stream for each row, and
 * finish() says goodbye, closes it and removes the app. A null m_stream means there is no
 * connection, which both the sending and the quitting test first.
 */
#include "devices/AndroidUsbTransport.h"

#include "common/NetKit.h"
#include "common/PhoneLink.h"
#include "devices/AtSession.h"
#include "devices/OutboxRepository.h"
#include "devices/PhoneLinkStream.h"
#include "devices/TimingProfile.h"

AndroidUsbTransport::AndroidUsbTransport(AdbBridge adb)
    : m_adb(std::move(adb))
{
    // Aborting leaves m_stream set but unconnected until connectUsbPort replaces it. The hook
    // captures this, which is sound because the bridge holding it is a member of the same object.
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
    // The app has only just been started, so the connection is not tried at once.
    AtSession::pause(TimingProfile::usbSettle);
    m_stream = PhoneLinkStream::open(QStringLiteral("127.0.0.1"), quint16(port), TimingProfile::scaledLimit(TimingProfile::usbConnect),
                                     {}, errorCode, message);
    if (!m_stream)
        return false;
    AtSession::pause(TimingProfile::usbConnected);
    return true;
}

bool AndroidUsbTransport::prepare(const std::function<void(const QString &)> &)
{
    QString code, message;
    // Without the app's file nothing was put on the phone: adb is not asked even to remove it.
    if (!AdbBridge::appPresent(AdbBridge::smsSending(), code)) {
        m_startFailure = QStringLiteral("初始化出错:") + code;
        return false;
    }
    if (prepareAndroidUsb(code, message))
        return true;
    // The connection goes before the app does. The removal's own error lands in ignored, so
    // m_startFailure names the step that really failed.
    m_stream.reset();
    QString ignored;
    m_adb.adbUninstall(AdbBridge::smsSending().package, ignored);
    m_startFailure = message + QStringLiteral(":") + code;
    return false;
}

PartFate AndroidUsbTransport::sendSmsOverUsb(const QString &text, const QString &number, QString &reason, QString &code)
{
    // Without a connection nothing has left the PC, hence LostUnsent rather than an unknown fate.
    if (!m_stream) {
        code = QStringLiteral("传输失败:");
        return PartFate::LostUnsent;
    }
    const PartFate fate = PhoneLinkStream::sendSms(*m_stream, number, text, TimingProfile::usbAfterWrite, reason);
    code = fate == PartFate::Refused ? QStringLiteral("000，请检查电脑和手机的防火墙是否屏蔽了通讯。") : QStringLiteral("传输失败:");
    return fate;
}

SmsTransport::Result AndroidUsbTransport::submit(const QString &number, const QString &text, const SubmitJournal &journal,
                                                 const std::function<void(const QString &)> &log)
{
    // Both journal steps must succeed before a byte is sent, and submitted() is not asked when
    // claim() fails. Either failure leaves the message unsent.
    if (!journal.claim() || !journal.submitted())
        return Result::NotSent;
    // The whole message counts as one part, and parts are numbered from 1, as in record(1, fate)
    // below.
    SubmitParts row(1, journal);
    QString reason, code;
    PartFate fate = sendSmsOverUsb(text, number, reason, code);
    switch (fate) {
    case PartFate::Sent:
        log(QStringLiteral("完成."));
        break;
    case PartFate::Unknown:
        log(OutboxRepository::unknownResultText() + QLatin1Char('.') + code + reason);
        // The one connection is gone with the answer: the run ends before the next row.
        fate = PartFate::Lost;
        break;
    default:
        log(QStringLiteral("错误.") + code + QStringLiteral(":") + reason);
        break;
    }
    row.record(1, fate);
    return row.result();
}

void AndroidUsbTransport::quitUsbSession()
{
    if (!m_stream || !m_stream->isConnected())
        return;
    QString error;
    // The answer is read only to give the app time to react; neither its text nor a read error
    // changes anything, and the connection is aborted in both cases.
    if (PhoneLinkStream::writeLine(*m_stream, PhoneLink::quitLine(false), error)) {
        AtSession::pause(10);
        PhoneLinkStream::readLine(*m_stream, TimingProfile::scaledLimit(TimingProfile::usbQuitReply), error);
    }
    m_stream->abort();
}

void AndroidUsbTransport::finish(const std::function<void(const QString &)> &)
{
    // The order matters: the goodbye needs the open stream and a running app, so the removal comes
    // last.
    quitUsbSession();
    m_stream.reset();
    QString ignored;
    m_adb.adbUninstall(AdbBridge::smsSending().package, ignored);
}
