#pragma once

#include "devices/CallLog.h"

#include <QDialog>

class DateRangeButtons;
class GridLayoutKeeper;
class GridView;
class OptionalDateEdit;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class RecordTableModel;

// The call log: every call the program saw, with its customer, searched, played, deleted,
// printed, and a Wi-Fi phone's call list downloaded into it.
class TFSearchTel : public QDialog
{
    Q_OBJECT
public:
    explicit TFSearchTel(QWidget *owner = nullptr);
    ~TFSearchTel() override;

    // "查询" over the boxes as they stand.
    void btnStatClick();
    void btnClearClick();
    // One customer's calls, the search panel hidden.
    void showCustomerCalls(int customId);
    // Today's calls of a direction of the list (1 "来电", 2 "去电"), as the dashboard opens them.
    void showTodayCalls(int directionIndex);

    void N_CopyClick();
    void N_PlayOggClick();
    void N_deleteClick();
    void N_DownWifiCallsClick();
    void btnPringtAllClick();

    GridView *grid() const { return DBGEh_tel; }
    RecordTableModel *model() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    CallLog::Filters readFilters() const;
    void openStatement(const CallLog::Statement &statement);
    void updateMenu();
    void viewCustomer();

    OptionalDateEdit *DE_Begin, *DE_End;
    DateRangeButtons *m_periods;
    QComboBox *cbbFromTo, *cbbIsRecord;
    QLineEdit *edtTelNo, *edtCustomName, *edtCompanyName, *edtCity, *edtProvince;
    QPushButton *btnStat, *btnClear, *btnPringtAll, *btnClose;
    QLabel *lblCount;
    QWidget *Panel1;
    GridView *DBGEh_tel;
    class CallsModel;
    CallsModel *m_model;
    GridLayoutKeeper *m_layout;

    QMenu *pmList;
    QAction *N_viewCustom, *N_Copy, *N_PlayOgg, *N_delete, *N_DownWifiCalls;
};
