/*
 * Shows a one-line bold notice in a small frameless window and closes it when a timer runs out or
 * the label is clicked. showText sets the text, the width and the timer but does not show the
 * window; showAt or a plain show() does, and showEvent then picks the position. Both ways of
 * closing also free the object.
 */
#include "customers/ui/TFBangShow.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

TFBangShow::TFBangShow(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , lblTitle(new QLabel(this))
    , Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("TFBangShow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xd6, 0xe4, 0xf8)); // a light caption colour
    setPalette(colours);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblTitle->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 9, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lblTitle);
    setFixedHeight(28);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &QWidget::close);
}

void TFBangShow::showText(const QString &text, int ms)
{
    lblTitle->setText(QLatin1Char(' ') + text + QLatin1Char(' '));
    lblTitle->adjustSize();
    setFixedWidth(lblTitle->sizeHint().width());
    // Starting a running timer restarts it, so a second text gets its full ms.
    Timer1->start(ms);
}

void TFBangShow::showAt(const QPoint &topLeft)
{
    m_anchor = topLeft;
    show();
}

void TFBangShow::showEvent(QShowEvent *event)
{
    // A set anchor wins over the owner; with neither, the window system chooses the place.
    if (m_anchor)
        move(*m_anchor);
    else if (QWidget *owner = parentWidget())
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    QWidget::showEvent(event);
}

bool TFBangShow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblTitle && event->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
