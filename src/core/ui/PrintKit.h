#pragma once

#include "core/PaperCheck.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPagedPaintDevice;
class QTextDocument;
class QWidget;

// Printers and the print preview, in a module beside the program (libtavoli_print.so) opened
// the first time something is printed: QtPrintSupport then stays out of every start.
namespace Print {

// Code points a written PDF names in place of the characters printed, and those characters, in
// one font.
using FontReadBack = QHash<char16_t, char16_t>;
// The same for every font of a printout, by the font's PostScript name: two faces may draw
// different characters with the glyph of one radical.
using ReadBack = QHash<QString, FontReadBack>;

// Where a job goes; the page itself is set on the printer through QPagedPaintDevice.
struct Job {
    QString printerName; // the printer, when pdfPath is empty
    QString pdfPath;     // a PDF file instead of a printer
    QString docName;
    bool fullPage = false; // origin at the paper's corner rather than the printable area's
    ReadBack readBack;     // how a PDF of the job is to read back
};

using PrinterStep = std::function<void(QPagedPaintDevice *)>;

class Kit
{
public:
    virtual ~Kit() = default;
    // The system's default printer, empty when it has none.
    virtual QString defaultPrinter() = 0;
    // A high-resolution printer set up for the job; the job ends when it is deleted.
    virtual std::unique_ptr<QPagedPaintDevice> printer(const Job &job) = 0;
    // The modal print preview of a high-resolution printer made ready by setUp; paint draws the
    // pages onto the printer it is given, as often as the preview asks. title is the preview's
    // caption and the name of the job printed from it. A PDF printed from it reads back as
    // readBack says.
    virtual void preview(QWidget *parent, const QString &title, const PrinterStep &setUp, const PrinterStep &paint,
                         const ReadBack &readBack) = 0;
    // The print dialog on a printer this kit made; false when the user cancels it.
    virtual bool choosePrinter(QWidget *parent, QPagedPaintDevice *printer) = 0;
    // The printer a printer of this kit prints on and the paper its driver takes; nothing for a
    // PDF file.
    virtual std::optional<PaperCheck::Printer> printerPapers(QPagedPaintDevice *printer) = 0;
};

// The loaded module, or nullptr with the reason in error.
Kit *kit(QString *error = nullptr);

// Before pages go to paper: tells the user when the printer has no paper of pageMm (by default the
// page set on it), and sets on the printer a paper it lists, the one named. A printer refuses a page
// it has no paper for and keeps its own, which it may not even list. While the preview draws it sets
// the same paper without a word, so the preview shows the page the job will print; nothing for a
// PDF file.
void tellMissingPaper(QWidget *parent, QPagedPaintDevice *printer, std::optional<QSizeF> pageMm = std::nullopt);

// Test seam: in place of asking the printer, what printer and paper a device prints on.
using PapersOf = std::function<std::optional<PaperCheck::Printer>(QPagedPaintDevice *)>;
void setPapersOf(const PapersOf &papersOf);

// The Chinese face of every printout, the one the bills' templates name: without a Chinese
// locale the system falls back on the Japanese face, whose forms of some characters differ.
inline QString chineseFace() { return QStringLiteral("Noto Sans CJK SC"); }
// The font with the Chinese face after its own, for the characters its own face lacks.
QFont withChineseFace(const QFont &font);

// Text as a printout draws it: in the font it is drawn with, before any fallback.
struct Drawn {
    QString text;
    QFont font;
};

// How a PDF of the printout drawing that text must read back. The PDF writer names a glyph by the
// lowest code point its font draws with it, and CJK fonts draw a radical ("⼾", U+2F3E) with the
// glyph of an ideograph ("户"; "戸" in the Japanese face): in each font, each such code point,
// where that font does not draw it, stands for the character it draws with that glyph.
ReadBack readBackOf(const QList<Drawn> &drawn);
ReadBack readBackOf(const QTextDocument &document);

// The module's file beside the program, and the one function it exports: Kit *tavoliPrintKit().
inline constexpr const char *moduleName = "libtavoli_print.so";
inline constexpr const char *factoryName = "tavoliPrintKit";

} // namespace Print
