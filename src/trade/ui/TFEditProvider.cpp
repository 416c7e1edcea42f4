/*
 * Edits one supplier on two pages, the basic data and a memo. The line edits are kept in m_fields
 * under their database column names, and loading, clearing and saving all go through that map
 * instead of naming each box. m_providerId says which row is open, 0 meaning one not stored yet:
 * startNew resets it, EditState sets it and save takes it from the database layer. Each way of
 * closing through reject returns m_result, which save sets to Changed.
 */
#include "TFEditProvider.h"

#include "TFManGoodsBuy.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "trade/ProviderBook.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QVBoxLayout>

TFEditProvider::TFEditProvider(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFEditProvider"));
    setWindowTitle(QStringLiteral("编辑供应商信息"));

    m_pages = new QTabWidget(this);
    auto *basic = new QWidget(m_pages);
    auto *basicLayout = new QVBoxLayout(basic);
    auto *form = new QFormLayout;
    basicLayout->addLayout(form);
    // The column name serves twice: as the key in m_fields, by which EditState and save find the
    // box, and after "DBE_" as the object name. A misspelt column would therefore load as an empty
    // box. The event filter is what lets Enter move on from these boxes.
    auto add = [this](QFormLayout *to, QWidget *parent, const char *column, const QString &label) {
        QLineEdit *edit = FormKit::edit(parent, QByteArray("DBE_") + column);
        edit->installEventFilter(this);
        m_fields.insert(QString::fromLatin1(column), edit);
        to->addRow(label, edit);
    };
    add(form, basic, "GProviderNo", QStringLiteral("供应商编号"));
    add(form, basic, "GProviderName", QStringLiteral("供应商名称"));
    add(form, basic, "GProviderAdd", QStringLiteral("供应商地址"));
    add(form, basic, "GWhatSale", QStringLiteral("主营产品"));
    add(form, basic, "GProviderLink", QStringLiteral("联系人"));
    add(form, basic, "GTel", QStringLiteral("联系电话"));
    add(form, basic, "GMobileNo", QStringLiteral("手机号码"));
    add(form, basic, "GFax", QStringLiteral("传真"));
    add(form, basic, "GEmail", QStringLiteral("电子邮件"));
    add(form, basic, "GWeb", QStringLiteral("网址"));
    auto *company = new QGroupBox(QStringLiteral("公司账号"), basic);
    auto *companyForm = new QFormLayout(company);
    // The names StrDef1 and StrDef2 do not tell their use; the labels do. StrDef2 holds the
    // company account and StrDef1, further down, the bank of the personal account.
    add(companyForm, company, "StrDef2", QStringLiteral("公司账户"));
    add(companyForm, company, "GOpenBank", QStringLiteral("开户银行"));
    add(companyForm, company, "GBankID", QStringLiteral("账号"));
    add(companyForm, company, "GRateID", QStringLiteral("税号"));
    auto *personal = new QGroupBox(QStringLiteral("个人账号"), basic);
    auto *personalForm = new QFormLayout(personal);
    add(personalForm, personal, "GbankName", QStringLiteral("账户名"));
    add(personalForm, personal, "StrDef1", QStringLiteral("开户银行"));
    add(personalForm, personal, "GbankCard", QStringLiteral("账号"));
    basicLayout->addWidget(company);
    basicLayout->addWidget(personal);
    m_pages->addTab(basic, QStringLiteral("基本信息"));

    auto *memo = new QWidget(m_pages);
    auto *memoLayout = new QVBoxLayout(memo);
    DBM_GRemark = new QPlainTextEdit(memo);
    DBM_GRemark->setObjectName(QStringLiteral("DBM_GRemark"));
    memoLayout->addWidget(new QLabel(QStringLiteral("备注记事（不超过4000字）"), memo));
    memoLayout->addWidget(DBM_GRemark);
    m_pages->addTab(memo, QStringLiteral("备注"));
    // setPlainText emits textChanged again, so this runs a second time inside itself. It ends
    // there: a text one character over the limit is cut to exactly remarkLimit, which the nested
    // call no longer finds too long.
    connect(DBM_GRemark, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = DBM_GRemark->toPlainText();
        if (text.size() > ProviderBook::remarkLimit)
            DBM_GRemark->setPlainText(text.left(ProviderBook::remarkLimit));
    });

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_save = FormKit::button(this, "BB_save", QStringLiteral("保存(&S)"));
    SB_BuyList = FormKit::button(this, "SB_BuyList", QStringLiteral("该供应商的供应记录"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    // There are no purchases to list before a stored supplier is open; EditState enables the
    // button.
    SB_BuyList->setEnabled(false);
    for (QPushButton *b : {BB_append, BB_save, SB_BuyList, BB_exit})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_save, SB_BuyList, BB_exit}));

    connect(BB_append, &QPushButton::clicked, this, &TFEditProvider::startNew);
    connect(BB_save, &QPushButton::clicked, this, [this] { save(); });
    connect(BB_exit, &QPushButton::clicked, this, &TFEditProvider::reject);
    connect(SB_BuyList, &QPushButton::clicked, this, &TFEditProvider::SB_BuyListClick);
}

void TFEditProvider::clearFields()
{
    // as_const keeps the loop from detaching, that is copying, the shared Qt container.
    for (QLineEdit *edit : std::as_const(m_fields))
        edit->clear();
    DBM_GRemark->clear();
}

void TFEditProvider::startNew()
{
    // With 0 here the next save does not touch the supplier shown before.
    m_providerId = 0;
    clearFields();
    SB_BuyList->setEnabled(false);
    // The first page has to be in front before its number box can take the focus.
    m_pages->setCurrentIndex(0);
    field(QStringLiteral("GProviderNo"))->setFocus();
}

bool TFEditProvider::EditState(const QString &providerId)
{
    const auto row = ProviderBook::load(Database::connection(), providerId.toInt());
    // A failed query is shown to the user, a supplier that does not exist is not; the caller gets
    // false for both. The id and the boxes change only after this point.
    if (!row) {
        if (row.isFailed())
            Prompt::error(this, row.error());
        return false;
    }
    m_providerId = providerId.toInt();
    // The keys double as column names of the record. A null column becomes an empty text.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        it.value()->setText(row.value().value(it.key()).toString());
    DBM_GRemark->setPlainText(row.value().value(QStringLiteral("GRemark")).toString());
    BB_append->hide();
    SB_BuyList->setEnabled(true);
    return true;
}

bool TFEditProvider::save()
{
    SqlValues values;
    // editedColumns decides what is written. GRemark lives in the memo box; any other column
    // listed there needs a line edit added under the same name in the constructor.
    for (const QString &column : ProviderBook::editedColumns()) {
        if (column == QLatin1String("GRemark"))
            values << qMakePair(column, QVariant(DBM_GRemark->toPlainText()));
        else
            values << qMakePair(column, QVariant(field(column)->text()));
    }
    const auto saved = ProviderBook::save(Database::connection(), m_providerId, values);
    if (!saved) {
        Prompt::error(this, QStringLiteral("无法保存供应商信息。\n\r\n\r保存出错。"));
        return false;
    }
    // Keeping the returned id makes a second save of a new supplier go to the row just stored
    // instead of passing 0 again.
    m_providerId = saved.value();
    m_result = Changed;
    Prompt::info(this, QStringLiteral("保存完成！"));
    return true;
}

bool TFEditProvider::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on to the next field; the memo keeps its line breaks.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true afterwards swallows the key, so neither the box nor the dialog acts
            // on Enter as well.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// 关闭, Esc and the title bar come through here. Calling done directly returns m_result in place of
// the usual Rejected, so the caller learns of a save.
void TFEditProvider::reject()
{
    done(m_result);
}

void TFEditProvider::SB_BuyListClick()
{
    // Guards the call as well as the disabled button does: without a stored id there is nothing to
    // look up.
    if (m_providerId <= 0)
        return;
    TFManGoodsBuy purchases(this);
    // The caption takes the name as it stands in the box, even if not saved yet, while the
    // purchases are found by id.
    purchases.setWindowTitle(QStringLiteral("供应商：") + field(QStringLiteral("GProviderName"))->text() + QStringLiteral(" 的供应记录"));
    purchases.showProviderBuys(QString::number(m_providerId));
    purchases.exec();
}
