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

// Writes a workbook with tests/peers/workbooks/write_workbook.py: .xlsx through openpyxl, any
// other name as .xls through xlwt (see the script for the cell forms).
inline bool writeWorkbook(const QString &path, const QByteArray &json)
{
    QProcess python;
    python.start(systemPython(), {QStringLiteral(TAVOLI_PEERS_DIR "/workbooks/write_workbook.py"),
                                  path.endsWith(QLatin1String(".xlsx")) ? QStringLiteral("xlsx") : QStringLiteral("xls"), path,
                                  QString::fromUtf8(json)});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return false;
    }
    return true;
}
