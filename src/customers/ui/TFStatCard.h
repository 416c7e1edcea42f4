/*
 * Declares a dialog that runs its first statistic while being constructed; btnStatClick reloads
 * the model that printing and export then read.
 */
#pragma once

#include "core/ui/ShownFigures.h"

#include <QDialog>

class GridFooter;
class GridView;
class OptionalDateEdit;
class QPushButton;
class RecordTableModel;

// "会员卡统计": the stored-value log totalled by operation over a range of days.
class TFStatCard : public QDialog
{
    Q_OBJECT
public:
    explicit TFStatCard(QWidget *parent = nullptr);

    void btnStatClick();
    void BB_printClick();
    void BB_reportClick();
    GridView *grid() const { return DBGE_List; }

private:
    RecordTableModel *m_model;
    GridView *DBGE_List;
    GridFooter *m_footer;
    OptionalDateEdit *DE_Begin, *DE_End;
    QPushButton *btnStat, *BB_print, *BB_report, *BB_exit;
    // Groups m_model and m_footer, so a failed load is handled for both in one call.
    ShownFigures m_figures;
};
