#pragma once

#include "customers/CustomerImport.h"

#include <QDialog>
#include <QPointer>

#include "core/ui/WorkbookChoice.h"

class QCheckBox;
class QComboBox;

class QLabel;
class QPushButton;
class QTableWidget;

// The customer import wizard: a workbook sheet, its titles mapped to customer fields, all rows
// into one category. Closes with Accepted after an import.
class TFNewImport : public QDialog
{
    Q_OBJECT
public:
    explicit TFNewImport(QWidget *parent = nullptr);

    // The wizard the merge dialog reports to.
    static TFNewImport *current();
    static void setCurrent(TFNewImport *wizard);

    void setMergeTarget(const QString &title);

    // The steps as the buttons run them, public for tests.
    void openFile(const QString &file);
    // Reads the sheet shown in the sheet box again.
    void loadSheet();
    void SB_ExcelClick();
    void SB_ComCellClick();
    void btnBeginImportClick();
    void btnHelpClick();

    QComboBox *sheetList() const { return cbbSheetName; }
    QComboBox *categoryList() const { return DBLTV_cat; }
    QCheckBox *mobileRule() const { return chkMobileNo; }
    QCheckBox *nameAndTelRule() const { return chkNameAndTel; }
    QTableWidget *mappingGrid() const { return DBGridEh2; }
    QTableWidget *previewGrid() const { return DBGE_list; }
    QString countText() const;
    const QList<CustomerImport::Field> &fields() const { return m_fields; }
    // Maps a field by its column; the title must be one of the sheet's or noTitle().
    void mapField(const QString &column, const QString &title);

private:
    void buildControls();
    bool takeSheet(const WorkbookChoice::Cells &cells);
    void clearSheet();
    void showSheet();
    void showMapping();
    void mergeColumns();

    QPushButton *SB_Excel;
    QComboBox *cbbSheetName;
    QTableWidget *DBGE_list;
    QLabel *lblCount;
    QTableWidget *DBGridEh2;
    QComboBox *DBLTV_cat;
    QCheckBox *chkMobileNo;
    QCheckBox *chkNameAndTel;
    QPushButton *SB_ComCell;
    QPushButton *btnBeginImport;
    QPushButton *btnHelp;
    QPushButton *btnClose;

    WorkbookChoice *m_workbook;
    CustomerImport::Sheet m_sheet;
    QList<CustomerImport::Field> m_fields;
    QString m_mergeTarget;
    static QPointer<TFNewImport> s_current;
};

// Picks the sheet columns to merge and the one they merge into.
class TFComCell : public QDialog
{
    Q_OBJECT
public:
    TFComCell(const QStringList &titles, QWidget *parent);

    void setTicked(const QString &title, bool ticked);
    QComboBox *targetList() const { return cbbNewCell; }
    void okClick();

private:
    QStringList m_titles;
    class QListWidget *m_list;
    QComboBox *cbbNewCell;
};
