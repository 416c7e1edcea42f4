/*
 * Shows the progress of a loop that blocks the interface thread, and collects the user's wish to
 * cancel. The loop calls start and then stepTo; stepTo repaints and runs the pending events, which
 * is when a click on the button reaches BcancelClick. That slot only sets a flag, and the loop has
 * to ask isCanceled to act on it. Esc and the window system's close requests never hide the dialog
 * themselves.
 */
#include "TfrmShowProgress.h"

#include "FormKit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmShowProgress::TfrmShowProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_title(new QLabel(QStringLiteral("正在检查短消息，请稍候..."), this))
    , m_prompt(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_cancel(FormKit::button(this, "Bcancel", QStringLiteral("取消")))
{
    // Without a caption of its own the window manager shows the program's name ("TVCRM").
    if (parent)
        setWindowTitle(parent->window()->windowTitle());
    m_title->setObjectName(QStringLiteral("STtitle"));
    m_prompt->setObjectName(QStringLiteral("STprompt"));
    m_bar->setObjectName(QStringLiteral("PB_status"));
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_cancel->setEnabled(false);
    // Buttons in a QDialog are auto-default, so without this Enter could cancel the loop.
    m_cancel->setAutoDefault(false);
    setCursor(Qt::WaitCursor);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_prompt);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(m_cancel, &QPushButton::clicked, this, &TfrmShowProgress::BcancelClick);
}

void TfrmShowProgress::setTitle(const QString &text)
{
    m_title->setText(text);
}

void TfrmShowProgress::setPrompt(const QString &text)
{
    m_prompt->setText(text);
}

void TfrmShowProgress::setBarVisible(bool visible)
{
    m_bar->setVisible(visible);
}

void TfrmShowProgress::setCancelEnabled(bool enabled)
{
    m_cancel->setEnabled(enabled);
    // Paints at once, since a busy loop may not return to the event loop soon.
    repaint();
}

void TfrmShowProgress::start(int steps)
{
    // A negative count becomes 0, and a range of 0 to 0 makes QProgressBar show its busy indicator
    // instead of a share done.
    m_bar->setRange(0, qMax(steps, 0));
    m_bar->setValue(0);
    repaint();
}

void TfrmShowProgress::stepTo(int position)
{
    m_bar->setValue(qBound(m_bar->minimum(), position, m_bar->maximum()));
    // With an interval of 100 and a maximum of 500, a step to 20 that comes 40 ms after the last
    // repaint only moves the bar. The first step passes because the timer is not yet valid, and
    // position 500 passes at any time, so the full bar is painted.
    if (m_repaintInterval > 0 && position < m_bar->maximum() && m_sinceRepaint.isValid()
        && m_sinceRepaint.elapsed() < m_repaintInterval)
        return;
    m_sinceRepaint.start();
    repaint();
    QCoreApplication::processEvents();
}

void TfrmShowProgress::BcancelClick()
{
    m_canceled = true;
}

void TfrmShowProgress::reject()
{
    // QDialog::reject is not called, as it would hide the dialog while the loop still runs. Esc
    // takes the button's own path and does nothing while the button is disabled or hidden.
    if (m_cancel->isEnabled() && m_cancel->isVisible())
        m_cancel->click();
}

// No close button: the loop that owns the dialog hides it when it ends.
void TfrmShowProgress::closeEvent(QCloseEvent *event)
{
    // Spontaneous events come from the window system; a close() from the program goes through.
    // QWidget's handler is called because QDialog's would call reject(), which leaves this dialog
    // open.
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}
