#pragma once

#include <QDialog>

class GoodsBatchModel;
class GridLayoutKeeper;
class QLabel;
class QPushButton;
class QTableView;

// "批量修改商品信息": an editable grid over the goods of one category, or of all. Nothing is
// written before 保存, and then everything or nothing. The modal result is 1 after a save,
// else 2.
class TFBatchGoodsLib : public QDialog
{
    Q_OBJECT
public:
    enum Result { Saved = 1, Unchanged = 2 };

    explicit TFBatchGoodsLib(QWidget *parent = nullptr);

    // -1 for all goods.
    void loadGoods(int goodsTypeId);
    GoodsBatchModel *batchModel() const { return m_model; }

    static QString layoutFileName() { return QStringLiteral("GLBatchGoods.ini"); }
    static QString layoutSection() { return QStringLiteral("Sec_kwq"); }

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCount();
    void btnBB_SaveClick();
    void deleteCurrentRows();
    void appendRow();

    QTableView *DBGE_list;
    QLabel *lblCount;
    QPushButton *btnBB_Save;
    QPushButton *btnBB_exit;
    GoodsBatchModel *m_model;
    GridLayoutKeeper *m_layout;
    int m_resultCode = Unchanged;
};
