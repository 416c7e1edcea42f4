#include "TFLogo.h"

#include "common/AppPaths.h"
#include "core/AppIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>

#include <memory>

TFLogo::TFLogo(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFLogo"));
    setFixedSize(pictureSize);
    lbVer = new QLabel(getVersion(), this);
    lbVer->setObjectName(QStringLiteral("lbVer"));
    // A palette and a font, not a style sheet: the first style sheet costs the start a few milliseconds.
    QPalette palette = lbVer->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    lbVer->setPalette(palette);
    QFont font = lbVer->font();
    font.setPixelSize(14);
    lbVer->setFont(font);
    lbVer->setGeometry(560, 370, 120, 24);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

namespace {

// Whatever changes the pixels changes the name; an old picture is simply never read again.
QString pictureName(qreal pixelRatio)
{
    const QFont title = QFont();
    const QString key = getProductTitle() + QLatin1Char('|') + title.family() + QLatin1Char('|')
                        + QString::number(pixelRatio) + QLatin1Char('|') + QLatin1String(qVersion());
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("splash-") + QString::fromLatin1(hash) + QStringLiteral(".pixels");
}

} // namespace

QString TFLogo::cacheFile(qreal pixelRatio)
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1Char('/') + pictureName(pixelRatio);
}

QString TFLogo::shippedFile(qreal pixelRatio)
{
    return AppPaths::helperProgram(pictureName(pixelRatio));
}

QImage TFLogo::drawPicture(const QSize &size, qreal pixelRatio)
{
    QImage image(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    const QRect area(QPoint(0, 0), size);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    sky.setColorAt(1, QColor(0x0b, 0x2a, 0x55));
    painter.fillRect(area, sky);
    // The regular face drawn with a thin outline looks bold; loading the bold CJK face would
    // cost more than the rest of the splash.
    QFont title;
    title.setPointSize(30);
    const QFontMetrics metrics(title);
    const QString text = getProductTitle();
    const QRect titleArea = area.adjusted(0, 0, 0, -60);
    const QPointF origin(titleArea.center().x() - metrics.horizontalAdvance(text) / 2.0,
                         titleArea.center().y() + (metrics.ascent() - metrics.descent()) / 2.0);
    QPainterPath path;
    path.addText(origin, title, text);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.2));
    painter.setBrush(Qt::white);
    painter.drawPath(path);
    return image;
}

namespace {

// Raw pixels behind a small header: decoding a PNG of the splash costs as much as drawing it.
const QByteArray pictureMagic = QByteArrayLiteral("TVSPLSH1");

// Mapped rather than read: the pages come straight from the file cache, with no copy.
QImage readPicture(const QString &file, const QSize &pixels)
{
    auto in = std::make_unique<QFile>(file);
    const qsizetype header = pictureMagic.size() + 3 * qsizetype(sizeof(qint32));
    const uchar *bytes = in->open(QIODevice::ReadOnly) && in->size() >= header ? in->map(0, in->size()) : nullptr;
    if (!bytes || !QByteArrayView(bytes, pictureMagic.size()).startsWith(pictureMagic))
        return {};
    qint32 fields[3];
    memcpy(fields, bytes + pictureMagic.size(), sizeof fields);
    const auto [width, height, bytesPerLine] = fields;
    if (QSize(width, height) != pixels || bytesPerLine < width * 4 || in->size() != header + qsizetype(bytesPerLine) * height)
        return {};
    // The file, and with it the mapping, goes with the last copy of the image.
    return QImage(bytes + header, width, height, bytesPerLine, QImage::Format_ARGB32_Premultiplied,
                  [](void *file) { delete static_cast<QFile *>(file); }, in.release());
}

bool writePicture(const QString &file, const QImage &image)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const qint32 fields[3] = {image.width(), image.height(), qint32(image.bytesPerLine())};
    out.write(pictureMagic);
    out.write(reinterpret_cast<const char *>(fields), sizeof fields);
    out.write(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    return out.commit();
}

} // namespace

QImage TFLogo::picture()
{
    const qreal ratio = devicePixelRatioF();
    if (!m_picture.isNull() && qFuzzyCompare(m_picture.devicePixelRatio(), ratio))
        return m_picture;
    const QString file = cacheFile(ratio);
    QImage cached = readPicture(file, size() * ratio);
    if (cached.isNull())
        cached = readPicture(shippedFile(ratio), size() * ratio);
    if (!cached.isNull()) {
        cached.setDevicePixelRatio(ratio);
        return m_picture = cached;
    }
    m_picture = drawPicture(size(), ratio);
    // A cache that cannot be written only costs the next start its time.
    writePicture(file, m_picture);
    return m_picture;
}

bool TFLogo::savePicture(const QString &file, qreal pixelRatio)
{
    return writePicture(file, drawPicture(pictureSize, pixelRatio));
}

void TFLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture());
}
