#pragma once

#include "Patience.h"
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
    if (!python.waitForFinished(Patience::ms(30000)) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Runs one of the scripts in tests/peers/workbooks that write a workbook at path: .xlsx for
// that name, .xls for any other.
inline bool runWorkbookWriter(const char *script, const QString &path, const QStringList &arguments)
{
    QProcess python;
    python.start(systemPython(), QStringList{QStringLiteral(TAVOLI_PEERS_DIR "/workbooks/") + QLatin1String(script),
                                             path.endsWith(QLatin1String(".xlsx")) ? QStringLiteral("xlsx")
                                                                                    : QStringLiteral("xls"),
                                             path}
                                     + arguments);
    if (!python.waitForFinished(Patience::ms(120000)) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return false;
    }
    return true;
}

// Writes a workbook with write_workbook.py: .xlsx through openpyxl, .xls through xlwt (see the
// script for the cell forms and flags).
inline bool writeWorkbook(const QString &path, const QByteArray &json, const QStringList &flags = {})
{
    return runWorkbookWriter("write_workbook.py", path, QStringList{QString::fromUtf8(json)} + flags);
}

// Writes a sheet "长文字" of rows x columns cells all showing one text of length characters with
// long_texts.py (see the script for the flags).
inline bool writeLongTexts(const QString &path, int rows, int columns, int length, const QStringList &flags = {})
{
    return runWorkbookWriter("long_texts.py", path,
                             QStringList{QString::number(rows), QString::number(columns), QString::number(length)} + flags);
}
