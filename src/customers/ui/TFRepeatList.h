#pragma once

#include <QDialog>
#include <QVariantList>

class GridView;
class QPushButton;
class RecordTableModel;

// The customers that look like the one being typed into the editor. A double-click opens one
// of them in a second editor; a save there reloads the list and counts as a save of the
// editor that showed it (customerSaved).
class TFRepeatList : public QDialog
{
    Q_OBJECT
public:
    explicit TFRepeatList(QWidget *owner = nullptr);

    // Replaces the list's statement and reads its rows; false with the error when it fails.
    bool setQuery(const QString &sql, const QVariantList &args = {}, QString *error = nullptr);
    int rowCount() const;

signals:
    void customerSaved();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void DBGE_listDblClick();

    RecordTableModel *m_model;
    GridView *DBGE_list;
    QPushButton *btnClose;
    bool m_warned = false;
};
