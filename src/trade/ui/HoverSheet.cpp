/*
 * Builds a framed sheet with two labels, a read-out grid in tooltip colours, its footer and a
 * hidden failure text. A load fills the model and shows the grid and footer, or hides both and
 * returns -1. The caller then passes the message to showFailure, since load itself displays no
 * error.
 */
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
    // Clicking or tabbing cannot move the keyboard focus into the sheet's grid.
    m_grid->setFocusPolicy(Qt::NoFocus);
    QPalette info = m_grid->palette();
    info.setColor(QPalette::Base, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::Text, info.color(QPalette::ToolTipText));
    m_grid->setPalette(info);
    m_footer = new GridFooter(m_grid, this);
    m_footer->setCaption(footerCaption, footerField);
    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("lblFailure"));
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_failure->hide();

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
    // Same stretch as the grid: hidden widgets take no room in a layout, so the failure text gets
    // the space the grid and footer give up.
    layout->addWidget(m_failure, 1);
}

int HoverSheet::load(const QString &sql, const QVariantList &args, QString *error)
{
    const RecordTableModel::LoadResult loaded = m_model->load(sql, args);
    // Empties the model so that rows of an earlier load don't remain, and the footer refresh below
    // works on the emptied model.
    if (!loaded)
        m_model->setRows({}, {});
    m_footer->refresh();
    // Clears away the text of an earlier showFailure, which would otherwise share the sheet with
    // the new rows.
    m_failure->hide();
    m_grid->setVisible(loaded.ok);
    m_footer->setVisible(loaded.ok);
    if (!loaded) {
        if (error)
            *error = loaded.error;
        return -1;
    }
    // A query that finds nothing returns 0 with the grid showing, so callers can tell it from the
    // -1 of a failure.
    return m_model->rowCount();
}

void HoverSheet::showFailure(const QString &text)
{
    m_grid->hide();
    m_footer->hide();
    m_failure->setText(text);
    m_failure->show();
}
