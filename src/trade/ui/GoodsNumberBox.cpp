/*
 * Turns a typed goods number, or goods chosen in the picker, into a filled line window. Leaving
 * the box runs lookUp, which reaches takePicked directly or through openPicker, and takePicked
 * calls the window's fill callback. m_found keeps that callback's result and decides whether the
 * focus goes back to the box, while m_handOver stops a lookup from starting during a picker or a
 * fill.
 */
#include "GoodsNumberBox.h"

#include "TFManGoodsLib.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "trade/GoodsFilter.h"
#include "trade/SavedSaleLines.h"

#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

GoodsNumberBox::GoodsNumberBox(QDialog *window, Fill fill)
    : QObject(window)
    , m_window(window)
    , m_number(FormKit::edit(window, "btnGoodsNo"))
    , m_pick(new QToolButton(window))
    , m_fill(std::move(fill))
{
    m_pick->setObjectName(QStringLiteral("btnPickGoods"));
    m_pick->setText(QStringLiteral("..."));
    connect(m_pick, &QToolButton::clicked, this, [this] { openPicker(QString()); });
    // A number typed anew is looked up when the box is left.
    connect(m_number, &QLineEdit::textEdited, this, [this] { m_found = false; });
    m_number->installEventFilter(this);
}

QHBoxLayout *GoodsNumberBox::makeRow() const
{
    auto *row = new QHBoxLayout;
    row->addWidget(m_number, 1);
    row->addWidget(m_pick);
    return row;
}

void GoodsNumberBox::setAdding(bool adding)
{
    m_adding = adding;
    m_number->setEnabled(adding);
    m_pick->setEnabled(adding);
}

void GoodsNumberBox::takePicked(int goodsLibId)
{
    // Restored afterwards, not simply cleared: when the picker's choice arrives here the flag is
    // already true, and it has to stay true until exec returns in openPicker.
    const bool wasHandOver = m_handOver;
    m_handOver = true;
    m_found = m_fill(goodsLibId);
    m_handOver = wasHandOver;
}

void GoodsNumberBox::openPicker(const QString &goodsNo)
{
    m_handOver = true;
    TFManGoodsLib picker(m_window);
    if (!goodsNo.isEmpty())
        picker.setListFilter(GoodsFilter::matching(GoodsFilter::Column::GoodsNo, goodsNo, GoodsFilter::Match::Exact));
    picker.exec(); // hands the goods over through the window's setPickedGoods
    m_handOver = false;
}

void GoodsNumberBox::lookUp()
{
    if (m_handOver || !m_adding || !m_window->isVisible())
        return;
    const QString number = m_number->text().trimmed();
    if (number.isEmpty())
        return;
    const auto found = SavedSaleLines::goodsWithNumber(Database::connection(), number);
    if (found.isFailed()) {
        Prompt::error(m_window, found.error());
        return;
    }
    const QList<int> &ids = found.value();
    // One id fills the line at once. Two or more, say ids 7 and 9 under one number, open the
    // picker on that exact number, and a cancelled picker leaves m_found as it was.
    if (ids.size() == 1) {
        takePicked(ids.first());
    } else if (ids.isEmpty()) {
        m_found = false;
        Prompt::warn(m_window, QStringLiteral("该货号不存在！"));
    } else {
        openPicker(number);
    }
}

bool GoodsNumberBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_number && event->type() == QEvent::FocusOut && m_adding && m_number->isEnabled() && m_window->isVisible()) {
        // A context menu or a switch to another window also sends FocusOut; neither counts as
        // leaving the box.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (!m_found && !m_handOver && !m_number->text().trimmed().isEmpty() && reason != Qt::PopupFocusReason
            && reason != Qt::ActiveWindowFocusReason) {
            lookUp();
            // The picker's exec blocks, so m_found already holds the outcome here.
            if (!m_found) {
                m_number->setFocus();
                Prompt::warn(m_window, QStringLiteral("请重新选择商品！"));
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
