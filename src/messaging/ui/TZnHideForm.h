#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QWidget;

// Docks its window to a screen edge while it is moved near one, hides it there leaving a
// strip of EdgeSpace pixels when the mouse leaves, and brings it back when the mouse enters
// the strip. Works through an event filter on the window. Only where a program may place its
// own windows (X11): under Wayland it stays undocked.
class TZnHideForm : public QObject
{
    Q_OBJECT
public:
    // Attaches to the first window up the owner chain; nullptr and "未找到主窗体" without one.
    static TZnHideForm *attach(QObject *owner, QString *error = nullptr);
    ~TZnHideForm() override;

    int DockPos() const { return m_dockPos; }
    bool AutoDock() const { return m_autoDock; }
    void setAutoDock(bool on);
    bool AlwaysTop() const { return m_alwaysTop; }
    void setAlwaysTop(bool on);
    int EdgeSpace() const { return m_edgeSpace; }
    // Empty when taken, else why not (1 to 50).
    QString setEdgeSpace(int pixels);
    int ValidSpace() const { return m_validSpace; }
    // Empty when taken, else why not (5 to 50).
    QString setValidSpace(int pixels);

    bool isHidden() const { return m_hidden; }
    QWidget *form() const { return m_form; }
    // Whether this window system lets a program move its own windows.
    static bool platformAllowsDocking();
    // Test seam: the screen the window docks on (invalid: the window's own screen).
    void setScreenRect(const QRect &screen) { m_screenOverride = screen; }

    // What the event filter does, callable directly by tests that cannot move a real pointer.
    void formMoved();
    void mouseLeft();
    void mouseEntered();

signals:
    void DockEvent(int dockPos);
    // When connected, these replace the built-in hiding and showing.
    void OnHideForm(int dockPos);
    void OnShowForm(int dockPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TZnHideForm(QWidget *form);
    QRect screenRect() const;
    void place(const QRect &rect);

    QPointer<QWidget> m_form;
    int m_dockPos = 0;
    bool m_autoDock = false;
    bool m_alwaysTop = false;
    int m_edgeSpace = 3;
    int m_validSpace = 10;
    bool m_hidden = false;
    bool m_placing = false;
    QRect m_last;
    QRect m_screenOverride;
};
