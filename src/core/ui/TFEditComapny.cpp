#include "TFEditComapny.h"

#include "Prompt.h"
#include "TFMainFrm.h"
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
    auto add = [&](const char *name, const QString &label) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(320);
        form->addRow(label, edit);
        return edit;
    };
    DBE_CompanyName = add("DBE_CompanyName", QStringLiteral("公司名称"));
    DBE_CompanyTel = add("DBE_CompanyTel", QStringLiteral("电话"));
    DBE_CompanyFax = add("DBE_CompanyFax", QStringLiteral("传真"));
    DBE_Email = add("DBE_Email", QStringLiteral("电子邮件"));
    DBE_CompanyRemark = add("DBE_CompanyRemark", QStringLiteral("备注"));
    DBE_CompanyAddress = add("DBE_CompanyAddress", QStringLiteral("公司地址"));
    layout->addLayout(form);

    const QSqlDatabase db = Database::connection();
    if (!CompanyStore::hasRemarkColumn(db)) {
        form->labelForField(DBE_CompanyRemark)->hide();
        DBE_CompanyRemark->hide();
    }
    const auto loaded = CompanyStore::load(db);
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

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BB_Save = new QPushButton(QStringLiteral("保存(&S)"), this);
    BB_Save->setObjectName(QStringLiteral("BB_Save"));
    BB_exit = new QPushButton(QStringLiteral("关闭(&X)"), this);
    BB_exit->setObjectName(QStringLiteral("BB_exit"));
    buttons->addWidget(BB_Save);
    buttons->addWidget(BB_exit);
    layout->addLayout(buttons);
    connect(BB_Save, &QPushButton::clicked, this, &TFEditComapny::BB_SaveClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFEditComapny::BB_SaveClick()
{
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
    DM_ADOConn().setTitleName(company.companyName);
    if (TFMainFrm *main = TFMainFrm::instance())
        main->setBanner(company.companyName);
    accept();
}
