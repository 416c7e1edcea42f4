#pragma once

#include "core/ui/WorkbookChoice.h"
#include "customers/ui/ImportFaults.h"
#include "messaging/SmsTemplateImport.h"

#include <QDialog>

class GridView;
class QComboBox;
class QLabel;
class QPushButton;
class RecordTableModel;

// "导入短信库": templates from one column of a workbook sheet into one category. Every row
// is checked before any is written; a too long text stops the import with a report beside
// the program. The modal result is 1 after an import, else 2.
class TFSmsImport : public QDialog
{
    Q_OBJECT
public:
    enum Result { Imported = 1, Unchanged = 2 };

    explicit TFSmsImport(QWidget *parent = nullptr);

    // The steps as the buttons run them.
    void SB_ExcelClick();
    void openFile(const QString &file);
    // Reads the sheet shown in the sheet box again.
    void loadSheet();
    void btnBeginImportClick();

    static QString faultFileName() { return ImportFaults::fileName(); }

public slots:
    void done(int result) override;

private:
    void buildControls();
    bool takeSheet(const WorkbookChoice::Cells &cells);
    void clearSheet();
    void showSheet();

    QPushButton *SB_Excel;
    QComboBox *cbbSheetName;
    GridView *DBGE_list;
    RecordTableModel *m_preview;
    QLabel *lblCount;
    QComboBox *cbbsmsContent;
    QComboBox *lcbbSmsClass;
    QPushButton *btnBeginImport;
    QPushButton *btnClose;

    WorkbookChoice *m_workbook;
    SmsTemplateImport::Sheet m_sheet;
    int m_resultCode = Unchanged;
};
