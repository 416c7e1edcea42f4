#pragma once

#include <QDialog>

class GridView;
class QPushButton;
class RecordTableModel;

// "供应商信息维护": the suppliers sorted by number. Owned by the purchase editor, a double click
// hands the supplier over and closes; otherwise it opens the supplier editor. Returns 1 when a
// supplier was written, deleted or picked, else 2.
class TFManProvider : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFManProvider(QWidget *owner = nullptr);

    void locateProvider(const QString &providerId);
    int currentProviderId() const;
    int resultCode() const { return m_result; }
    RecordTableModel *listModel() const { return m_model; }

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openList();
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();
    void DBGE_listDblClick();

    RecordTableModel *m_model;
    GridView *DBGE_list;
    QPushButton *BB_append;
    QPushButton *BB_edit;
    QPushButton *BB_delete;
    QPushButton *BB_exit;
    int m_result = Unchanged;
};
