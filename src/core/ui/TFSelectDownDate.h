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
    // dateLabel says what is downloaded: messages by default, calls for the call list.
    explicit TFSelectDownDate(QWidget *parent = nullptr, const QString &dateLabel = messagesLabel());

    // False when cancelled; an empty box gives a null date.
    static bool ask(QWidget *parent, QDate *begin, QDate *end, const QString &dateLabel = messagesLabel());

    static QString messagesLabel() { return QStringLiteral("短信日期自"); }
    static QString callsLabel() { return QStringLiteral("通话日期自"); }

    QDate beginDate() const;
    QDate endDate() const;

private:
    OptionalDateEdit *m_begin;
    OptionalDateEdit *m_end;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
