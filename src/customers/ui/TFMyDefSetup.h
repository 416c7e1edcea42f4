#pragma once

#include "customers/MyFields.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

// Names the nine user-defined customer fields and shows or hides them. The result is
// ResultSaved once the rows were written.
class TFMyDefSetup : public QDialog
{
    Q_OBJECT
public:
    enum { ResultSaved = 1, ResultCancelled = 2 };

    explicit TFMyDefSetup(QWidget *owner = nullptr);

public slots:
    void reject() override;

private:
    void load();
    QList<MyFieldRow> readGrid() const;
    void BB_SaveClick();

    QList<MyFieldRow> m_rows;
    int m_closeResult = ResultCancelled;
    QTableWidget *DBGE_list;
    QPushButton *BB_Save;
    QPushButton *BB_exit;
};
