/*
 * Turns the window's Move, Leave and Enter events into docking, hiding and showing; DockLogic
 * works out the rectangles and this class keeps the state between events. A move near an edge sets
 * m_dockPos, which mouseLeft needs before it hides, and m_hidden then lets mouseEntered bring the
 * window back. m_hidden and m_placing both make formMoved ignore moves, so the class's own
 * placements are not taken for the user's.
 */
#include "TZnHideForm.h"

#include "messaging/DockLogic.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QScreen>
#include <QWidget>

TZnHideForm *TZnHideForm::attach(QObject *owner, QString *error)
{
    for (QObject *at = owner; at; at = at->parent()) {
        auto *widget = qobject_cast<QWidget *>(at);
        if (widget && widget->isWindow())
            return new TZnHideForm(widget);
    }
    if (error)
        *error = QStringLiteral("未找到主窗体");
    return nullptr;
}

TZnHideForm::TZnHideForm(QWidget *form)
    : QObject(form)
    , m_form(form)
{
}

TZnHideForm::~TZnHideForm()
{
    // Takes the event filter off again; with the window already gone, setAutoDock returns at its
    // null check.
    setAutoDock(false);
}

bool TZnHideForm::platformAllowsDocking()
{
    // Wayland gives a client no say over where its windows are.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void TZnHideForm::setAutoDock(bool on)
{
    if (on && !platformAllowsDocking())
        on = false;
    if (on == m_autoDock || !m_form)
        return;
    m_autoDock = on;
    if (on) {
        // The first move is compared with this rectangle, so it must be the frame as it stands
        // when docking begins.
        m_last = m_form->frameGeometry();
        m_form->installEventFilter(this);
    } else {
        m_form->removeEventFilter(this);
        m_hidden = false;
        m_dockPos = DockLogic::NotDocked;
    }
}

void TZnHideForm::setAlwaysTop(bool on)
{
    if (on == m_alwaysTop || !m_form)
        return;
    m_alwaysTop = on;
    // Changing a window flag hides the window in Qt, so one that was visible is shown again.
    const bool visible = m_form->isVisible();
    m_form->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        m_form->show();
}

QString TZnHideForm::setEdgeSpace(int pixels)
{
    const QString problem = DockLogic::edgeSpaceProblem(pixels);
    if (problem.isEmpty())
        m_edgeSpace = pixels;
    return problem;
}

QString TZnHideForm::setValidSpace(int pixels)
{
    const QString problem = DockLogic::validSpaceProblem(pixels);
    if (problem.isEmpty())
        m_validSpace = pixels;
    return problem;
}

QRect TZnHideForm::screenRect() const
{
    if (m_screenOverride.isValid())
        return m_screenOverride;
    const QScreen *screen = m_form && m_form->screen() ? m_form->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

void TZnHideForm::place(const QRect &rect)
{
    // The frame is what meets the edge; its size stays.
    m_placing = true;
    // move() may deliver its Move event before it returns; with m_placing set, formMoved lets it
    // pass.
    m_form->move(rect.topLeft());
    m_placing = false;
}

void TZnHideForm::formMoved()
{
    if (!m_autoDock || !m_form || m_placing || m_hidden)
        return;
    const DockLogic::Snapped snapped = DockLogic::moved(m_form->frameGeometry(), m_last, screenRect(), m_validSpace);
    if (snapped.rect != m_form->frameGeometry())
        place(snapped.rect);
    m_dockPos = snapped.dockPos;
    // The snapped rectangle, not the one dragged to, is what the next move is measured from.
    m_last = snapped.rect;
    if (m_dockPos != DockLogic::NotDocked)
        emit DockEvent(m_dockPos);
}

void TZnHideForm::mouseLeft()
{
    if (!m_autoDock || !m_form || m_dockPos == DockLogic::NotDocked || m_hidden)
        return;
    // A Leave also comes when the pointer goes from the contents to the title bar, which is still
    // inside the frame.
    if (m_form->frameGeometry().contains(QCursor::pos()))
        return;
    // Set before the signal or the placement, so moves made by either leave m_dockPos and m_last
    // as they were.
    m_hidden = true;
    if (isSignalConnected(QMetaMethod::fromSignal(&TZnHideForm::OnHideForm))) {
        emit OnHideForm(m_dockPos);
        return;
    }
    place(DockLogic::hidden(m_form->frameGeometry(), m_dockPos, screenRect(), m_edgeSpace));
}

void TZnHideForm::mouseEntered()
{
    if (!m_autoDock || !m_form || !m_hidden)
        return;
    m_hidden = false;
    if (isSignalConnected(QMetaMethod::fromSignal(&TZnHideForm::OnShowForm))) {
        emit OnShowForm(m_dockPos);
        return;
    }
    const QRect back = DockLogic::shown(m_form->frameGeometry(), m_dockPos, screenRect());
    place(back);
    m_last = back;
}

bool TZnHideForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form) {
        switch (event->type()) {
        case QEvent::Move: formMoved(); break;
        case QEvent::Leave: mouseLeft(); break;
        case QEvent::Enter: mouseEntered(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}
