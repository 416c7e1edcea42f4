/*
 * Shows the stored company record in a form and writes the edited values back. The constructor
 * builds the fields and fills them once from CompanyStore::load; BB_SaveClick gathers them into a
 * fresh CompanyData and hands that to CompanyStore::save. Only a successful save passes the new
 * name on to the data module and closes the dialog as accepted. After a failed save the dialog
 * stays open with the typed text, so the user can try again.
 */
#include "TFEditComapny.h"

#include "FormKit.h"
#include "Prompt.h"
#include "core/CompanyData.h"
#include "core/Database.h"
#include "core/TDM_ADOConn.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditComapny::TFEditComapny(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditComapny"));
    setWindowTitle(QStringLiteral("公司名称编辑"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    DBE_CompanyName = FormKit::row(form, QStringLiteral("公司名称"), FormKit::edit(this, "DBE_CompanyName"));
    DBE_CompanyTel = FormKit::row(form, QStringLiteral("电话"), FormKit::edit(this, "DBE_CompanyTel"));
    DBE_CompanyFax = FormKit::row(form, QStringLiteral("传真"), FormKit::edit(this, "DBE_CompanyFax"));
    DBE_Email = FormKit::row(form, QStringLiteral("电子邮件"), FormKit::edit(this, "DBE_Email"));
    DBE_CompanyRemark = FormKit::row(form, QStringLiteral("备注"), FormKit::edit(this, "DBE_CompanyRemark"));
    DBE_CompanyAddress = FormKit::row(form, QStringLiteral("公司地址"), FormKit::edit(this, "DBE_CompanyAddress"));
    for (QLineEdit *edit : {DBE_CompanyName, DBE_CompanyTel, DBE_CompanyFax, DBE_Email, DBE_CompanyRemark, DBE_CompanyAddress})
        edit->setMinimumWidth(320);
    layout->addLayout(form);

    const QSqlDatabase db = Database::connection();
    // Label and field are hidden together, or the form would keep an orphaned caption. The edit
    // itself still exists, so filling and saving can use it without a null check.
    if (!CompanyStore::hasRemarkColumn(db)) {
        form->labelForField(DBE_CompanyRemark)->hide();
        DBE_CompanyRemark->hide();
    }
    const auto loaded = CompanyStore::load(db);
    // The two tests are separate on purpose: a result that is neither failed nor filled leaves the
    // fields blank without a message.
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    if (loaded) {
        const CompanyData &company = loaded.value();
        DBE_CompanyName->setText(company.companyName);
        DBE_CompanyTel->setText(company.companyTel);
        DBE_CompanyFax->setText(company.companyFax);
        DBE_Email->setText(company.email);
        DBE_CompanyRemark->setText(company.remark);
        DBE_CompanyAddress->setText(company.companyAddress);
    }

    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    layout->addLayout(FormKit::buttonRow({BB_Save, BB_exit}));
    connect(BB_Save, &QPushButton::clicked, this, &TFEditComapny::BB_SaveClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFEditComapny::BB_SaveClick()
{
    // Starts from a default record, not from the loaded one, so a member that is not copied from
    // the form below reaches save with its default value.
    CompanyData company;
    company.companyName = DBE_CompanyName->text();
    company.companyTel = DBE_CompanyTel->text();
    company.companyFax = DBE_CompanyFax->text();
    company.email = DBE_Email->text();
    company.remark = DBE_CompanyRemark->text();
    company.companyAddress = DBE_CompanyAddress->text();
    if (!CompanyStore::save(Database::connection(), company)) {
        Prompt::error(this, failedText());
        return;
    }
    Prompt::info(this, savedText());
    // Comes after the early return above, so the data module keeps the old name when the save
    // failed.
    DM_ADOConn().setTitleName(company.companyName);
    accept();
}
