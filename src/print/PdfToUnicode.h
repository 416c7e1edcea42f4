#pragma once

#include <QByteArray>
#include <QString>

#include <QHash>

// Qt's PDF engine maps each glyph back to the lowest code point the font's cmap gives it. CJK
// fonts draw a radical and its ideograph with one glyph, so "入" came back as the radical "⼊"
// (U+2F0A) and a printout could not be searched or copied from. These mend the ToUnicode maps of
// a written PDF: each target named in the read-back map of the map's font (Print::readBackOf)
// becomes the character printed there. Two faces draw different ideographs with the glyph of one
// radical ("户" and "戸" with that of "⼾"), so each font is mended by its own map. Targets keep
// their length, so no offset in the file moves.
namespace PdfToUnicode {

// Code points the PDF names in place of the characters printed, and those characters, by the
// PostScript name of the font that prints them.
using FontReadBack = QHash<char16_t, char16_t>;
using ReadBack = QHash<QString, FontReadBack>;

// Mends the uncompressed ToUnicode map of every font named in readBack; true when something
// changed.
bool mend(QByteArray &pdf, const ReadBack &readBack);

// Mends the file in place; false only when it could not be read or written.
bool mendFile(const QString &path, const ReadBack &readBack);

} // namespace PdfToUnicode
