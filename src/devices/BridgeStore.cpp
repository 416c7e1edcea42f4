/*
 * Copies the items of one phone store into an XML exchange file through the suite bridge, one call
 * after another, and turns failed calls into texts for the user. readConnected opens the
 * connection, runs the read function it is given, a job readStore can do, and then closes both the
 * store and the connection. Code and status travel together in a Read, and readConnected takes a
 * read as good only when both are 0.
 */
#include "devices/BridgeStore.h"

#include "common/Gbk.h"

#include <QFile>

namespace BridgeStore {

QString codeText(int status, int code)
{
    return QStringLiteral("ErrorCode:") + QString::number(status) + QLatin1Char('_') + QString::number(code + 888);
}

bool saveLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += Gbk::encode(line) + "\r\n";
    return file.write(bytes) == bytes.size();
}

Read readStore(PhoneSuiteBridge &bridge, const Reading &reading, const QString &path, ProgressSink *progress)
{
    Read read;
    // A failed code asks the user to check the suite's installation; a nonzero status after a good
    // code asks for a check of the phone's connection.
    read.code = bridge.beforeGetId(read.status, reading.kind);
    if (read.code != 0) {
        read.error = QStringLiteral("请确认是否正确安装了PC套件？") + reading.readyBreak + codeText(read.status, read.code);
        return read;
    }
    if (read.status != 0) {
        read.error = QStringLiteral("请确认手机已通过数据线或者蓝牙正常连接了电脑。") + reading.readyBreak
            + codeText(read.status, read.code);
        return read;
    }
    QList<QByteArray> ids;
    read.code = bridge.getIdList(ids, reading.kind);
    if (read.code != 0) {
        read.status = 801;
        read.error = codeText(read.status, read.code);
        return read;
    }
    PhoneSuiteBridge::Handle handle = 0;
    // Up to here a failure can simply return. Once this call has succeeded, the way out has to
    // pass endDoPb below, so the loop breaks instead of returning.
    read.code = bridge.beginDoPb(handle, reading.kind);
    if (read.code != 0) {
        read.status = 802;
        read.error = codeText(read.status, read.code);
        return read;
    }
    QStringList lines{QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>"), QLatin1Char('<') + reading.root + QLatin1Char('>')};
    if (progress) {
        progress->setPrompt(reading.prompt);
        progress->start(int(ids.size()));
    }
    int done = 0;
    for (const QByteArray &id : std::as_const(ids)) {
        read.code = reading.readItem(handle, id, lines);
        if (read.code != 0) {
            read.status = 804;
            read.error = codeText(read.status, read.code);
            break;
        }
        // A failed free does not stop the loop. The next readItem overwrites code, but status
        // stays 803, so readConnected still reports the read as failed.
        read.code = reading.freeItem();
        if (read.code != 0) {
            read.status = 803;
            read.error = codeText(read.status, read.code);
        }
        if (progress)
            progress->stepTo(++done);
        if (reading.cancellable && progress && progress->isCanceled())
            break;
    }
    lines << QStringLiteral("</") + reading.root + QLatin1Char('>');
    saveLines(path, lines);
    // This overwrites the code of a failed item: after an 804 and a good end, code is 0 and only
    // status and error still tell of the failure.
    read.code = bridge.endDoPb(handle);
    if (read.code != 0) {
        read.status = 805;
        read.error += QStringLiteral("\r\n") + codeText(read.status, read.code);
    }
    return read;
}

QString connectFailedText(int status, int code)
{
    return QStringLiteral("初始化错误，请确认该电脑已经安装了pc套件并可与nokia正常通讯。\r\n\r\n") + codeText(status, code);
}

void closeAndDisconnect(PhoneSuiteBridge &bridge, int kind, QStringList &notices)
{
    if (const int closed = bridge.closeStore(kind); closed != 0)
        notices << QStringLiteral("Close Error:") + QString::number(closed + 888);
    // Tried even when closing the store failed, so both texts can appear.
    if (const int gone = bridge.disconnect(); gone != 0)
        notices << QStringLiteral("DisConnect Error:") + QString::number(gone + 888);
}

bool readConnected(PhoneSuiteBridge &bridge, int kind, const std::function<Read()> &read, QStringList &notices)
{
    int status = 0;
    const int connected = bridge.connect(status);
    if (connected != 0) {
        if (!bridge.unreachableLine().isEmpty())
            notices << bridge.unreachableLine();
        notices << connectFailedText(status, connected);
        return false;
    }
    const Read result = read();
    const bool ok = result.code == 0 && result.status == 0;
    if (!ok)
        notices << result.error;
    // Once connected, the bridge is closed and disconnected whatever happened.
    closeAndDisconnect(bridge, kind, notices);
    return ok;
}

} // namespace BridgeStore
