#pragma once

#include <QDate>
#include <QDialog>

class OptionalDateEdit;
class QPushButton;

// Asks for the days of a download from a phone. Either box may stay empty: no limit on that side.
class TFSelectDownDate : public QDialog
{
    Q_OBJECT
public:
    explicit TFSelectDownDate(QWidget *parent = nullptr);

    // False when cancelled; an empty box gives a null date.
    static bool ask(QWidget *parent, QDate *begin, QDate *end);

    QDate beginDate() const;
    QDate endDate() const;

private:
    OptionalDateEdit *m_begin;
    OptionalDateEdit *m_end;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
