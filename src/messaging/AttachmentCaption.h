#pragma once

#include <QString>

// How the composers list an attachment: the file name, two blanks and the size in brackets,
// "a.zip  (1.5 MB)". The number is written as "#.##" would: no zeros of its own, so a 0-byte
// file reads "a.txt  ( 字节)".
QString attachmentCaption(const QString &fileName, qint64 size);
QString attachmentSizeText(qint64 size);
