#include "TFLogo.h"

#include "core/AppIdentity.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

TFLogo::TFLogo(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFLogo"));
    setFixedSize(697, 420);
    lbVer = new QLabel(getVersion(), this);
    lbVer->setObjectName(QStringLiteral("lbVer"));
    lbVer->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    lbVer->setGeometry(560, 370, 120, 24);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void TFLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    sky.setColorAt(1, QColor(0x0b, 0x2a, 0x55));
    painter.fillRect(rect(), sky);
    painter.setPen(Qt::white);
    // The regular face drawn with a thin outline looks bold; loading the bold CJK face would
    // cost more than the rest of the splash.
    QFont title = font();
    title.setPointSize(30);
    const QFontMetrics metrics(title);
    const QString text = getProductTitle();
    const QRect area = rect().adjusted(0, 0, 0, -60);
    const QPointF origin(area.center().x() - metrics.horizontalAdvance(text) / 2.0,
                         area.center().y() + (metrics.ascent() - metrics.descent()) / 2.0);
    QPainterPath path;
    path.addText(origin, title, text);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.2));
    painter.setBrush(Qt::white);
    painter.drawPath(path);
}
