#pragma once

#include "common/CsvReader.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

// The buyers of a shop's order file turned into customers of one category.
class TFImportBuyer : public QDialog
{
    Q_OBJECT
public:
    explicit TFImportBuyer(QWidget *parent = nullptr);

    // The steps as the buttons run them, public for tests.
    void SB_CSVClick();
    bool openFile(const QString &file);
    void filterRows(int mode); // 0 all, 1 containing, 2 not containing Edit1
    void hideSelectedRows();
    void btnBeginImportClick();

    QTableWidget *grid() const { return DBGridEh1; }
    QComboBox *categoryList() const { return DBLTV_cat; }

private:
    bool reload();
    void showRows();
    QList<int> listedRows() const;

    CsvReader::Table m_table;
    bool m_open = false;
    QPushButton *SB_CSV, *btnBeginImport, *BB_exit;
    QComboBox *DBLTV_cat;
    QCheckBox *CB_RepeatEmail;
    QLineEdit *Edit1;
    QTableWidget *DBGridEh1;
    QLabel *lblCount;
    QMenu *m_menu;
};
