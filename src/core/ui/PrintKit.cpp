#include "PrintKit.h"

#include "common/HelperModule.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <vector>

namespace Print {

Kit *kit(QString *error)
{
    static HelperModule module(moduleName, factoryName, "打印");
    return static_cast<Kit *>(module.object(error));
}

namespace {

// For each glyph of the font, the lowest code point of the basic plane drawn with it.
QHash<quint32, char16_t> lowestCodePoints(const QRawFont &font)
{
    std::vector<QChar> chars;
    chars.reserve(0x10000);
    for (uint codePoint = 1; codePoint < 0x10000; ++codePoint) {
        if (!QChar::isSurrogate(codePoint))
            chars.push_back(QChar(char16_t(codePoint)));
    }
    std::vector<quint32> glyphs(chars.size());
    int count = int(glyphs.size());
    if (!font.glyphIndexesForChars(chars.data(), int(chars.size()), glyphs.data(), &count))
        return {};
    QHash<quint32, char16_t> lowest;
    for (int i = 0; i < count; ++i) {
        if (glyphs[i] != 0 && !lowest.contains(glyphs[i]))
            lowest.insert(glyphs[i], chars[i].unicode());
    }
    return lowest;
}

} // namespace

ReadBack readBackOf(const QList<Drawn> &drawn)
{
    // The text of each font laid out once, each distinct piece once: the fonts that end up drawing
    // it, fallbacks included, are what the PDF embeds.
    QSet<char16_t> shown;
    QHash<QString, Drawn> byFont;
    QSet<std::pair<QString, QString>> laid;
    for (const Drawn &piece : drawn) {
        const QString key = piece.font.key();
        if (piece.text.isEmpty() || laid.contains({key, piece.text}))
            continue;
        laid.insert({key, piece.text});
        for (const QChar c : piece.text)
            shown.insert(c.unicode());
        Drawn &same = byFont[key];
        same.font = piece.font;
        same.text += piece.text + u' ';
    }
    QHash<QString, QRawFont> fonts;
    for (const Drawn &piece : std::as_const(byFont)) {
        QTextLayout layout(piece.text, piece.font);
        layout.beginLayout();
        while (layout.createLine().isValid()) {
        }
        layout.endLayout();
        // One font file maps the same glyphs whatever its size.
        for (const QGlyphRun &run : layout.glyphRuns()) {
            const QRawFont font = run.rawFont();
            fonts.insert(font.familyName() + u'\n' + font.styleName(), font);
        }
    }
    ReadBack readBack;
    for (const QRawFont &font : std::as_const(fonts)) {
        const QHash<quint32, char16_t> lowest = lowestCodePoints(font);
        for (const char16_t c : std::as_const(shown)) {
            if (QChar::isSurrogate(c) || !font.supportsCharacter(QChar(c)))
                continue;
            const QChar character(c);
            quint32 glyph = 0;
            int count = 1;
            if (!font.glyphIndexesForChars(&character, 1, &glyph, &count) || glyph == 0)
                continue;
            const char16_t named = lowest.value(glyph, c);
            if (named != c && !shown.contains(named) && !readBack.contains(named))
                readBack.insert(named, c);
        }
    }
    return readBack;
}

ReadBack readBackOf(const QTextDocument &document)
{
    // The document's layout keeps no glyphs: its fragments are laid out again.
    QList<Drawn> drawn;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            drawn.append({it.fragment().text(), it.fragment().charFormat().font().resolve(document.defaultFont())});
    }
    return readBackOf(drawn);
}

} // namespace Print
