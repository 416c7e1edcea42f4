#pragma once

#include "core/ui/Prompt.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QtTest>

#include <functional>

// Answers the print dialog: into the PDF file, the last entry after any printer the system has.
// False when the dialog has no file name field.
inline bool printToFile(QDialog *printDialog, const QString &pdf)
{
    if (auto *printers = printDialog->findChild<QComboBox *>(QStringLiteral("printers")))
        printers->setCurrentIndex(printers->count() - 1);
    auto *file = printDialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    if (!file)
        return false;
    file->setText(pdf);
    printDialog->accept();
    return true;
}

// The print preview's print button, found by its (translated) text.
inline QAction *previewPrintAction(QDialog *preview)
{
    for (QAction *action : preview->findChildren<QAction *>()) {
        if (action->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print"))
            return action;
    }
    return nullptr;
}

// An answer for WindowDriver<QDialog>: the preview's print button, then the print dialog into
// the PDF file.
inline std::function<void(QDialog *)> printingFromThePreview(const QString &pdf)
{
    return [pdf](QDialog *window) {
        if (window->inherits("QPrintPreviewDialog")) {
            // Queued: the print dialog it opens is answered by the same driver.
            if (QAction *print = previewPrintAction(window))
                QMetaObject::invokeMethod(print, &QAction::trigger, Qt::QueuedConnection);
        } else if (window->inherits("QPrintDialog")) {
            QVERIFY(printToFile(window, pdf));
        }
    };
}

// What a printout written as PDF says, through pdftotext.
inline QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(Patience::ms(30000)))
        return {};
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The fonts a PDF embeds, as pdffonts lists them.
inline QString pdfFonts(const QString &pdf)
{
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    if (!fonts.waitForFinished(Patience::ms(30000)))
        return {};
    return QString::fromUtf8(fonts.readAllStandardOutput());
}

// Empty when the PDF's Chinese text is in the simplified Chinese face alone, else the fonts.
inline QString chineseFaceDifference(const QString &pdf)
{
    const QString fonts = pdfFonts(pdf);
    if (fonts.contains(QLatin1String("CJKsc")) && !fonts.contains(QLatin1String("CJKjp"))
        && !fonts.contains(QLatin1String("CJKtc")) && !fonts.contains(QLatin1String("CJKkr"))
        && !fonts.contains(QLatin1String("CJKhk")))
        return {};
    return QStringLiteral("not in Noto Sans CJK SC alone:\n") + fonts;
}

// The first page's size in millimetres, as pdfinfo reads it; empty when it cannot.
inline QSizeF pdfPageMm(const QString &pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(Patience::ms(30000)))
        return {};
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
                                             .match(QString::fromUtf8(info.readAllStandardOutput()));
    if (!size.hasMatch())
        return {};
    const double mmPerPoint = 25.4 / 72;
    return {size.captured(1).toDouble() * mmPerPoint, size.captured(2).toDouble() * mmPerPoint};
}

// The document's title as pdfinfo reads it: the name the job had in the print queue.
inline QString pdfTitle(const QString &pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(Patience::ms(30000)))
        return {};
    const QRegularExpressionMatch title = QRegularExpression(QStringLiteral("^Title:\\s*(.*)$"), QRegularExpression::MultilineOption)
                                              .match(QString::fromUtf8(info.readAllStandardOutput()));
    return title.hasMatch() ? title.captured(1).trimmed() : QString();
}

// Empty when the PDF's first page is paperMm (within half a millimetre), else what it is.
inline QString paperDifference(const QString &pdf, const QSizeF &paperMm)
{
    const QSizeF page = pdfPageMm(pdf);
    if (qAbs(page.width() - paperMm.width()) < 0.5 && qAbs(page.height() - paperMm.height()) < 0.5)
        return {};
    return QStringLiteral("printed on %1 x %2 mm, not %3 x %4 mm")
        .arg(page.width())
        .arg(page.height())
        .arg(paperMm.width())
        .arg(paperMm.height());
}

// How often each character other than white space occurs in text.
inline QHash<QChar, int> characterCounts(const QString &text)
{
    QHash<QChar, int> counts;
    for (const QChar c : text) {
        if (!c.isSpace())
            ++counts[c];
    }
    return counts;
}

// The characters that differ in count between what was typed and what reads back, as
// "户 typed 2, read 0"; empty when every character reads back as typed.
inline QString readBackDifference(const QString &typed, const QString &readBack)
{
    const QHash<QChar, int> want = characterCounts(typed);
    const QHash<QChar, int> got = characterCounts(readBack);
    QString out;
    auto tell = [&](QChar c) {
        if (want.value(c) != got.value(c))
            out += QStringLiteral("%1 (U+%2) typed %3, read %4\n")
                       .arg(c)
                       .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                       .arg(want.value(c))
                       .arg(got.value(c));
    };
    for (auto it = want.cbegin(); it != want.cend(); ++it)
        tell(it.key());
    for (auto it = got.cbegin(); it != got.cend(); ++it) {
        if (!want.contains(it.key()))
            tell(it.key());
    }
    return out;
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
