#pragma once

#include "customers/ContactHistory.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>

class GridFooter;
class GridView;
class MarkedRowModel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class RecordTableModel;

// Takes a stay-on-top editor out of the topmost layer while another window is open over it.
class Lowered
{
public:
    explicit Lowered(QDialog *editor)
        : m_editor(editor)
        , m_wasOnTop(editor->windowFlags() & Qt::WindowStaysOnTopHint)
    {
        if (m_wasOnTop)
            setOnTop(false);
    }
    ~Lowered()
    {
        if (m_wasOnTop && m_editor)
            setOnTop(true);
    }

private:
    void setOnTop(bool onTop)
    {
        const bool shown = m_editor->isVisible();
        m_editor->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown)
            m_editor->show();
    }
    QPointer<QDialog> m_editor;
    bool m_wasOnTop;
};

// The customer editor's lower pages about a saved customer (contact records, special
// reminders, memos, sales lines) and its count buttons, which open the windows acting on the
// customer. In add mode everything here is disabled.
class ContactHistoryTabs : public QObject
{
    Q_OBJECT
public:
    // Puts the four pages first into pages; the count buttons go into countPanel().
    ContactHistoryTabs(QDialog *editor, QTabWidget *pages);

    QWidget *countPanel() const { return m_countPanel; }

    struct Customer {
        int customId = -1;
        QString name;
        QString mobileNo;
        QString email;
    };
    // A saved customer: lists and counts read again.
    void showCustomer(const Customer &customer);
    // A customer not saved yet.
    void clear();
    // The contact records are shown only: none added, changed or deleted from here.
    void lockContactRecords();

    // The stay-on-top editor of an incoming call: out of the topmost layer while another window
    // is open over it (lowered), or for good.
    static void toNormalWindow(QDialog *editor);

protected:
    // Ctrl + double click on the editor's background opens the customer search.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHistoryPage(const char *name, GridView *&grid, RecordTableModel *model,
                              std::initializer_list<QPushButton *> buttons);
    void buildSalePage();
    void buildCountPanel();

    void reloadHistory(ContactHistory::Kind kind, const QVariant &locateKey = {});
    void updateCaption(ContactHistory::Kind kind);
    // roundOldTotal: the old sales' total in whole units, as after a return from them.
    void recount(bool roundOldTotal = false);
    void searchSales();
    void openOldSales();

    void addFollowUp();
    void editFollowUp();
    void addNotice();
    void editNotice();
    void addMemo();
    void editMemo();
    void deleteRow(ContactHistory::Kind kind);
    void openSentMails();
    void openCalls();
    void openSmsList(const std::function<void(QWidget *, const QString &, const QString &)> &open,
                     const QString &titleEnd);
    void openSmsComposer();
    void openMailComposer();

    QDialog *m_editor;
    QTabWidget *m_pages;
    QWidget *m_countPanel = nullptr;
    Customer m_customer;
    bool m_contactRecordsLocked = false;

    MarkedRowModel *m_trace;
    RecordTableModel *m_notice;
    RecordTableModel *m_remark;
    MarkedRowModel *m_sales;

    QWidget *tsTrace;
    QWidget *tsNotice;
    QWidget *tsRemark;
    QWidget *tsSaleList;
    GridView *DBGE_slave = nullptr;
    GridView *DBGE_Notice = nullptr;
    GridView *DBGE_Remark = nullptr;
    GridView *DBGE_list = nullptr;
    GridFooter *m_saleFooter = nullptr;
    QPushButton *BB_appendComm;
    QPushButton *BB_editComm;
    QPushButton *BB_deleteComm;
    QPushButton *btnAppNotice;
    QPushButton *btnEditNotice;
    QPushButton *btnDelNotice;
    QPushButton *btnAppRemark;
    QPushButton *btnEditRemark;
    QPushButton *btnDelRemark;
    QComboBox *cbbE_name;
    QLineEdit *E_No;
    QPushButton *btnSearch;

    QPushButton *SB_Sms;
    QPushButton *SB_Recieve;
    QPushButton *SB_Email;
    QPushButton *SB_TelHis;
    QPushButton *SB_saleHis;
    QPushButton *BB_sms;
    QPushButton *lbl_Email;
};
