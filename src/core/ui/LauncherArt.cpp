#include "LauncherArt.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace LauncherArt {

namespace {

QColor colourFor(const QString &key)
{
    static const QColor palette[] = {QColor(0x2e, 0x86, 0xde), QColor(0x10, 0xac, 0x84), QColor(0xee, 0x52, 0x53),
                                     QColor(0xff, 0x9f, 0x43), QColor(0x5f, 0x27, 0xcd), QColor(0x01, 0xa3, 0xa4),
                                     QColor(0xc8, 0x4b, 0x31), QColor(0x34, 0x49, 0x5e)};
    return palette[qHash(key) % (sizeof(palette) / sizeof(palette[0]))];
}

} // namespace

QPixmap buttonPicture(const QString &resourceName, const QString &caption)
{
    const bool pressed = resourceName.endsWith(QLatin1String("Click"));
    QPixmap pixmap(110, 62);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, pixmap.height());
    if (pressed) {
        fill.setColorAt(0, QColor(0xff, 0xd8, 0x6b));
        fill.setColorAt(1, QColor(0xf0, 0x93, 0x1b));
    } else {
        fill.setColorAt(0, QColor(0x5d, 0x9c, 0xec));
        fill.setColorAt(1, QColor(0x23, 0x5a, 0xa6));
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(2, 2, pixmap.width() - 4, pixmap.height() - 4), 10, 10);
    p.fillPath(shape, fill);
    p.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
    p.drawPath(shape);
    QFont font = p.font();
    font.setPixelSize(17);
    font.setBold(true);
    p.setFont(font);
    p.setPen(pressed ? QColor(0x5a, 0x20, 0x00) : Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, caption);
    return pixmap;
}

QIcon itemIcon(const QString &caption)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = colourFor(caption);
    QLinearGradient fill(0, 0, 0, 48);
    fill.setColorAt(0, base.lighter(135));
    fill.setColorAt(1, base);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(3, 3, 42, 42), 9, 9);
    p.fillPath(shape, fill);
    QFont font = p.font();
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, caption.left(1));
    return QIcon(pixmap);
}

QPixmap purse()
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xc8, 0x8a, 0x2a));
    p.setPen(QColor(0x6b, 0x42, 0x0e));
    p.drawRoundedRect(QRectF(2, 6, 16, 12), 3, 3);
    p.drawEllipse(QRectF(6, 2, 8, 6));
    p.setBrush(QColor(0xff, 0xd7, 0x00));
    p.drawEllipse(QRectF(8, 10, 5, 5));
    return pixmap;
}

QPixmap diamond()
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF gem{QPointF(4, 7), QPointF(7, 3), QPointF(13, 3), QPointF(16, 7), QPointF(10, 17)};
    p.setBrush(QColor(0x7f, 0xdb, 0xff));
    p.setPen(QColor(0x1b, 0x6f, 0xa8));
    p.drawPolygon(gem);
    p.drawLine(QPointF(4, 7), QPointF(16, 7));
    return pixmap;
}

QIcon trayIcon(bool locked)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(locked ? QColor(0x99, 0x99, 0x99) : QColor(0x23, 0x5a, 0xa6));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 30, 30));
    QFont font = p.font();
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("T"));
    return QIcon(pixmap);
}

} // namespace LauncherArt
