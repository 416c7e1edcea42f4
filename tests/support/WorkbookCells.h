#pragma once

#include "TestSupport.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

// A workbook as openpyxl reads it (tests/peers/xlsx_cells.py): one object per sheet with its
// name and rows, each cell [type, value]. Empty when the file cannot be read.
inline QJsonArray readWorkbook(const QString &path)
{
    QProcess python;
    python.start(systemPython(), {QStringLiteral(TAVOLI_PEERS_DIR "/xlsx_cells.py"), path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}
