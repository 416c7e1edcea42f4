#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;
class QRadioButton;

// The default sort of the customer grids: two columns, each ascending or descending.
class TFDefaultCol : public QDialog
{
    Q_OBJECT
public:
    explicit TFDefaultCol(QWidget *parent = nullptr);

    // "无" and the grid's titles in grid order, into both lists.
    void setTitles(const QStringList &titles);
    // The field of the first grid column with a title.
    void setFieldNameOf(std::function<QString(const QString &)> fieldNameOf) { m_fieldNameOf = std::move(fieldNameOf); }
    void loadSortSettings();

private:
    void BB_SaveClick();

    QComboBox *CB_Sort1, *CB_Sort2;
    QRadioButton *RB_Asc1, *RB_Desc1, *RB_Asc2, *RB_Desc2;
    QPushButton *BB_Save, *BB_exit;
    std::function<QString(const QString &)> m_fieldNameOf;
};
