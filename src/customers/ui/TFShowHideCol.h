#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

// Chooses the grid columns to hide; OK writes the ticked titles to temp.ini, and only when a
// tick changed.
class TFShowHideCol : public QDialog
{
    Q_OBJECT
public:
    explicit TFShowHideCol(QWidget *parent = nullptr);

    // The grid's titles in grid order, ticked where hidden.
    void setTitles(const QStringList &titles, const QStringList &hidden);

private:
    void btnOkClick();

    QListWidget *CLB_Title;
    QPushButton *btnOk, *btnCancel;
    bool m_changed = false;
};
