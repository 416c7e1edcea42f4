/*
 * Searches service-sale records by category, customer, company, product and dates. The records
 * object owns the grid, footer and model that this window lays out, prints and exports, while the
 * window adds the search boxes and the count. BB_findClick() turns the boxes into a search,
 * resolves the category name to its id and has the records load the result. Changes reported by
 * the records set m_resultCode, which done() returns to the caller.
 */
#include "TFSearchSale.h"

#include "ServiceSaleRecords.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFSearchSale::TFSearchSale(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFSearchSale"));
    setWindowTitle(QStringLiteral("客户销售记录查询"));
    resize(1000, 620);

    auto *filters = new QGridLayout;
    // Each cell takes two grid columns, label then field: cell(1, 2) fills columns 4 and 5 of row
    // 1. Three cells use columns 0 to 5, so the buttons go to column 6.
    const auto cell = [&](int row, int column, const char16_t *label, QWidget *field) {
        filters->addWidget(new QLabel(QString::fromUtf16(label), this), row, column * 2);
        filters->addWidget(field, row, column * 2 + 1);
    };
    // The fields are created inside these calls, and Qt's default tab order follows creation, so
    // reordering the calls changes how Tab moves through the boxes.
    cell(0, 0, u"所属目录", E_cat = FormKit::edit(this, "E_cat"));
    cell(0, 1, u"客户姓名", E_name = FormKit::edit(this, "E_name"));
    cell(0, 2, u"公司名称", E_company = FormKit::edit(this, "E_company"));
    cell(1, 0, u"产品描述", E_product = FormKit::edit(this, "E_product"));
    cell(1, 1, u"销售日期自", DTP_begin = new OptionalDateEdit(this));
    cell(1, 2, u"至", DTP_end = new OptionalDateEdit(this));
    DTP_begin->setObjectName(QStringLiteral("DTP_begin"));
    DTP_end->setObjectName(QStringLiteral("DTP_end"));
    BB_find = FormKit::button(this, "BB_find", QStringLiteral("查询"));
    // Enter in a search box presses this button. The others lose auto-default below, so that none
    // of them takes over that role when focused.
    BB_find->setDefault(true);
    BB_clearQuery = FormKit::button(this, "BB_clearQuery", QStringLiteral("清空"));
    filters->addWidget(BB_find, 0, 6);
    filters->addWidget(BB_clearQuery, 1, 6);

    m_records = new ServiceSaleRecords(this);
    lblCount = new QLabel(QStringLiteral("总共记录数："), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    BB_export = FormKit::button(this, "BB_export", QStringLiteral("导出(&E)"));
    BB_close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_clearQuery, BB_print, BB_export, BB_close})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCount);
    buttons->addStretch();
    for (QPushButton *b : {BB_print, BB_export, BB_close})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_records->grid(), 1);
    layout->addWidget(m_records->footer());
    layout->addLayout(buttons);

    connect(BB_find, &QPushButton::clicked, this, &TFSearchSale::BB_findClick);
    connect(BB_clearQuery, &QPushButton::clicked, this, &TFSearchSale::clearQuery);
    connect(BB_print, &QPushButton::clicked, this, [this] {
        GridPrinter::preview(this, *m_records->model(), m_records->grid()->shownColumns(), windowTitle());
    });
    connect(BB_export, &QPushButton::clicked, this, [this] {
        using Kind = GridExporter::Kind;
        GridExportFlow::run(this, *m_records->model(), m_records->grid()->shownColumns(), {Kind::Text, Kind::Workbook});
    });
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_records, &ServiceSaleRecords::changed, this, [this] {
        m_resultCode = Changed;
        lblCount->setText(QStringLiteral("总共记录数：") + QString::number(m_records->model()->rowCount()));
    });
    connect(m_records->smsAction(), &QAction::triggered, this, [this] {
        const int row = m_records->grid()->currentRecordRow();
        // Without a current record the message is still composed, with an empty number.
        ServiceSaleRecords::composeSms(
            this, row < 0 ? QString() : m_records->model()->value(row, QStringLiteral("mobileNo")).toString());
    });

    // clearQuery() only empties the boxes; the search after it, having no bounds, fills the list
    // with every record.
    clearQuery();
    BB_findClick();
    m_records->restoreLayout();
}

// Runs before the base destructors delete the child widgets, while this window's own members still
// exist.
TFSearchSale::~TFSearchSale()
{
    FormKit::detachChildren(this);
}

void TFSearchSale::clearQuery()
{
    for (QLineEdit *edit : {E_cat, E_name, E_company, E_product})
        edit->clear();
    // Empty boxes set no bound; stepping one starts at today.
    DTP_begin->clear();
    DTP_end->clear();
}

void TFSearchSale::BB_findClick()
{
    // Filled by position: the four texts are of one type, so swapping two of them would compile
    // and search the wrong fields.
    const ServiceSales::Search search{E_cat->text(), E_name->text(), E_company->text(), E_product->text(),
                                      DTP_begin->value(), DTP_end->value()};
    // Id 0 goes with a blank category. A box holding only spaces leaves it at 0, while " A " is
    // looked up as "A".
    int classId = 0;
    if (!search.category.trimmed().isEmpty()) {
        const Fetched<int> category = ServiceSales::categoryNamed(Database::connection(), search.category.trimmed());
        // Failure and not found are handled before value() is read. Both return before load(), so
        // the list and count on screen stay as they were.
        if (category.isFailed()) {
            Prompt::error(this, category.error());
            return;
        }
        if (category.isNotFound()) {
            Prompt::warn(this, QStringLiteral("所属目录不存在！"));
            E_cat->setFocus();
            return;
        }
        classId = category.value();
    }
    m_records->load(ServiceSales::search(search, classId));
    lblCount->setText(QStringLiteral("总共记录数：") + QString::number(m_records->model()->rowCount()));
}

void TFSearchSale::done(int)
{
    // The layout question can let events through while it is open. If done() is entered again
    // meanwhile, the flag is already set and the question is not asked twice.
    if (!m_closing) {
        m_closing = true;
        m_records->askToSaveLayout();
    }
    QDialog::done(m_resultCode);
}
