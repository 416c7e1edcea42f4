#pragma once

#include "common/PrintFormTemplate.h"

#include <QHash>
#include <QList>
#include <QString>

class QPagedPaintDevice;
class QPainter;
class QWidget;

// Draws print forms: one page per set of values, all pages in one print job, on the default
// printer, or into the PDF file of the grid printer's seam while one is set.
namespace PrintFormPainter {

// One page onto a painter whose origin is the page's top left corner, dotsPerMm device
// pixels to the millimetre. Box frames only for the template editor's preview.
void paintPage(QPainter &painter, const PrintFormTemplate &form, const QHash<QString, QString> &values,
               double dotsPerMm, bool frames = false);

enum class Outcome { Printed, NoPrinter, Failed };
// parent: the window a message about the printer's paper belongs to.
Outcome print(QWidget *parent, const PrintFormTemplate &form, const QList<QHash<QString, QString>> &pages,
              const QString &jobName);

// The pages in the print preview, to be printed from there; into the seam's PDF while one is set.
Outcome preview(QWidget *parent, const PrintFormTemplate &form, const QList<QHash<QString, QString>> &pages,
                const QString &title);

} // namespace PrintFormPainter
