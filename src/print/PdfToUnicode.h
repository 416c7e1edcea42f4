#pragma once

#include <QByteArray>
#include <QString>

#include <QHash>

// Qt's PDF engine maps each glyph back to the lowest code point the font's cmap gives it. CJK
// fonts draw a radical and its ideograph with one glyph, so "入" came back as the radical "⼊"
// (U+2F0A) and a printout could not be searched or copied from. These mend the ToUnicode maps of
// a written PDF: a target named in readBack becomes the character printed there; any other
// radical becomes the ideograph Unicode folds it to, which is a guess ("⼾" folds to "戶", while
// a simplified Chinese font draws "户" with that glyph). Targets keep their length, so no offset
// in the file moves.
namespace PdfToUnicode {

// Code points the PDF names in place of the characters printed, and those characters.
using ReadBack = QHash<char16_t, char16_t>;

// The ideograph a CJK radical or stroke is drawn as, or the code point itself.
char16_t ideographOf(char16_t codePoint);

// Mends every uncompressed ToUnicode map in pdf; true when something changed.
bool mend(QByteArray &pdf, const ReadBack &readBack = {});

// Mends the file in place; false only when it could not be read or written.
bool mendFile(const QString &path, const ReadBack &readBack = {});

} // namespace PdfToUnicode
