#pragma once

#include <QByteArray>
#include <QString>

#include <QHash>

// Qt's PDF engine maps each glyph back to the lowest code point the font's cmap gives it. CJK
// fonts draw a radical and its ideograph with one glyph, so "入" came back as the radical "⼊"
// (U+2F0A) and a printout could not be searched or copied from. These mend the ToUnicode maps of
// a written PDF: each target named in the printout's read-back map (Print::readBackOf) becomes the
// character printed there. Targets keep their length, so no offset in the file moves.
namespace PdfToUnicode {

// Code points the PDF names in place of the characters printed, and those characters.
using ReadBack = QHash<char16_t, char16_t>;

// Mends every uncompressed ToUnicode map in pdf; true when something changed.
bool mend(QByteArray &pdf, const ReadBack &readBack);

// Mends the file in place; false only when it could not be read or written.
bool mendFile(const QString &path, const ReadBack &readBack);

} // namespace PdfToUnicode
