#include "PrintKit.h"

#include "common/HelperModule.h"

#include <QGlyphRun>
#include <QList>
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

ReadBack readBackOf(const QTextDocument &document)
{
    // Each run of text laid out again on its own: the document's layout keeps no glyphs.
    QSet<char16_t> shown;
    QHash<QString, QRawFont> fonts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString text = it.fragment().text();
            for (const QChar c : text)
                shown.insert(c.unicode());
            QTextLayout layout(text, it.fragment().charFormat().font());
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

} // namespace Print
