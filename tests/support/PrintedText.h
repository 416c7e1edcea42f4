#pragma once

#include "core/ui/Prompt.h"

#include <QProcess>
#include <QString>

// What a printout written as PDF says, through pdftotext.
inline QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(30000))
        return {};
    return QString::fromUtf8(text.readAllStandardOutput());
}

inline bool printed(const QString &text, const QString &expected)
{
    return text.contains(expected);
}

// How often that message was shown.
inline int timesShown(const QString &text)
{
    int count = 0;
    for (const Prompt::Shown &shown : Prompt::history())
        count += shown.text == text ? 1 : 0;
    return count;
}
