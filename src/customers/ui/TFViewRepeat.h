#pragma once

#include "customers/DuplicateRules.h"

#include <QDialog>
#include <QList>

class GridView;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class RecordTableModel;

// Every customer that repeats another's mobile, name and telephone, name, telephone or
// e-mail, so the user can open and delete the surplus ones. Its result is OK after a deletion
// or a saved edit.
class TFViewRepeat : public QDialog
{
    Q_OBJECT
public:
    explicit TFViewRepeat(QWidget *parent = nullptr);

    RecordTableModel *model() const { return m_model; }
    void showRule(DuplicateRules::Rule rule);

private:
    void N_viewClick();
    void BB_deleteClick();
    void countRows();

    QList<QRadioButton *> m_rules; // in the order of DuplicateRules::Rule
    DuplicateRules::Rule m_rule = DuplicateRules::Rule::Mobile;
    GridView *DBGE_list;
    RecordTableModel *m_model;
    QLabel *ST_num;
    QPushButton *BB_delete, *BB_close;
    QMenu *PM_list;
    QAction *N_view, *N_delete;
    int m_result = QDialog::Rejected;
};
