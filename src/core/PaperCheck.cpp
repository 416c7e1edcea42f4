#include "PaperCheck.h"

#include <cmath>

namespace PaperCheck {

namespace {

// Drivers give their sizes in points, rounded: a millimetre either way is the same paper.
constexpr double toleranceMm = 1.0;

bool same(const QSizeF &a, const QSizeF &b)
{
    return std::abs(a.width() - b.width()) <= toleranceMm && std::abs(a.height() - b.height()) <= toleranceMm;
}

bool sameEitherWay(const QSizeF &paper, const QSizeF &page)
{
    return same(paper, page) || same(paper, page.transposed());
}

bool within(const QSizeF &page, const QSizeF &minimum, const QSizeF &maximum)
{
    return page.width() >= minimum.width() - toleranceMm && page.height() >= minimum.height() - toleranceMm
        && page.width() <= maximum.width() + toleranceMm && page.height() <= maximum.height() + toleranceMm;
}

// 240, 215.9: whole millimetres without a decimal.
QString millimetres(double mm)
{
    const double tenths = std::round(mm * 10) / 10;
    return tenths == std::round(tenths) ? QString::number(qint64(std::round(tenths))) : QString::number(tenths, 'f', 1);
}

QString sizeText(const QSizeF &mm)
{
    return millimetres(mm.width()) + QStringLiteral("×") + millimetres(mm.height()) + QStringLiteral("毫米");
}

} // namespace

std::optional<QString> missingPaperText(const Printer &printer, const QSizeF &pageMm, const std::optional<Paper> &current)
{
    if (printer.papers.isEmpty() || pageMm.isEmpty())
        return std::nullopt;
    for (const Paper &paper : printer.papers) {
        if (sameEitherWay(paper.mm, pageMm))
            return std::nullopt;
    }
    if (printer.customSizes
        && (within(pageMm, printer.minimumMm, printer.maximumMm)
            || within(pageMm.transposed(), printer.minimumMm, printer.maximumMm)))
        return std::nullopt;
    Paper used = printer.defaultPaper.mm.isEmpty() ? printer.papers.first() : printer.defaultPaper;
    if (current && !current->mm.isEmpty() && !sameEitherWay(current->mm, pageMm))
        used = *current;
    return QStringLiteral("打印机“%1”没有%2的纸张，将用%3纸（%4）打印。")
        .arg(printer.name, sizeText(pageMm), used.name, sizeText(used.mm));
}

} // namespace PaperCheck
