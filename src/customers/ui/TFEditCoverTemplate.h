#pragma once

#include "common/PrintFormTemplate.h"

#include <QDialog>

class QDoubleSpinBox;
class QPushButton;
class QTableWidget;
class QWidget;

// "修改信封模板": the envelope form's page size and its boxes in millimetres, with a preview
// that follows every change. Saved to the form file beside the program.
class TFEditCoverTemplate : public QDialog
{
    Q_OBJECT
public:
    // Which form the editor works on: its file, the caption, the fields it knows (for the hint)
    // and the paper's name in the labels.
    struct Target {
        QString path;
        QString caption;
        QString fieldsHint;
        QString paper;
    };
    static Target envelope();

    explicit TFEditCoverTemplate(QWidget *parent = nullptr);
    TFEditCoverTemplate(QWidget *parent, const Target &target);

    const PrintFormTemplate &form() const { return m_form; }

    enum Column { Field, Text, X, Y, Width, Height, Font, Size, Align, Pitch, ColumnCount };

private:
    void fillTable();
    void readTable();
    void btnAddBoxClick();
    void btnDeleteBoxClick();
    void btnSaveClick();

    Target m_target;
    PrintFormTemplate m_form;
    bool m_filling = false;
    QDoubleSpinBox *cxSE_width, *cxSE_height;
    QTableWidget *tblBoxes;
    QWidget *m_preview;
    QPushButton *btnAddBox, *btnDeleteBox, *btnSave, *btnClose;
};
