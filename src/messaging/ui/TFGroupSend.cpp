/*
 * Builds a dialog that moves customers between two grids, a filtered customer list on the left and
 * the staged recipients on the right, and queues one text for the staged rows. The staging table
 * in the database is the shared state: adding and removing write to it through GroupSmsStaging,
 * and the right-hand grid is then read back from it. Filter changes funnel into openList, which
 * builds a fresh query from the current widget states. BB_SaveClick checks the text against the
 * chosen salutation type before SmsQueue moves the staged rows out. Leaving the dialog goes
 * through done, which clears whatever is still staged.
 */
#include "TFGroupSend.h"

#include "SmsComposerOpeners.h"
#include "TFManSmsLib.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "customers/CategoryTree.h"
#include "customers/ui/DropDownComboBox.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSearchPerson.h"
#include "messaging/GroupSmsStaging.h"
#include "messaging/SmsQueue.h"
#include "messaging/SmsText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Placeholder in plain ASCII that stands for the salutation in the message. The hint label and the
// warnings in BB_SaveClick spell the same characters out by hand, so a change here has to be made
// there too.
const QString salutationMark = QStringLiteral("?%?");

// The parent passed in owns the label, as with the two helpers below, so nothing here is deleted
// by hand. The object name lets findChild reach the widget.
QLabel *namedLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QRadioButton *radio(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QAction *action(QWidget *parent, const char *name, const QString &text)
{
    auto *made = new QAction(text, parent);
    made->setObjectName(QLatin1String(name));
    return made;
}

// The rows chosen in a grid: the selected ones, else the current one.
QList<int> chosenRows(GridView *grid, bool all)
{
    // An empty grid gives an empty list, which callers take as nothing to do. Otherwise the result
    // holds at least one row, because row 0 stands in when the grid reports none to act on.
    RecordTableModel *model = grid->recordModel();
    if (model->rowCount() == 0)
        return {};
    // Selecting everything first lets the "all" buttons share the path of the single ones:
    // rowsToActOn then reads the selection just made. The callers clear that selection once their
    // work has gone through.
    if (all)
        grid->selectAll();
    QList<int> rows = grid->rowsToActOn();
    if (rows.isEmpty())
        rows << 0;
    return rows;
}

} // namespace

TFGroupSend::TFGroupSend(QWidget *owner)
    : QDialog(owner)
    , m_tree(new CategoryTreeModel(this))
    , DBLTV_cat(FormKit::comboBox(this, "DBLTV_cat"))
    , RB_lt(radio(this, "RB_lt", QStringLiteral("联通")))
    , RB_yd(radio(this, "RB_yd", QStringLiteral("移动")))
    , RB_all(radio(this, "RB_all", QStringLiteral("全部")))
    , SE_Hour(new QSpinBox(this))
    , DBGE_list(new GridView(this))
    , DBGE_wait(new GridView(this))
    , m_customers(new RecordTableModel(this))
    , m_staged(new RecordTableModel(this))
    , lblCount(namedLabel(this, "lblCount", QStringLiteral("记录数：0")))
    , E_recCount(FormKit::edit(this, "E_recCount"))
    , edtCustomName(FormKit::edit(this, "edtCustomName"))
    , B_add(FormKit::button(this, "B_add", QStringLiteral(">")))
    , B_selectAll(FormKit::button(this, "B_selectAll", QStringLiteral(">>")))
    , B_delete(FormKit::button(this, "B_delete", QStringLiteral("<")))
    , B_deleteAll(FormKit::button(this, "B_deleteAll", QStringLiteral("<<")))
    , B_allPerson(FormKit::button(this, "B_allPerson", QStringLiteral("所有未发客户")))
    , btnSearch(FormKit::button(this, "btnSearch", QStringLiteral("查找")))
    , BB_Save(FormKit::button(this, "BB_Save", QStringLiteral("确定(&S)")))
    , M_sms(new QPlainTextEdit(this))
    , ST_showNum(namedLabel(this, "ST_showNum", QStringLiteral("(英文：0/160)")))
    , ST_Header(namedLabel(this, "ST_Header", QStringLiteral("小提示：编辑的短信内容中的英文字符串?%?将替换称呼。")))
    , lbl_postion(namedLabel(this, "lbl_postion", QStringLiteral("小提示：职务为空时，系统自动将职务填充为经理。")))
    , cxCB_head(new DropDownComboBox(this))
    , chkNick(FormKit::checkBox(this, "chkNick", QStringLiteral("有昵称的客户自动忽略其它称呼类型")))
    , btnSmsLib(new QToolButton(this))
    , PM_sms(new QMenu(this))
{
    // The order below matters. The controls must exist before a load writes its row count into
    // them, and loadCategories fills the tree and resets m_categoryId, both of which openList
    // reads. openStaged comes last and shows rows the opener may already have staged.
    setObjectName(QStringLiteral("TFGroupSend"));
    setWindowTitle(QStringLiteral("群发短信"));
    buildControls();
    WaitCursor wait;
    loadCategories();
    openList();
    openStaged();
}

void TFGroupSend::buildControls()
{
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_wait->setObjectName(QStringLiteral("DBGE_wait"));
    M_sms->setObjectName(QStringLiteral("M_sms"));
    cxCB_head->setObjectName(QStringLiteral("cxCB_head"));
    btnSmsLib->setObjectName(QStringLiteral("btnSmsLib"));
    PM_sms->setObjectName(QStringLiteral("PM_sms"));
    SE_Hour->setObjectName(QStringLiteral("SE_Hour"));
    SE_Hour->setRange(0, 9999);
    // Set before the signals are connected at the end of this method, so the starting value does
    // not trigger a query while the dialog is still being built. The same holds for the radio
    // button and the salutation list below.
    SE_Hour->setValue(24);
    RB_all->setChecked(true);
    DBLTV_cat->setPlaceholderText(QStringLiteral("请选择目录"));
    E_recCount->setReadOnly(true);
    // The position in this list is the salutation type used throughout: 0 means none chosen,
    // showSalutationHints tests for 2 and 4, and BB_SaveClick hands the index to the queue.
    // Reordering the items changes the meaning of those numbers.
    cxCB_head->addItems(SmsSalutation::items());
    chkNick->setChecked(true);
    btnSmsLib->setText(QStringLiteral("短信库..."));
    btnSmsLib->setAutoRaise(true);
    ST_Header->hide();
    lbl_postion->hide();
    M_sms->setToolTip(QStringLiteral("右键弹出菜单可选择插入称呼"));

    m_customers->setColumns({GridColumn::text(QStringLiteral("NodeName"), QStringLiteral("所属目录")),
                             GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
                             GridColumn::text(QStringLiteral("CustomSex"), QStringLiteral("性别")),
                             GridColumn::text(QStringLiteral("CustomPosition"), QStringLiteral("职务")),
                             GridColumn::text(QStringLiteral("CustomAge"), QStringLiteral("年龄")),
                             GridColumn::text(QStringLiteral("MyField10"), QStringLiteral("昵称")),
                             GridColumn::text(QStringLiteral("mobileNo"), QStringLiteral("手机号码")),
                             GridColumn::date(QStringLiteral("curDate"), QStringLiteral("登记日期")),
                             GridColumn::text(QStringLiteral("CustomCompany"), QStringLiteral("单位名称")),
                             GridColumn::text(QStringLiteral("MobileType"), QStringLiteral("号码类型")),
                             GridColumn::text(QStringLiteral("ContactTel"), QStringLiteral("联系电话")),
                             GridColumn::text(QStringLiteral("customType"), QStringLiteral("客户类型")),
                             GridColumn::money(QStringLiteral("NowPoint"), QStringLiteral("目前积分")),
                             GridColumn::date(QStringLiteral("beginDate"), QStringLiteral("服务开始日期")),
                             GridColumn::date(QStringLiteral("endDate"), QStringLiteral("服务结束日期")),
                             GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用"))});
    // CustomId is not among the shown columns, yet the query has to deliver it: viewCustomer reads
    // it to open the right record, and the grid uses it to find the same customer after a reload.
    m_customers->setKeyField(QStringLiteral("CustomId"));
    DBGE_list->setRecordModel(m_customers);
    m_staged->setColumns({GridColumn::text(QStringLiteral("MobileNo"), QStringLiteral("手机号码")),
                          GridColumn::text(QStringLiteral("NodeName"), QStringLiteral("所属目录")),
                          GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
                          GridColumn::text(QStringLiteral("customSex"), QStringLiteral("性别")),
                          GridColumn::text(QStringLiteral("customPosition"), QStringLiteral("职务")),
                          GridColumn::text(QStringLiteral("StrDef1"), QStringLiteral("昵称")),
                          GridColumn::text(QStringLiteral("StrDef2"), QStringLiteral("目前积分")),
                          GridColumn::text(QStringLiteral("MobileType"), QStringLiteral("号码类型"))});
    // removeStaged turns this key into the numeric ids it unstages, so the staged query must
    // return it although no column shows it.
    m_staged->setKeyField(QStringLiteral("TempReadySmsID"));
    DBGE_wait->setRecordModel(m_staged);

    QAction *N_add = action(this, "N_add", QStringLiteral("移到待发列表"));
    QAction *N_addAll = action(this, "N_addAll", QStringLiteral("全部移到待发列表"));
    QAction *N_viewCustomer = action(this, "N_viewCustomer", QStringLiteral("查看客户资料"));
    // With this policy Qt builds the context menu from the actions added to the widget, so no menu
    // object or popup code is needed for either grid.
    DBGE_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    DBGE_list->addActions({N_add, N_addAll, N_viewCustomer});
    QAction *N_remove = action(this, "N_remove", QStringLiteral("移除"));
    QAction *N_removeAll = action(this, "N_removeAll", QStringLiteral("全部移除"));
    DBGE_wait->setContextMenuPolicy(Qt::ActionsContextMenu);
    DBGE_wait->addActions({N_remove, N_removeAll});

    QAction *N_insertHead = PM_sms->addAction(QStringLiteral("插入称呼"), this, &TFGroupSend::insertSalutation);
    N_insertHead->setObjectName(QStringLiteral("N_insertHead"));
    // The bracketed word is a marker typed into the text literally. The hint near the bottom of
    // the dialog tells the user it is replaced with the customer's points on sending, so both
    // spellings must stay the same.
    QAction *N_insertPoint = PM_sms->addAction(QStringLiteral("插入积分"), this, [this] { insertAtCaret(QStringLiteral("[积分]")); });
    N_insertPoint->setObjectName(QStringLiteral("N_insertPoint"));
    // Copy and paste are kept as members because their enabled state is worked out again each time
    // the menu is about to show: copy needs a selection, paste needs text on the clipboard.
    N_copy = PM_sms->addAction(QStringLiteral("复制"), M_sms, &QPlainTextEdit::copy);
    N_copy->setObjectName(QStringLiteral("N_copy"));
    N_copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    N_paste = PM_sms->addAction(QStringLiteral("粘贴"), M_sms, &QPlainTextEdit::paste);
    N_paste->setObjectName(QStringLiteral("N_paste"));
    N_paste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    // The custom policy suppresses the editor's built-in menu and emits a signal instead. For a
    // scrolling widget like this one the position arrives in viewport coordinates, which is why
    // the mapping starts from the viewport and not from the editor itself.
    M_sms->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PM_sms, &QMenu::aboutToShow, this, [this] {
        N_copy->setEnabled(M_sms->textCursor().hasSelection());
        N_paste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    });
    connect(M_sms, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PM_sms->popup(M_sms->viewport()->mapToGlobal(pos)); });

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("目录"), this));
    filters->addWidget(DBLTV_cat, 1);
    for (QWidget *w : std::initializer_list<QWidget *>{RB_lt, RB_yd, RB_all, new QLabel(QStringLiteral("不显示"), this), SE_Hour,
                                                       new QLabel(QStringLiteral("小时内发过短信的客户"), this), B_allPerson,
                                                       new QLabel(QStringLiteral("姓名"), this), edtCustomName, btnSearch})
        filters->addWidget(w);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(DBGE_list, 1);
    leftLayout->addWidget(lblCount);
    auto *moves = new QWidget(this);
    auto *moveLayout = new QVBoxLayout(moves);
    moveLayout->addStretch();
    for (QPushButton *b : {B_add, B_selectAll, B_delete, B_deleteAll})
        moveLayout->addWidget(b);
    moveLayout->addStretch();
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(DBGE_wait, 1);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("记录数："), this));
    countRow->addWidget(E_recCount);
    countRow->addStretch();
    rightLayout->addLayout(countRow);
    auto *lists = new QSplitter(this);
    lists->addWidget(left);
    lists->addWidget(moves);
    lists->addWidget(right);
    // Spare width is shared 3 to 2 between the customer list and the staged list. Index 1, the
    // column of move buttons, gets no stretch factor.
    lists->setStretchFactor(0, 3);
    lists->setStretchFactor(2, 2);

    auto *options = new QHBoxLayout;
    options->addWidget(new QLabel(QStringLiteral("称呼"), this));
    options->addWidget(cxCB_head);
    options->addWidget(chkNick);
    options->addWidget(btnSmsLib);
    options->addWidget(ST_showNum);
    options->addStretch();
    options->addWidget(BB_Save);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(new QLabel(QStringLiteral("说明：上面的客户列表不包括手机号码为空和待发短息列表中的记录。"), this));
    layout->addWidget(lists, 3);
    layout->addWidget(M_sms, 1);
    layout->addWidget(ST_Header);
    layout->addWidget(lbl_postion);
    layout->addWidget(new QLabel(QStringLiteral("小提示：短信内容如果有字符[积分]，群发短信时将用实际积分替换。"), this));
    layout->addLayout(options);
    resize(1000, 680);

    // The activated signal fires on a user's choice and not on setCurrentIndex, so clearing the
    // box in code does not start a query. That is why the B_allPerson handler below resets
    // m_categoryId and calls openList itself.
    connect(DBLTV_cat, &QComboBox::activated, this, &TFGroupSend::chooseCategory);
    for (QRadioButton *carrier : {RB_lt, RB_yd, RB_all})
        connect(carrier, &QRadioButton::clicked, this, &TFGroupSend::openList);
    connect(SE_Hour, &QSpinBox::valueChanged, this, &TFGroupSend::openList);
    connect(B_allPerson, &QPushButton::clicked, this, [this] {
        m_categoryId = -1;
        DBLTV_cat->setCurrentIndex(-1);
        openList();
    });
    connect(B_add, &QPushButton::clicked, this, [this] { addCustomers(false); });
    connect(N_add, &QAction::triggered, this, [this] { addCustomers(false); });
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, [this] { addCustomers(false); });
    connect(B_selectAll, &QPushButton::clicked, this, [this] { addCustomers(true); });
    connect(N_addAll, &QAction::triggered, this, [this] { addCustomers(true); });
    connect(N_viewCustomer, &QAction::triggered, this, &TFGroupSend::viewCustomer);
    connect(B_delete, &QPushButton::clicked, this, [this] { removeStaged(false); });
    connect(N_remove, &QAction::triggered, this, [this] { removeStaged(false); });
    connect(DBGE_wait, &QAbstractItemView::doubleClicked, this, [this] { removeStaged(false); });
    connect(B_deleteAll, &QPushButton::clicked, this, [this] { removeStaged(true); });
    connect(N_removeAll, &QAction::triggered, this, [this] { removeStaged(true); });
    connect(btnSearch, &QPushButton::clicked, this, &TFGroupSend::btnSearchClick);
    connect(edtCustomName, &QLineEdit::returnPressed, this, &TFGroupSend::btnSearchClick);
    // Two signals split the work. A changed index just refreshes the hints, while the message text
    // is touched when the drop-down list closes, so stepping through the types does not edit the
    // text.
    connect(cxCB_head, &QComboBox::currentIndexChanged, this, &TFGroupSend::showSalutationHints);
    connect(cxCB_head, &DropDownComboBox::closedUp, this, &TFGroupSend::headListClosed);
    connect(M_sms, &QPlainTextEdit::textChanged, this, &TFGroupSend::showCount);
    connect(btnSmsLib, &QToolButton::clicked, this, &TFGroupSend::btnSmsLibClick);
    connect(BB_Save, &QPushButton::clicked, this, &TFGroupSend::BB_SaveClick);
}

void TFGroupSend::loadCategories()
{
    // A failed reload is reported but does not stop the dialog: the box is then filled from
    // whatever the tree holds.
    if (!m_tree->reload(Database::connection()))
        Prompt::error(this, m_tree->lastError());
    DBLTV_cat->clear();
    // The tree reads a stored loop of categories as a branch of its own, so no walk below hangs.
    for (int id : m_tree->idsInTreeOrder())
        DBLTV_cat->addItem(QString(m_tree->depthOf(id) * 2, QLatin1Char(' ')) + m_tree->nameOf(id), id);
    // Sizes the drop-down to its content. With 12 categories it may show 16 rows, above 30 it is
    // capped at 30 and scrolls, and with 7 or fewer Qt's default stays.
    const int count = DBLTV_cat->count();
    if (count > 30)
        DBLTV_cat->setMaxVisibleItems(30);
    else if (count > 7)
        DBLTV_cat->setMaxVisibleItems(count + 4);
    // Adding the first item to an empty combo box selects it, so the selection is taken back here.
    // That brings up the placeholder text and matches m_categoryId, where -1 means no category
    // filter.
    DBLTV_cat->setCurrentIndex(-1);
    m_categoryId = -1;
}

void TFGroupSend::chooseCategory(int index)
{
    // Item data holds the category id, not the position in the box. A negative index has no data
    // to read and maps to -1, the value that switches the filter off.
    m_categoryId = index < 0 ? -1 : DBLTV_cat->itemData(index).toInt();
    openList();
}

void TFGroupSend::openList()
{
    GroupSmsStaging::CandidateFilter filter;
    // Choosing a category takes in its whole subtree. With -1 the id list stays empty and the
    // query is not narrowed by category.
    if (m_categoryId != -1)
        filter.categoryIds = m_tree->withDescendants(m_categoryId);
    // The button captions double as the filter values, so rewording a caption changes what the
    // query compares with. When RB_all is checked, neither branch runs and the carrier stays
    // unset.
    if (RB_lt->isChecked())
        filter.carrier = RB_lt->text();
    else if (RB_yd->isChecked())
        filter.carrier = RB_yd->text();
    filter.hours = SE_Hour->value();
    filter.now = Clock::now();
    const GroupSmsStaging::Statement statement = GroupSmsStaging::candidates(filter);
    const auto loaded = m_customers->load(Database::connection(), statement.sql, statement.args);
    if (!loaded)
        Prompt::error(this, loaded.error);
    // Also runs after a failed load, so the label shows the number of rows the model really holds
    // and not the number that was asked for.
    lblCount->setText(QStringLiteral("记录数：") + QString::number(m_customers->rowCount()));
    DBGE_list->clearSelection();
}

void TFGroupSend::openStaged()
{
    const auto loaded = m_staged->load(Database::connection(), GroupSmsStaging::stagedStatement());
    if (!loaded)
        Prompt::error(this, loaded.error);
    E_recCount->setText(QString::number(m_staged->rowCount()));
}

void TFGroupSend::addCustomers(bool all)
{
    // Row numbers are valid just for the list as it stands now, so the customers' values are
    // copied out before any row is removed.
    QList<int> rows = chosenRows(DBGE_list, all);
    if (rows.isEmpty())
        return;
    QList<GroupSmsStaging::Customer> chosen;
    for (int row : std::as_const(rows)) {
        auto value = [&](const char *field) { return m_customers->value(row, QLatin1String(field)); };
        // The fields are filled by position, so this order must match the member order of
        // GroupSmsStaging::Customer. Many of them are plain text, and the compiler would not
        // notice two that were swapped.
        chosen.append({value("NodeName"), value("mobileNo"), value("CustomName"), value("MobileType"), value("CustomPosition"),
                       value("CustomSex"), value("MyField10"), value("NowPoint").toDouble()});
    }
    // Staging comes first and the rows leave the left grid after it has succeeded. On an error the
    // method returns with the list and the selection untouched, so the user can try again.
    const SqlResult staged = GroupSmsStaging::stage(Database::connection(), chosen);
    if (!staged) {
        Prompt::error(this, staged.error);
        return;
    }
    // Removes from the bottom up, because taking out a row shifts the ones below it. For rows 2, 5
    // and 7 the order is 7, 5, 2; starting with 2 would turn row 5 into row 4 and remove the wrong
    // customers.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : std::as_const(rows))
        m_customers->removeShownRow(row);
    openStaged();
    DBGE_list->clearSelection();
    DBGE_wait->clearSelection();
    lblCount->setText(QStringLiteral("记录数：") + QString::number(m_customers->rowCount()));
}

void TFGroupSend::removeStaged(bool all)
{
    const QList<int> rows = chosenRows(DBGE_wait, all);
    if (rows.isEmpty())
        return;
    QList<qint64> ids;
    // Collects database keys instead of row numbers, since the rows are deleted from the table and
    // both grids are reloaded afterwards.
    for (int row : rows)
        ids << m_staged->keyOf(row).toLongLong();
    const SqlResult removed = GroupSmsStaging::unstage(Database::connection(), ids);
    if (!removed)
        Prompt::error(this, removed.error);
    // Unlike addCustomers, this runs the customer query again: a customer taken off the staged
    // list has to pass the current filters to reappear on the left. Both reloads also happen after
    // an error, so the grids show what the tables contain.
    openList();
    openStaged();
    DBGE_wait->clearSelection();
}

void TFGroupSend::btnSearchClick()
{
    const QString name = edtCustomName->text().trimmed();
    if (name.isEmpty() || m_customers->rowCount() == 0)
        return;
    // Sorting by name puts matching names next to each other, so the scan stops at the first and
    // the rest follow below it. The match is a case-sensitive prefix. Without a hit the selection
    // stays as it was, but the list remains sorted.
    m_customers->sort(m_customers->columnOfField(QStringLiteral("CustomName")), Qt::AscendingOrder);
    for (int row = 0; row < m_customers->rowCount(); ++row) {
        if (m_customers->value(row, QStringLiteral("CustomName")).toString().startsWith(name)) {
            DBGE_list->selectRecordRow(row);
            return;
        }
    }
}

void TFGroupSend::viewCustomer()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    const QString customId = m_customers->value(row, QStringLiteral("CustomId")).toString();
    TFEditPerson editor(this);
    editor.setWindowTitle(QStringLiteral("编辑客户资料"));
    // EditState loads the customer into the editor; when it returns false the dialog is not
    // opened. The list is reloaded just for a saved result, since an edit can change whether the
    // customer still passes the filters.
    if (!editor.EditState(customId))
        return;
    if (editor.exec() == TFEditPerson::ResultSaved)
        openList(); // the grid goes back to the same customer by its key
}

void TFGroupSend::showSalutationHints()
{
    // Type 0 hides both hints. Types 2 and 4 also show the note that an empty position is filled
    // in with a default title.
    const int type = cxCB_head->currentIndex();
    ST_Header->setVisible(type > 0);
    lbl_postion->setVisible(type == 2 || type == 4);
}

void TFGroupSend::headListClosed()
{
    // Puts the mark in front of the text once a type is chosen, so "您好" becomes "?%?您好". The
    // contains test keeps a second closing of the list from adding another mark. Going back to
    // type 0 leaves the mark in place, and BB_SaveClick then refuses the text.
    if (cxCB_head->currentIndex() > 0 && !M_sms->toPlainText().contains(salutationMark))
        M_sms->setPlainText(salutationMark + M_sms->toPlainText());
}

void TFGroupSend::insertAtCaret(const QString &text)
{
    // Replaces the selected text if there is any. Focus returns to the editor so that typing
    // continues after the inserted piece.
    M_sms->insertPlainText(text);
    M_sms->setFocus();
}

void TFGroupSend::insertSalutation()
{
    // A mark without a type would be turned down by BB_SaveClick, so the user is sent to the type
    // list first.
    if (cxCB_head->currentIndex() == 0) {
        Prompt::warn(this, QStringLiteral("您没有选择称呼类型！"));
        cxCB_head->setFocus();
        return;
    }
    insertAtCaret(salutationMark);
}

void TFGroupSend::showCount()
{
    // Runs on each change of the text, including setPlainText calls from the library, the
    // salutation list and the save check, so none of them has to update the counter.
    ST_showNum->setText(SmsText::counterText(SmsText::measure(M_sms->toPlainText())));
}

void TFGroupSend::setSmsText(const QString &text)
{
    // Only stores the text. btnSmsLibClick copies it into the editor after the library dialog has
    // closed with HandedOver, so closing the library in another way leaves the message alone.
    m_libraryText = text;
}

void TFGroupSend::btnSmsLibClick()
{
    TFManSmsLib library(this);
    // The template replaces the whole message and is not inserted at the caret.
    if (library.exec() == TFManSmsLib::HandedOver)
        M_sms->setPlainText(m_libraryText);
}

void TFGroupSend::BB_SaveClick()
{
    if (m_staged->rowCount() == 0) {
        Prompt::warn(this, QStringLiteral("不能发送消息。\n\r\n\r必须选择客户。"));
        return;
    }
    QString text = M_sms->toPlainText();
    // A Chinese input method easily produces the full-width form of the mark. It is folded into
    // the ASCII form both in the local copy and in the editor, before acceptText looks at the
    // editor and before the mark is searched for below.
    if (text.contains(QStringLiteral("？％？"))) {
        text.replace(QStringLiteral("？％？"), salutationMark);
        M_sms->setPlainText(text);
    }
    if (!SmsComposerOpeners::acceptText(this, M_sms))
        return;
    const int type = cxCB_head->currentIndex();
    const bool saluted = text.contains(salutationMark);
    // Type and mark must agree: a type without a mark and a mark without a type are both refused.
    // What passes has both or neither, and for neither the user is asked whether to go back and
    // edit; answering Yes leaves without queuing.
    if (type > 0 && !saluted) {
        Prompt::warn(this, QStringLiteral("您选择了称呼，但短信正文没有字符串?%?，请核对！"));
        return;
    }
    if (type == 0 && saluted) {
        Prompt::warn(this, QStringLiteral("您没有选择称呼类型，但短信正文包含有字符串?%?，请核对！"));
        return;
    }
    if (!saluted
        && Prompt::ask(this, QStringLiteral("您没有使用称呼。插入称呼，短信效果将更好。\r\n返回修改短信内容吗？")) == Prompt::Yes)
        return;

    SmsQueue::Moved moved;
    {
        // The inner block ends the wait cursor before a message box can appear, which is why the
        // result is declared outside it.
        WaitCursor wait;
        moved = SmsQueue(Database::connection()).moveStaged(text, type, chkNick->isChecked());
    }
    if (!moved) {
        Prompt::error(this, QStringLiteral("无法保存。\r\n\r\n") + Database::errorText(moved.error));
        // After a failure the staged grid is read again and the dialog stays open with its text,
        // so the user can retry.
        openStaged();
        return;
    }
    if (moved.blankDropped > 0)
        Prompt::info(this, QStringLiteral("有%1条待发手机号码为空记录，已删除。").arg(moved.blankDropped));
    const bool more = Prompt::ask(this, QStringLiteral("短信添加到待发送列表完成，共%1条记录。\r\n\r\n继续添加吗？").arg(moved.queued))
        == Prompt::Yes;
    // The grid is reloaded whichever answer was given, so it no longer shows rows that have moved
    // to the queue. The customer list is queried again when the dialog's parent is a
    // TFSearchPerson.
    openStaged();
    if (qobject_cast<TFSearchPerson *>(parentWidget()))
        openList();
    if (!more)
        close();
}

void TFGroupSend::done(int result)
{
    // Accept, reject, Escape and the window's close button all end up here, which makes it the one
    // place for the clean-up. A failed clear is logged and does not keep the dialog open, and the
    // result code is passed on unchanged.
    const SqlResult emptied = GroupSmsStaging::clear(Database::connection());
    if (!emptied)
        qWarning("Temp_Ready_sms: %s", qPrintable(emptied.error));
    QDialog::done(result);
}
