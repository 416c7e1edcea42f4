#pragma once

#include "customers/HistorySearch.h"

#include <QDialog>

#include <functional>

class DateRangeButtons;
class GridLayoutKeeper;
class GridView;
class OptionalDateEdit;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class RecordTableModel;

namespace HistoryGrids {
class RecordsModel;
}

// The contact records of every customer, searched by customer data, record text and a range of
// registration (record view) or next-contact (reminder view) dates; edited, deleted, exported
// and printed. Only the view on show holds the rows.
class TFSearchHistory : public QDialog
{
    Q_OBJECT
public:
    explicit TFSearchHistory(QWidget *owner = nullptr);
    ~TFSearchHistory() override;

    // "查询" over the boxes and the dates as they stand.
    void search();
    // Both dates set and ticked, then the search (the dashboard's counters).
    void searchPeriod(const QDate &first, const QDate &last);

    bool isReminderView() const;
    GridView *recordGrid() const { return DBGEh_his; }
    GridView *reminderGrid() const { return DBGE_NoticeList; }
    // The grid on show and its rows.
    GridView *shownGrid() const;
    RecordTableModel *listModel() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    HistorySearch::Filters readFilters() const;
    void openStatement(const HistorySearch::Statement &statement);
    void loadShown(const std::function<bool(RecordTableModel *)> &load);
    void switchView();
    void clearQuery();
    void fromTomorrowOn();
    void editRecord();
    void deleteRecords();
    void clearRecords();
    void sendSms();
    void N_UpWifiClick();
    // The phone to send to: the one online, else the user's choice; empty when none.
    QString choosePhone();
    void exportRecords();
    void printRecords();
    void updateCommands();

    HistorySearch::Statement m_statement;

    QLineEdit *edtNotice, *E_CustomCompany, *E_customName, *E_subject, *E_customProvince, *E_companyAddress,
        *E_customCity, *E_whoDo, *E_howDo, *E_mobileNo;
    QLabel *lblDateType;
    OptionalDateEdit *DTPicker_Begin;
    OptionalDateEdit *DTPicker_End;
    DateRangeButtons *m_periods;
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4;
    QRadioButton *rbLoginList, *rbNoticeList;
    QPushButton *BB_find, *BB_clearQuery, *BB_edit, *BB_delete, *BB_report, *BB_print, *BitBtn1;
    QLineEdit *E_recCount;

    HistoryGrids::RecordsModel *m_records;
    HistoryGrids::RecordsModel *m_reminders;
    GridView *DBGEh_his;
    GridView *DBGE_NoticeList;
    GridLayoutKeeper *m_recordLayout;
    GridLayoutKeeper *m_reminderLayout;

    QMenu *PM_list;
    QAction *N_edit, *N_delete, *N_clear, *N_sms, *N_UpWifi;
};
