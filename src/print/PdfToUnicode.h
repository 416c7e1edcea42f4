#pragma once

#include <QByteArray>
#include <QString>

// Qt's PDF engine maps each glyph back to the lowest code point the font's cmap gives it. CJK
// fonts draw a radical and its ideograph with one glyph, so "入" came back as the radical "⼊"
// (U+2F0A) and a printout could not be searched or copied from. These mend the ToUnicode maps of
// a written PDF: a radical target becomes the ideograph it stands for. Targets keep their
// length, so no offset in the file moves.
namespace PdfToUnicode {

// The ideograph a CJK radical or stroke is drawn as, or the code point itself.
char16_t ideographOf(char16_t codePoint);

// Mends every uncompressed ToUnicode map in pdf; true when something changed.
bool mend(QByteArray &pdf);

// Mends the file in place; false only when it could not be read or written.
bool mendFile(const QString &path);

} // namespace PdfToUnicode
