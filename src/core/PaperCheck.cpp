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

// The printer's own entry for paper, when it lists one of that size.
std::optional<Paper> listed(const Printer &printer, const std::optional<Paper> &paper)
{
    if (!paper || paper->mm.isEmpty())
        return std::nullopt;
    for (const Paper &own : printer.papers) {
        if (sameEitherWay(own.mm, paper->mm))
            return own;
    }
    return std::nullopt;
}

} // namespace

std::optional<Substitute> substitute(const Printer &printer, const QSizeF &pageMm, const std::optional<Paper> &current)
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
    // A PDF engine takes any page: the page it holds is then no paper the printer kept.
    const std::optional<Paper> kept =
        current && !sameEitherWay(current->mm, pageMm) ? listed(printer, current) : std::nullopt;
    const Paper used = kept ? *kept : listed(printer, printer.defaultPaper).value_or(printer.papers.first());
    return Substitute{QStringLiteral("打印机“%1”没有%2的纸张，将用%3纸（%4）打印。")
                          .arg(printer.name, sizeText(pageMm), used.name, sizeText(used.mm)),
                      used};
}

} // namespace PaperCheck
