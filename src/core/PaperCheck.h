#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

// Whether a printer has the paper a printout is laid out for. A driver handed a size it lacks
// prints on its default paper, scaling the page, so the user is told before it happens.
namespace PaperCheck {

struct Paper {
    QString name;
    QSizeF mm; // width x height
};

// What a printer's driver says it takes.
struct Printer {
    QString name;
    QList<Paper> papers;
    Paper defaultPaper;
    bool customSizes = false; // any size between the two below
    QSizeF minimumMm;
    QSizeF maximumMm;
};

// A paper the printer lists, in place of a page it lacks, and what the user is told.
struct Substitute {
    QString text;
    Paper paper;
};

// Nothing when the printer takes a page of pageMm (either way round) or lists no paper at all;
// else the paper to print on, always one the printer lists: current, the paper the printer kept
// when it refused the page, else its default paper, else the first it lists; and the text that
// names the printer, the size it lacks and that paper.
std::optional<Substitute> substitute(const Printer &printer, const QSizeF &pageMm,
                                     const std::optional<Paper> &current = std::nullopt);

} // namespace PaperCheck
