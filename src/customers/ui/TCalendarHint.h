#pragma once

#include <QStringList>
#include <QWidget>

// The pop-up that describes the day under the mouse. Lines of the form "label= value" show
// the label in red, followed by a colon, and the values aligned after the widest label.
class TCalendarHint : public QWidget
{
    Q_OBJECT
public:
    explicit TCalendarHint(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Shown with text, hidden without.
    void setText(const QString &text);
    QStringList labels() const { return m_labels; }
    QStringList values() const { return m_values; }

    int Alpha() const { return m_alpha; }
    void setAlpha(int alpha);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QStringList m_labels;
    QStringList m_values;
    int m_labelWidth = 0;
    int m_alpha = 255;
};
