#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

class QLabel;
class QTimer;

// A borderless notice on top of its owner that closes itself after a while, or on a click.
// Made with new; it frees itself when it closes.
class TFBangShow : public QWidget
{
    Q_OBJECT
public:
    explicit TFBangShow(QWidget *owner = nullptr);

    // Shows " text " and closes after ms milliseconds.
    void showText(const QString &text, int ms);
    // Shows it with its top left corner there (global), rather than over its owner's centre.
    void showAt(const QPoint &topLeft);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLabel *lblTitle;
    QTimer *Timer1;
    std::optional<QPoint> m_anchor;
};
