#include "HoverSheet.h"

#include "core/RecordTableModel.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

HoverSheet::HoverSheet(QWidget *parent, const QList<GridColumn> &columns, const QString &footerCaption,
                       const QString &footerField)
    : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    lblCustomShow = new QLabel(this);
    lblCustomShow->setObjectName(QStringLiteral("lblCustomShow"));
    lblSaleDate = new QLabel(this);
    lblSaleDate->setObjectName(QStringLiteral("lblSaleDate"));

    m_model = new RecordTableModel(this);
    m_model->setColumns(columns);
    m_grid = new GridView(this);
    m_grid->setRecordModel(m_model);
    m_grid->setFocusPolicy(Qt::NoFocus);
    QPalette info = m_grid->palette();
    info.setColor(QPalette::Base, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::Text, info.color(QPalette::ToolTipText));
    m_grid->setPalette(info);
    m_footer = new GridFooter(m_grid, this);
    m_footer->setCaption(footerCaption, footerField);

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

int HoverSheet::load(const QString &sql, const QVariantList &args)
{
    if (!m_model->load(sql, args))
        m_model->setRows({}, {});
    m_footer->refresh();
    return m_model->rowCount();
}
