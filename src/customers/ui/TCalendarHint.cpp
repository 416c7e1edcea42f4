/*
 * Splits a text into lines of label and value, sizes a frameless pop-up to fit them, and paints
 * the two as aligned columns. setText does the parsing and measuring and also shows or hides the
 * window; paintEvent relies on the lists and label width it left behind.
 */
#include "TCalendarHint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QToolTip>

TCalendarHint::TCalendarHint(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // The pop-up takes neither mouse events nor activation, so the window beneath keeps both.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    setAutoFillBackground(true);
    hide();
}

void TCalendarHint::setAlpha(int alpha)
{
    m_alpha = qBound(0, alpha, 255);
    setWindowOpacity(m_alpha / 255.0);
}

void TCalendarHint::setText(const QString &text)
{
    m_text = text;
    m_labels.clear();
    m_values.clear();
    m_labelWidth = 0;

    const QFontMetrics metrics(font());
    // Empty parts are dropped, so a "\r\n" pair does not produce a blank line.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    const bool labelled = text.contains(QLatin1Char('='));
    int widest = 0;
    for (const QString &line : lines) {
        // Only the first "=" divides the line: "a = b=c" becomes the label "a:" and the value "
        // b=c". A line without one gets an empty label, which keeps both lists the same length for
        // painting by index.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (labelled && equals >= 0) {
            m_labels << line.left(equals).trimmed() + QLatin1Char(':');
            m_values << line.mid(equals + 1);
        } else {
            m_labels << QString();
            m_values << line;
        }
        m_labelWidth = qMax(m_labelWidth, metrics.horizontalAdvance(m_labels.last()));
        widest = qMax(widest, metrics.horizontalAdvance(line));
    }
    int valueWidth = 0;
    for (const QString &value : std::as_const(m_values))
        valueWidth = qMax(valueWidth, metrics.horizontalAdvance(value));
    // The labels gain a colon, so a line is drawn wider than it reads.
    resize(qMax(widest, m_labelWidth + valueWidth) + 10, metrics.height() * int(lines.size()) + 10);
    if (lines.isEmpty()) {
        hide();
    } else {
        show();
        update();
    }
}

void TCalendarHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.height();
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        const int top = 5 + int(i) * lineHeight;
        // The 5-pixel margin on each side is the 10 that setText adds to the size.
        const QRect line(5, top, width() - 10, lineHeight);
        painter.setPen(Qt::red);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_labels[i]);
        painter.setPen(palette().color(QPalette::ToolTipText));
        painter.drawText(line.adjusted(m_labelWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_values[i]);
    }
}
