#include "PrintKit.h"

#include "Prompt.h"
#include "common/HelperModule.h"

#include <QGlyphRun>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPaintEngine>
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

PapersOf papersSeam;

} // namespace

void setPapersOf(const PapersOf &papersOf)
{
    papersSeam = papersOf;
}

void tellMissingPaper(QWidget *parent, QPagedPaintDevice *printer, std::optional<QSizeF> pageMm)
{
    // The preview draws its pages as pictures: nothing goes to paper yet, so the user is told
    // when the job goes, but the preview shows the paper the job will use.
    const QPaintEngine *engine = printer->paintEngine();
    if (!engine)
        return;
    const bool previewing = engine->type() == QPaintEngine::Picture;
    std::optional<PaperCheck::Printer> papers;
    if (papersSeam) {
        papers = papersSeam(printer);
    } else if (Kit *printing = kit()) {
        papers = printing->printerPapers(printer);
    }
    if (!papers)
        return;
    QPageLayout layout = printer->pageLayout();
    const PaperCheck::Paper current{layout.pageSize().name(), layout.pageSize().size(QPageSize::Millimeter)};
    const QSizeF page = pageMm.value_or(layout.fullRect(QPageLayout::Millimeter).size());
    const std::optional<PaperCheck::Substitute> instead = PaperCheck::substitute(*papers, page, current);
    if (!instead)
        return;
    if (!previewing)
        Prompt::warn(parent, instead->text);
    // The job goes out on the paper named: the page a driver keeps need not be one it lists. A
    // page wider than high goes across it, so that as much of it as can be printed is.
    layout.setPageSize(QPageSize(instead->paper.mm, QPageSize::Millimeter, instead->paper.name));
    layout.setOrientation(page.width() > page.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer->setPageLayout(layout);
}

QFont withChineseFace(const QFont &font)
{
    QFont out = font;
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    if (!families.contains(chineseFace(), Qt::CaseInsensitive))
        families << chineseFace();
    out.setFamilies(families);
    return out;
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

struct EmbeddedFont {
    QRawFont font;
    QSet<quint32> glyphs;
};

// The name a PDF gives the font: its PostScript name (name 6 of the font's naming table).
QString postScriptName(const QRawFont &font)
{
    const QByteArray table = font.fontTable("name");
    auto word = [&](qsizetype at) -> int {
        return at + 2 <= table.size() ? (uchar(table.at(at)) << 8) | uchar(table.at(at + 1)) : -1;
    };
    const int count = word(2);
    const int strings = word(4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        const int platform = word(record);
        const int nameId = word(record + 6);
        const int length = word(record + 8);
        const int offset = word(record + 10);
        if (nameId != 6 || length < 0 || offset < 0 || strings + offset + length > table.size())
            continue;
        const QByteArray bytes = table.mid(strings + offset, length);
        if (platform == 1)
            return QString::fromLatin1(bytes);
        QString name;
        for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
            name += QChar(char16_t((uchar(bytes.at(k)) << 8) | uchar(bytes.at(k + 1))));
        return name;
    }
    return {};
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
    // One font file maps the same glyphs whatever its size: each embedded font with the glyphs
    // the printout draws with it.
    QHash<QString, EmbeddedFont> fonts;
    for (const Drawn &piece : std::as_const(byFont)) {
        QTextLayout layout(piece.text, piece.font);
        layout.beginLayout();
        while (layout.createLine().isValid()) {
        }
        layout.endLayout();
        for (const QGlyphRun &run : layout.glyphRuns()) {
            const QRawFont font = run.rawFont();
            EmbeddedFont &embedded = fonts[font.familyName() + u'\n' + font.styleName()];
            embedded.font = font;
            for (const quint32 glyph : run.glyphIndexes())
                embedded.glyphs.insert(glyph);
        }
    }
    ReadBack readBack;
    for (const EmbeddedFont &embedded : std::as_const(fonts)) {
        const QString name = postScriptName(embedded.font);
        if (name.isEmpty())
            continue;
        // The characters this font draws: those it has a glyph for that the printout drew with it.
        QHash<char16_t, quint32> drawnHere;
        for (const char16_t c : std::as_const(shown)) {
            if (QChar::isSurrogate(c))
                continue;
            const QChar character(c);
            quint32 glyph = 0;
            int count = 1;
            if (embedded.font.glyphIndexesForChars(&character, 1, &glyph, &count) && glyph != 0
                && embedded.glyphs.contains(glyph))
                drawnHere.insert(c, glyph);
        }
        if (drawnHere.isEmpty())
            continue;
        const QHash<quint32, char16_t> lowest = lowestCodePoints(embedded.font);
        FontReadBack &mine = readBack[name];
        for (auto it = drawnHere.cbegin(); it != drawnHere.cend(); ++it) {
            const char16_t named = lowest.value(it.value(), it.key());
            if (named != it.key() && !drawnHere.contains(named) && !mine.contains(named))
                mine.insert(named, it.key());
        }
        if (mine.isEmpty())
            readBack.remove(name);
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
