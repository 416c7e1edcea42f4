#pragma once

#include "devices/SenderCycle.h"

#include <QByteArray>
#include <QString>

// SmsCount.xml beside the program: the outbox's batch size, pause minutes and interval.
// Declared GB2312 and written in GBK, as older installations read it.
namespace OutboxPacingFile {

QString path();
// A missing file gives 199, 51 and 5; a file whose root or first node is not as written
// gives three empty texts.
OutboxPacing load();
OutboxPacing parse(const QByteArray &bytes);
QByteArray format(const OutboxPacing &pacing);
bool save(const OutboxPacing &pacing);

} // namespace OutboxPacingFile
