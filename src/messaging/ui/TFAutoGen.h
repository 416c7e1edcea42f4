#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// "自动生成号码": a run of mobile numbers from a head, a middle and a range of endings, narrowed
// by ending patterns, queued with one text. Shown modally; closes once the numbers are queued.
class TFAutoGen : public QDialog
{
    Q_OBJECT
public:
    explicit TFAutoGen(QWidget *owner = nullptr);

    void B_addClick();
    void BB_saveClick();
    void SB_SelectAllClick();
    void clearClick();
    void exportClick();

private:
    void buildControls();
    void showCount();

    QLineEdit *E_head, *E_area, *E_begin, *E_end, *E_type, *E_recCount;
    QCheckBox *CB_Last4, *CB_all4;
    QList<QCheckBox *> m_patterns; // in the order they are tried
    QToolButton *SB_SelectAll;
    QPlainTextEdit *M_gen, *M_sms;
    QLabel *ST_showNum;
    QPushButton *B_add, *BB_save;
    QMenu *m_genMenu;
};
