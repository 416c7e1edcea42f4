/*
 * Edits the table of bill styles, one row of name and report file for each. The constructor fills
 * the rows from the stored table, or with default names when nothing is stored. btnOKClick()
 * collects the rows, has them checked, and closes with 1 only after they are saved. m_names and
 * m_files run parallel to the styles, so one index serves all three.
 */
#include "TFBillStyle.h"

#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "trade/BillStyles.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFBillStyle::TFBillStyle(QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("报表文件样式名称与文件"));
    const BillStyles stored = BillStyles::load();
    const QStringList free = BillStyles::freeTemplates(BillStyles::reportFolder());
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("样式名称"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("报表文件"), this), 0, 2);
    for (int i = 0; i < BillStyles::count; ++i) {
        // Object names count from 1 while the index counts from 0: row 0 holds Edit1 and cbbBill1,
        // and sits in grid row 1 under the headings.
        QLineEdit *name = FormKit::edit(this, QStringLiteral("Edit%1").arg(i + 1));
        QComboBox *file = FormKit::comboBox(this, QStringLiteral("cbbBill%1").arg(i + 1));
        // Rows below firstFree have a fixed report, shown in a disabled box as its only entry; the
        // others choose among the free templates.
        if (i < BillStyles::firstFree) {
            file->addItem(BillStyles::fixedFiles().at(i));
            file->setEnabled(false);
        } else {
            file->addItems(free);
            // Qt selects the first item added to an empty box, which would look like a choice
            // already made.
            file->setCurrentIndex(-1);
        }
        if (stored.fromFile) {
            const BillStyles::Style &style = stored.styles.at(i);
            name->setText(style.name);
            // An empty stored file is looked up as 无. A report no longer among the templates is
            // not found, and index -1 leaves the box blank.
            if (i >= BillStyles::firstFree)
                file->setCurrentIndex(file->findText(style.file.isEmpty() ? QStringLiteral("无") : style.file));
        }
        grid->addWidget(new QLabel(QStringLiteral("样式%1").arg(i + 1), this), i + 1, 0);
        grid->addWidget(name, i + 1, 1);
        grid->addWidget(file, i + 1, 2);
        m_names << name;
        m_files << file;
    }
    if (!stored.fromFile) {
        // Only the styles with fixed reports get default names; the free rows start blank.
        for (int i = 0; i < BillStyles::firstFree; ++i)
            m_names.at(i)->setText(BillStyles::defaults().styles.at(i).name);
    }
    auto *ok = FormKit::button(this, "btnOK", QStringLiteral("确定(&O)"));
    auto *cancel = FormKit::button(this, "btnCancel", QStringLiteral("取消(&C)"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(FormKit::buttonRow({ok, cancel}));
    connect(ok, &QPushButton::clicked, this, &TFBillStyle::btnOKClick);
    // Cancel gives 2, while Esc goes through QDialog::reject() and gives 0, so callers should test
    // for 1.
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TFBillStyle::btnOKClick()
{
    QList<BillStyles::Style> styles;
    for (int i = 0; i < BillStyles::count; ++i)
        styles << BillStyles::Style{m_names.at(i)->text(), m_files.at(i)->currentText()};
    // The check sees the texts as shown, with 无 still in them; the first problem returned puts the
    // focus on the name of its row.
    if (const auto problem = BillStyles::check(styles)) {
        Prompt::warn(this, problem->text, QStringLiteral("提示"));
        m_names.at(problem->index)->setFocus();
        return;
    }
    BillStyles table;
    table.styles = styles;
    // Reverses the constructor's mapping: 无 exists on screen only and is stored as an empty file.
    for (BillStyles::Style &style : table.styles) {
        if (style.file == QStringLiteral("无"))
            style.file.clear();
    }
    QString error;
    if (!table.save(BillStyles::filePath(), &error)) {
        Prompt::error(this, error);
        return;
    }
    Prompt::info(this, QStringLiteral("保存完成！"));
    done(1);
}
