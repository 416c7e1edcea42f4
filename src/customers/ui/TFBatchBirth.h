#pragma once

#include <QDialog>

class BatchBirthdays;
class CustomerFilter;
class GridView;
class QLabel;
class QPushButton;

// "批量修改生日": the birthday data of the customer list's customers without a birthday reminder,
// edited in one grid, and their reminders made on save.
class TFBatchBirth : public QDialog
{
    Q_OBJECT
public:
    enum { ResultSaved = 1, ResultCancelled = 2 };

    explicit TFBatchBirth(QWidget *parent = nullptr);
    ~TFBatchBirth() override;

    // Before exec(): the list's current customers; a failed load is told at once.
    bool loadCustomers(const CustomerFilter &filter);

    void done(int) override;

private:
    void btnPredayClick();
    void btnSaveClick();
    void showCount();

    BatchBirthdays *m_batch;
    GridView *DBGE_List;
    QLabel *lblCount;
    QPushButton *btnAllGl, *btnAllCnNl, *btnPreday, *btnSave, *btnClose;
    int m_result = ResultCancelled;
};
