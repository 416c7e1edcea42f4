#pragma once

#include "customers/CustomerFilter.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

// Adds conditions on the nine user-defined fields and on the age (by birth year) to the
// search window's condition, and hands the whole filter to the search window that owns it.
class TFSearchField : public QDialog
{
    Q_OBJECT
public:
    explicit TFSearchField(QWidget *owner = nullptr);

    void setBaseFilter(const CustomerFilter &filter) { m_base = filter; }
    CustomerFilter fieldFilter() const { return m_filter; }

signals:
    void fieldFilterChosen(const CustomerFilter &filter);

private:
    void loadFieldCaptions();
    void BQueryClick();

    QList<QLabel *> m_captions;   // lblMyField1 … lblMyField9
    QList<QLineEdit *> m_fields;  // DB_MyField1 … DB_MyField9
    QLineEdit *edtBegin, *edtEnd;
    QPushButton *BQuery, *BB_exit;
    CustomerFilter m_base = CustomerFilter::all();
    CustomerFilter m_filter = CustomerFilter::all();
};
