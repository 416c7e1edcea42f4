/*
 * Converts between QString and GBK bytes through Qt's named converters, and measures or cuts text
 * by its GBK length. Each call builds its own converter, so no state carries from one call to the
 * next. decodeUtf8OrGbk tries strict UTF-8 first, since GBK would accept many UTF-8 bytes as wrong
 * characters.
 */
#include "Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace Gbk {

bool isAvailable()
{
    return QStringDecoder("GBK").isValid() && QStringEncoder("GBK").isValid();
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

QByteArray encode(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QByteArray encodeExact(const QString &text, bool *ok)
{
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(text);
    // Read after encode, because the flag is only set by the conversion itself.
    if (ok)
        *ok = encoder.isValid() && !encoder.hasError();
    return bytes;
}

int byteLength(const QString &text)
{
    // ASCII is one byte a character; checks call this for every cell of a sheet.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return int(text.size());
    return int(encode(text).size());
}

QString leftBytes(const QString &text, int maxBytes)
{
    if (byteLength(text) <= maxBytes)
        return text;
    int bytes = 0;
    qsizetype kept = 0;
    while (kept < text.size()) {
        // A surrogate pair is measured and kept as one step, so the cut never splits it.
        const qsizetype width = text.at(kept).isHighSurrogate() && kept + 1 < text.size() ? 2 : 1;
        const int size = byteLength(text.mid(kept, width));
        // With "a中b" and maxBytes 2, "a" takes 1 and 中 would make 3, so only "a" is kept.
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        kept += width;
    }
    return text.left(kept);
}

QString decodeUtf8OrGbk(const QByteArray &bytes)
{
    // Only the file's own mark is dropped: QString::fromUtf8 would drop a second one, which
    // belongs to the text.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder marked(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return marked.decode(QByteArrayView(bytes).sliced(3));
    }
    // Stateless makes a sequence cut off at the end an error instead of a wait for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decode(bytes);
}

} // namespace Gbk
