/*
 * Lists company names from the database and hands one back, both as the companyChosen signal and
 * through chosenCompany. The constructor fills the list without a search text; search and
 * showSimilarTo narrow it afterwards, and each of these paths ends in showNames. A button press or
 * the activation of a list entry leads to btnSelectClick, which closes the dialog as accepted.
 */
#include "customers/ui/TFSearchCompany.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/CustomerCompanies.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFSearchCompany::TFSearchCompany(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFSearchCompany"));
    setWindowTitle(QStringLiteral("单位名称查询"));
    resize(420, 460);
    E_company = FormKit::edit(this, "E_company");
    btnQuery = FormKit::button(this, "btnQuery", QStringLiteral("查询"));
    DBGE_list = new QListWidget(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    btnSelect = FormKit::button(this, "btnSelect", QStringLiteral("选中"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&C)"));
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("单位名称"), this));
    search->addWidget(E_company, 1);
    search->addWidget(btnQuery);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(DBGE_list, 1);
    layout->addWidget(new QLabel(QStringLiteral("说明：只有名称完全相同的单位才算同一个单位。"), this));
    layout->addWidget(new QLabel(QStringLiteral("查询时列出所有包含所填文字的单位名称。"), this));
    layout->addLayout(FormKit::buttonRow({btnSelect, btnClose}));
    connect(btnQuery, &QPushButton::clicked, this, &TFSearchCompany::btnQueryClick);
    connect(E_company, &QLineEdit::returnPressed, this, &TFSearchCompany::btnQueryClick);
    connect(btnSelect, &QPushButton::clicked, this, &TFSearchCompany::btnSelectClick);
    connect(DBGE_list, &QListWidget::itemActivated, this, &TFSearchCompany::btnSelectClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    const auto names = CompanyNames::containing(Database::connection());
    if (names.isFailed())
        Prompt::error(this, names.error());
    showNames(names.value());
}

void TFSearchCompany::showNames(const QStringList &names)
{
    DBGE_list->clear();
    DBGE_list->addItems(names);
    // Makes the first name current, so the select button works at once without a click in the
    // list.
    if (!names.isEmpty())
        DBGE_list->setCurrentRow(0);
}

// The search box is left alone, so pressing the query button after this searches by the box's own
// text and not by the company given here.
void TFSearchCompany::showSimilarTo(const QString &company)
{
    const auto names = CompanyNames::similarTo(Database::connection(), company);
    if (names.isFailed())
        Prompt::error(this, names.error());
    showNames(names.value());
}

void TFSearchCompany::search(const QString &company)
{
    E_company->setText(company);
    btnQueryClick();
}

void TFSearchCompany::btnQueryClick()
{
    const auto names = CompanyNames::containing(Database::connection(), E_company->text());
    // A failed query leaves the previous names in the list.
    if (names.isFailed()) {
        Prompt::error(this, names.error());
        return;
    }
    showNames(names.value());
    // search can run before the dialog is shown; focus moves to the results only once the window
    // is on screen.
    if (isVisible())
        DBGE_list->setFocus();
}

void TFSearchCompany::btnSelectClick()
{
    // An empty result has no current entry, so the dialog stays open.
    if (!DBGE_list->currentItem())
        return;
    // Stored before the signal and the accept, so a receiver and a caller reading chosenCompany
    // afterwards get the same name. Closing by the other button leaves the stored name as it was,
    // empty at first.
    m_chosen = DBGE_list->currentItem()->text();
    emit companyChosen(m_chosen);
    accept();
}
