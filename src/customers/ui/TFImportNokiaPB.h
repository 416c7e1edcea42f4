#pragma once

#include "common/PhoneBookPacket.h"

#include <QDialog>

class GridView;
class QComboBox;
class QLabel;
class QPushButton;
class RecordTableModel;

// A downloaded phone book (pbclientxml.xml in the program folder) shown and filed as
// customers under one category. Closes with Accepted once the import was tried.
class TFImportNokiaPB : public QDialog
{
    Q_OBJECT
public:
    explicit TFImportNokiaPB(QWidget *owner = nullptr);

    // The download's phone kind (1-5) fixes the columns its phones fill.
    void setPhoneKind(int phoneKind);
    void setWindowsMobileColumns();
    void setAndroidColumns();

    void btnImportClick();

    GridView *grid() const { return DBGridEh1; }
    RecordTableModel *listModel() const { return m_model; }
    QComboBox *categoryList() const { return DBLTV_cat; }

private:
    void buildControls();
    void loadList();
    void loadCategories();
    void retitle(const QString &field, const QString &title);
    void hideField(const QString &field);

    GridView *DBGridEh1;
    RecordTableModel *m_model;
    QLabel *lblCount;
    QComboBox *DBLTV_cat;
    QPushButton *btnImport, *btnClose;
    QList<PhoneBookPacket::Row> m_entries;
};
