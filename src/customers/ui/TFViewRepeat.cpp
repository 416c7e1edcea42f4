/*
 * Lists customers that share a value under a chosen duplicate rule, and lets the user edit or
 * delete them in place. Each radio button calls showRule, which loads the rule's statement into
 * the model and sorts it so that repeated records stand together. Viewing a row opens the editor
 * and reloads the list after a save, while deleting takes just the removed rows out of the model.
 * The row count label follows the model's signals, and m_result gathers the dialog result that the
 * close button hands back.
 */
#include "customers/ui/TFViewRepeat.h"
#include "customers/ui/TFEditPerson.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "customers/CustomerDeletion.h"
#include "customers/ui/CustomerGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// CustomId is not among these columns, though the form reads it from the model for each edit and
// uses it as the key.
QList<GridColumn> repeatColumns()
{
    const auto t = [](const char *field, const char16_t *title) {
        return GridColumn::text(QLatin1String(field), QString::fromUtf16(title));
    };
    const auto d = [](const char *field, const char16_t *title) {
        return GridColumn::date(QLatin1String(field), QString::fromUtf16(title));
    };
    return {t("CustomProvince", u"省份"),  t("CustomCity", u"城市"),         t("CustomName", u"姓名"),
            t("CustomSex", u"性别"),       t("CustomAge", u"年龄"),          t("CustomNo", u"客户编号"),
            t("CustomCompany", u"公司名称"), t("CustomPart", u"所在部门"),   t("CustomPosition", u"职务"),
            t("customType", u"客户类型"),  t("mobileNo", u"手机号码"),       t("ContactTel", u"联系电话"),
            d("curDate", u"登记日期"),     t("ContactEmail", u"E-mail"),     t("CompanyAddress", u"公司地址"),
            t("customMemo", u"备注"),      d("AlarmDate", u"最后交流日期"),  d("beginDate", u"入会开始日期"),
            d("endDate", u"入会结束日期"), GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用")),
            d("CustomBirth", u"客户生日"), t("PersonId", u"身份证号码"),     t("userDefField1", u"OICQ"),
            t("userDefField2", u"MSN"),    t("userDefField3", u"电话区号"),  t("customweb", u"网址"),
            t("contactFax", u"公司传真"),  t("CustomWork", u"归属业务员"),   t("postCode", u"邮政编码"),
            t("MobileType", u"号码类型")};
}

} // namespace

TFViewRepeat::TFViewRepeat(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFViewRepeat"));
    setWindowTitle(QStringLiteral("重复记录列表"));
    resize(980, 560);
    auto *options = new QHBoxLayout;
    using R = DuplicateRules::Rule;
    // Paired by position with the rules in the loop below, so both lists must keep the same order
    // and length.
    const char *names[] = {"rbMobile", "rbNameTel", "rbName", "rbTel", "rbEmail"};
    int n = 0;
    // The loop has to follow the order of the enum, since showRule finds a button in m_rules by
    // int(rule).
    for (R rule : {R::Mobile, R::NameAndTelephone, R::Name, R::Telephone, R::Email}) {
        auto *option = new QRadioButton(DuplicateRules::caption(rule), this);
        option->setObjectName(QLatin1String(names[n++]));
        // Tied to clicked and not to toggled, because showRule checks the button itself and would
        // otherwise call itself again through the signal.
        connect(option, &QRadioButton::clicked, this, [this, rule] { showRule(rule); });
        options->addWidget(option);
        m_rules << option;
    }
    options->addStretch();

    m_model = new RecordTableModel(this);
    m_model->setColumns(repeatColumns());
    // rowOfKey finds rows by this field, which is how a customer is located again after a reload
    // or removal.
    m_model->setKeyField(QStringLiteral("CustomId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    DBGE_list->horizontalHeader()->setSectionsMovable(true);
    ST_num = new QLabel(this);
    ST_num->setObjectName(QStringLiteral("ST_num"));
    auto *note = new QLabel(QStringLiteral("特别说明：上图列表为所有的重复的记录，包括原记录，请检查后删除多余的，不要全部删除。"), this);
    note->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&X)"));

    PM_list = new QMenu(this);
    PM_list->setObjectName(QStringLiteral("PM_list"));
    N_view = PM_list->addAction(QStringLiteral("查看(&V)"), this, &TFViewRepeat::N_viewClick);
    N_view->setObjectName(QStringLiteral("N_view"));
    N_delete = PM_list->addAction(QStringLiteral("删除(&D)"), this, &TFViewRepeat::BB_deleteClick);
    N_delete->setObjectName(QStringLiteral("N_delete"));
    // Decided each time the menu opens, since the number of rows changes with every rule and
    // deletion.
    connect(PM_list, &QMenu::aboutToShow, this, [this] {
        for (QAction *action : {N_view, N_delete})
            action->setEnabled(m_model->rowCount() > 0);
    });
    DBGE_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt gives this position in viewport coordinates, so it's mapped from the
    // viewport and not from the grid, whose header would shift the menu.
    connect(DBGE_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_list->popup(DBGE_list->viewport()->mapToGlobal(at)); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ST_num);
    bottom->addWidget(note, 1);
    bottom->addWidget(BB_delete);
    bottom->addWidget(BB_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(DBGE_list, 1);
    layout->addLayout(bottom);
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, &TFViewRepeat::N_viewClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFViewRepeat::BB_deleteClick);
    connect(BB_close, &QPushButton::clicked, this, [this] { done(m_result); });
    // Both connections must stand before the first showRule below, or the label would miss the
    // first load.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFViewRepeat::countRows);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TFViewRepeat::countRows);

    m_rules.first()->setChecked(true);
    showRule(R::Mobile);
}

void TFViewRepeat::showRule(DuplicateRules::Rule rule)
{
    // Kept for N_viewClick, which reloads by the same rule after a save.
    m_rule = rule;
    m_rules.at(int(rule))->setChecked(true);
    // The optional delays the wait cursor until a slow rule asks for it, yet keeps it alive to the
    // end of the method, so the sorting is covered too.
    std::optional<WaitCursor> wait;
    if (DuplicateRules::isSlow(rule))
        wait.emplace();
    const RecordTableModel::LoadResult loaded = m_model->load(DuplicateRules::statement(rule));
    // The sort is skipped when the load fails; the rule stays chosen, so clicking it again
    // retries.
    if (!loaded) {
        Prompt::error(this, loaded.error);
        return;
    }
    // With the fields name and telephone the rows are sorted by telephone first and then by name.
    // Equal names keep their telephone order, which gives name, then telephone.
    const QStringList fields = DuplicateRules::sortFields(rule);
    // Stable sorts, the last key first.
    for (auto it = fields.crbegin(); it != fields.crend(); ++it)
        m_model->sort(m_model->columnOfField(*it), Qt::AscendingOrder);
}

void TFViewRepeat::countRows()
{
    ST_num->setText(QString::number(m_model->rowCount()));
}

void TFViewRepeat::N_viewClick()
{
    DBGE_list->setFocus();
    const int row = CustomerGrid::currentRow(DBGE_list, m_model);
    if (row < 0)
        return;
    // The id is taken before the reload, because the row number means nothing once the list has
    // been loaded and sorted again.
    const int customId = m_model->value(row, QStringLiteral("CustomId")).toInt();
    TFEditPerson editor;
    editor.setWindowTitle(QStringLiteral("编辑客户资料"));
    // exec runs only if EditState succeeded; a cancelled editor leaves the list and the result
    // untouched.
    if (!editor.EditState(QString::number(customId)) || editor.exec() != TFEditPerson::ResultSaved)
        return;
    showRule(m_rule);
    // After the edit the customer may no longer repeat another one and so be gone from the list;
    // rowOfKey is then negative and the first row is selected.
    const int again = m_model->rowOfKey(customId);
    DBGE_list->selectRecordRow(again < 0 ? 0 : again);
    m_result = QDialog::Accepted;
}

void TFViewRepeat::BB_deleteClick()
{
    DBGE_list->setFocus();
    // Checked before the question, so the user isn't asked to confirm a deletion with no current
    // row.
    if (CustomerGrid::currentRow(DBGE_list, m_model) < 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？\n\r\n\r删除后将不可恢复！"), QStringLiteral("警告"))
        != Prompt::Yes)
        return;
    // Collected before the model is touched, since removing rows changes the selection they come
    // from.
    const QList<int> ids = CustomerGrid::chosenCustomIds(DBGE_list, m_model);
    const CustomerDeletion::Outcome outcome = CustomerDeletion::remove(Database::connection(), ids);
    // Refusals, an error and deleted ids are handled independently, so a partly successful
    // deletion still reports its problems and drops the rows that are gone.
    for (const QString &refusal : outcome.refusals)
        Prompt::warn(this, refusal);
    if (!outcome.error.isEmpty())
        Prompt::error(this, outcome.error, QStringLiteral("警告"));
    // Each row is looked up afresh because a removal shifts those below it: once row 2 is gone,
    // the former row 5 is row 4.
    for (int customId : outcome.deleted)
        m_model->removeShownRow(m_model->rowOfKey(customId));
    m_result = QDialog::Accepted;
}
