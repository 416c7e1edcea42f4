#pragma once

#include "core/ui/Prompt.h"

#include <QProcess>
#include <QString>

// What a printout written as PDF says, through pdftotext.
// The CJK font's glyphs read back as radicals ("⾏", "⻓"): NFKC folds the Kangxi ones, the
// few supplement radicals met here are folded by hand. Both sides go through it.
inline QString folded(const QString &text)
{
    QString out = text.normalized(QString::NormalizationForm_KC);
    out.replace(QChar(0x2ED3), QChar(0x957F)); // 长
    out.replace(QChar(0x2EA0), QChar(0x6C11)); // 民
    out.replace(QChar(0x2EC6), QChar(0x89D2)); // 角
    return out;
}

inline QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(30000))
        return {};
    return folded(QString::fromUtf8(text.readAllStandardOutput()));
}

inline bool printed(const QString &text, const QString &expected)
{
    return text.contains(folded(expected));
}

// How often that message was shown.
inline int timesShown(const QString &text)
{
    int count = 0;
    for (const Prompt::Shown &shown : Prompt::history())
        count += shown.text == text ? 1 : 0;
    return count;
}

