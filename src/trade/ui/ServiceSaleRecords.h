#pragma once

#include "customers/ServiceSales.h"

#include <QObject>

class GridFooter;
class GridLayoutKeeper;
class GridView;
class QAction;
class QMenu;
class QWidget;
class RecordTableModel;

// The record grid the service-sale list and search share: its columns and footers, its layout
// in GLCustomSale.ini, and the popup's edit, delete and clear. Each window adds its own
// popup items and says what 发短信 sends to.
class ServiceSaleRecords : public QObject
{
    Q_OBJECT
public:
    explicit ServiceSaleRecords(QWidget *window);

    GridView *grid() const { return m_grid; }
    GridFooter *footer() const { return m_footer; }
    RecordTableModel *model() const { return m_model; }
    QMenu *menu() const { return PM_list; }
    QAction *smsAction() const { return N_sms; }

    // The rows of the statement in its order.
    void load(const ServiceSales::Statement &statement);
    // The same rows read again newest first, back on row when given.
    void reload(int row = -1);

    // The layout saved in the file, if any; the close question.
    void restoreLayout();
    void askToSaveLayout();

    void editCurrent();
    void deleteSelected();
    void clearAll();

    // "人员信息编辑" on the customer, without a new customer or contact records.
    static void viewCustomer(QWidget *owner, int customId);
    // The single SMS composer on that number, its input taken as typed.
    static void composeSms(QWidget *owner, const QString &mobile);

signals:
    // A record was added, changed or deleted here.
    void changed();

private:
    void updateCommands();

    QWidget *m_window;
    RecordTableModel *m_model;
    GridView *m_grid;
    GridFooter *m_footer;
    GridLayoutKeeper *m_layout;
    QMenu *PM_list;
    QAction *N_edit, *N_delete, *N_clear, *N_sms;
};
