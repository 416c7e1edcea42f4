#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QTextDocument;
class QWidget;

// Printers and the print preview, in a module beside the program (libtavoli_print.so) opened
// the first time something is printed: QtPrintSupport then stays out of every start.
namespace Print {

// Code points a written PDF names in place of the characters printed, and those characters.
using ReadBack = QHash<char16_t, char16_t>;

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
    // pages onto the printer it is given, as often as the preview asks. A PDF printed from it
    // reads back as readBack says.
    virtual void preview(QWidget *parent, const QString &title, const PrinterStep &setUp, const PrinterStep &paint,
                         const ReadBack &readBack) = 0;
    // The print dialog on a printer this kit made; false when the user cancels it.
    virtual bool choosePrinter(QWidget *parent, QPagedPaintDevice *printer) = 0;
};

// The loaded module, or nullptr with the reason in error.
Kit *kit(QString *error = nullptr);

// Text as a printout draws it: in the font it is drawn with, before any fallback.
struct Drawn {
    QString text;
    QFont font;
};

// How a PDF of the printout drawing that text must read back. The PDF writer names a glyph by the
// lowest code point its font draws with it, and CJK fonts draw a radical ("⼾", U+2F3E) with the
// glyph of an ideograph ("户"): each such code point, where the printout does not show it, stands
// for the character shown with that glyph.
ReadBack readBackOf(const QList<Drawn> &drawn);
ReadBack readBackOf(const QTextDocument &document);

// The module's file beside the program, and the one function it exports: Kit *tavoliPrintKit().
inline constexpr const char *moduleName = "libtavoli_print.so";
inline constexpr const char *factoryName = "tavoliPrintKit";

} // namespace Print
