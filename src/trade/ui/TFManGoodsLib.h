#pragma once

#include "common/KeyBurstDetector.h"
#include "trade/GoodsFilter.h"

#include <QColor>
#include <QDialog>

class GridFooter;
class GridLayoutKeeper;
class GridView;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class RecordTableModel;

// "商品库管理": the goods catalogue, and the goods picker of every trade window. An owner that
// implements GoodsPickTarget gets the goods picked by a double click, Enter or a scan with
// one match, and the window closes with 1; any other owner gets the goods editor. The modal
// result is 1 after a hand-over, else 2.
class TFManGoodsLib : public QDialog
{
    Q_OBJECT
public:
    enum Result { HandedOver = 1, Unchanged = 2 };

    explicit TFManGoodsLib(QWidget *owner = nullptr);
    ~TFManGoodsLib() override;

    // The goods that another window found for a typed number, name or barcode.
    void setListFilter(const GoodsFilter &filter);
    void locateGoodsNo(const QString &goodsNo);
    // Runs the search over the boxes, as 快速查找 does.
    void search();

    int resultCode() const { return m_resultCode; }
    int selectedTypeId() const { return m_typeId; }
    RecordTableModel *listModel() const { return m_model; }
    GridFooter *footer() const { return m_footer; }
    // The text colour of a list row, as drawn.
    QColor rowTextColour(int row, bool selected) const;

    static QString layoutFileName() { return QStringLiteral("GLGoodsLib.ini"); }
    static QString layoutSection() { return QStringLiteral("SecDefault"); }
    static QString layoutChangedText() { return QStringLiteral("商品列表布局已经改变，保存当前布局吗？"); }

    // Each opening reads its own bursts: an Enter in a picker just opened never ends the last one's.
    KeyBurstDetector &goodsBarcodeBuffer() { return m_barcode; }
    // The clock catalogues opened from now on read key gaps by; empty for the real one.
    static void setScannerClock(KeyBurstDetector::TickSource ticks);

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void buildMenus();
    void watchKeys(QWidget *widget);
    void loadTypeTree();
    void selectType(int goodsTypeId);
    void loadPinyinLookup();
    void openList(const GoodsFilter &filter);
    void reloadList(); // the same goods again, in the same order
    void showListState();
    void hideCostColumns();
    void warnAboutGoodsWithoutCost();
    int currentGoodsId() const;

    void TV_ClassLevelClick();
    void btnSearchClick();
    void btnClearClick();
    void goodsBarcodeArrived();
    void DBGE_listDblClick();
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();
    void btnBatchGoodsClick();
    void btnImportClick();
    void BB_exportClick();
    void SB_ManTypeClick();
    void N_AddTypeClick();
    void N_EditTypeClick();
    void N_DelTypeClick();
    void N_RestoreListClick();
    void N_ShowGreenListClick();
    void N_DoGoosPyClick();
    void updateGoodsMenu();
    void N_MonthSaleClick();
    void updateTypeMenu();
    void afterTypesChanged(int reselectTypeId);

    QTreeWidget *TV_ClassLevel;
    QPushButton *SB_ManType;
    QLineEdit *E_name;
    QLineEdit *E_No;
    QLineEdit *edtSize;
    QLineEdit *edtGoodsBar;
    QComboBox *E_GoodsPY;
    QCheckBox *chkShowRisk;
    QCheckBox *chkShowHaveGoods;
    QPushButton *btnSearch;
    QPushButton *btnClear;
    GridView *DBGE_list;
    GridFooter *m_footer;
    QLabel *lblCount;
    QPushButton *BB_append;
    QPushButton *BB_edit;
    QPushButton *BB_delete;
    QPushButton *btnBatchGoods;
    QPushButton *btnImport;
    QPushButton *BB_export;
    QPushButton *BB_exit;
    QMenu *PM_Goods;
    QMenu *PM_LibType;
    QAction *N_ADD;
    QAction *N_Edit;
    QAction *N_Delete;
    QAction *N_SaleDetail;
    QAction *N_BuyDetail;
    QAction *N_MonthSale;
    QAction *N_RestoreList;
    QAction *N_ShowGreenList;
    QAction *N_DoGoosPy;
    QAction *N_AddType;
    QAction *N_EditType;
    QAction *N_DelType;

    RecordTableModel *m_model;
    RecordTableModel *m_pinyinModel;
    GridLayoutKeeper *m_layout;
    int m_typeId = -1;
    int m_resultCode = Unchanged;
    KeyBurstDetector m_barcode;
    bool m_shown = false;
};
