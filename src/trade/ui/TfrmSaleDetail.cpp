#include "TfrmSaleDetail.h"

#include "core/RecordTableModel.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "trade/SaleBook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TfrmSaleDetail::TfrmSaleDetail(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frmSaleDetail1"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    lblCustomShow = new QLabel(this);
    lblCustomShow->setObjectName(QStringLiteral("lblCustomShow"));
    lblSaleDate = new QLabel(this);
    lblSaleDate->setObjectName(QStringLiteral("lblSaleDate"));

    m_model = new RecordTableModel(this);
    const auto money = [](const char *field, const QString &title) {
        return GridColumn::money(QString::fromLatin1(field), title);
    };
    m_model->setColumns({GridColumn::integer(QStringLiteral("RecNo"), QStringLiteral("序号")),
                         GridColumn::text(QStringLiteral("GoodsNo"), QStringLiteral("货号")),
                         GridColumn::text(QStringLiteral("GoodsName"), QStringLiteral("产品名称")),
                         GridColumn::text(QStringLiteral("StrDef1"), QStringLiteral("规格型号")),
                         GridColumn::text(QStringLiteral("GoodsUnit"), QStringLiteral("单位")),
                         money("SaleSlaveAmount", QStringLiteral("销售数量")).withSum(),
                         money("SaleSlavePrice", QStringLiteral("单价")),
                         money("SaleSlaveDisCount", QStringLiteral("折扣")),
                         money("SaleSlaveMoney", QStringLiteral("销售金额")).withSum(),
                         money("SaleSlavePoint", QStringLiteral("积分")).withSum(),
                         GridColumn::text(QStringLiteral("SaleSlaveRemark"), QStringLiteral("备注"))});
    m_model->setKeyField(QStringLiteral("SaleSlaveID"));
    m_grid = new GridView(this);
    m_grid->setObjectName(QStringLiteral("DBGE_detail"));
    m_grid->setRecordModel(m_model);
    m_grid->setFocusPolicy(Qt::NoFocus);
    QPalette info = m_grid->palette();
    info.setColor(QPalette::Base, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::Text, info.color(QPalette::ToolTipText));
    m_grid->setPalette(info);
    m_footer = new GridFooter(m_grid, this);
    m_footer->setCaption(QStringLiteral("总计"), QStringLiteral("StrDef1"));

    auto *labels = new QHBoxLayout;
    labels->addWidget(lblCustomShow);
    labels->addStretch();
    labels->addWidget(lblSaleDate);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addLayout(labels);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);
}

int TfrmSaleDetail::showSale(const QString &saleNo)
{
    const SaleBook::Statement lines = SaleBook::linesStatement(saleNo);
    if (!m_model->load(lines.sql, lines.args))
        m_model->setRows({}, {});
    m_footer->refresh();
    return m_model->rowCount();
}
