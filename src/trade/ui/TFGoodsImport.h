#pragma once

#include "core/ui/WorkbookChoice.h"
#include "trade/GoodsImport.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// "导入商品资料": goods from a workbook sheet into one category, every row checked first, all
// rows stored at once. Result 1 after an import.
class TFGoodsImport : public QDialog
{
    Q_OBJECT
public:
    explicit TFGoodsImport(QWidget *parent = nullptr);

    // The file the file dialog would give.
    void openFile(const QString &file);
    // Reads the sheet shown in the sheet box again.
    void loadSheet();
    QString countText() const;

private:
    void buildControls();
    bool takeSheet(const WorkbookChoice::Cells &cells);
    void clearSheet();
    void showSheet();
    void showMapping();
    void btnBeginImportClick();

    QPushButton *SB_Excel;
    QComboBox *cbbSheetName;
    QTableWidget *DBGE_list;
    QLabel *lblCount;
    QList<QComboBox *> m_lists; // one per field, in field table order
    QComboBox *DBLTV_cat;
    QPushButton *btnBeginImport;
    QPushButton *btnClose;

    WorkbookChoice *m_workbook;
    GoodsImport::Sheet m_sheet;
    QList<GoodsImport::Field> m_fields;
};
