#pragma once

#include <QDialog>

class GridFooter;
class GridView;
class OptionalDateEdit;
class QCheckBox;
class QLabel;
class QPushButton;
class RecordTableModel;

// "会员日志查询": the stored-value log of one customer or of all, with money spent and saved;
// deletes chosen rows in one transaction and exports the list.
class TFCardLogQuery : public QDialog
{
    Q_OBJECT
public:
    explicit TFCardLogQuery(QWidget *parent = nullptr);

    void setCustomId(int customId) { m_customId = customId; }
    void btnSearchClick();
    void N_DeleteClick();
    void N_DeleteAllClick();
    void BB_reportClick();

    GridView *grid() const { return DBGE_List; }

private:
    void search(bool allCustomers);
    void deleteSelected();

    int m_customId = 0;
    RecordTableModel *m_model;
    GridView *DBGE_List;
    GridFooter *m_footer;
    OptionalDateEdit *DE_Begin, *DE_End;
    QCheckBox *chkAllCard;
    QLabel *lblRecrdCount;
    QPushButton *btnSearch, *BB_delete, *BB_report, *BB_exit;
};
