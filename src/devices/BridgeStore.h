#pragma once

#include "core/ProgressSink.h"
#include "devices/PhoneSuiteBridge.h"

#include <QString>
#include <QStringList>

#include <functional>

// Reading one store of a phone behind the suite bridge (its phone book or its messages) into an
// exchange file, and the connection around it: the calls' order, the failed steps' statuses
// (801 … 805) and texts.
namespace BridgeStore {

// "ErrorCode:" + status + "_" + (code + 888).
QString codeText(int status, int code);

struct Read
{
    int code = 0;   // the last call's
    int status = 0; // 801 … 805 for a failed step
    QString error;
};

struct Reading
{
    int kind = 0;
    QString root;        // the file's top element
    QString prompt;      // the progress title
    QString readyBreak;  // between the BeforeGetID texts and their code
    bool cancellable = false;
    // TV_GetPBItem of one id; appends the item's lines.
    std::function<int(PhoneSuiteBridge::Handle handle, const QByteArray &id, QStringList &lines)> readItem;
    // TV_FreePBData of the item just read.
    std::function<int()> freeItem;
};

// BeforeGetID, GetIdList, BeginDoPb, each item, EndDoPb; the file (GBK, CR LF) is saved also
// after a stop.
Read readStore(PhoneSuiteBridge &bridge, const Reading &reading, const QString &path, ProgressSink *progress);

// TV_Connect, then read, TV_DAClosePB and TV_DisConnect whatever read did. True when the read
// went well; the boxes for the user go to notices, in order.
bool readConnected(PhoneSuiteBridge &bridge, int kind, const std::function<Read()> &read, QStringList &notices);

// The message when TV_Connect fails.
QString connectFailedText(int status, int code);
// TV_DAClosePB and TV_DisConnect, their texts for failures appended to notices.
void closeAndDisconnect(PhoneSuiteBridge &bridge, int kind, QStringList &notices);

// Lines as the exchange files are saved: GBK, each ended by CR LF.
bool saveLines(const QString &path, const QStringList &lines);

} // namespace BridgeStore
