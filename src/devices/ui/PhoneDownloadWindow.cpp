/*
 * Shared behaviour of the phone download windows: pick a phone type, press start, and the chosen
 * index reaches the opener through an integer it supplied. The opener calls setResultVar before
 * exec(); startClick then runs the subclass's download() and fills the integer in.
 */
#include "PhoneDownloadWindow.h"

#include "PhoneKindChoice.h"

#include "core/ui/FormKit.h"

#include <QPushButton>
#include <QVBoxLayout>

PhoneDownloadWindow::PhoneDownloadWindow(QWidget *parent, const char *choiceName, const QStringList &items, int wifiIndex,
                                         const char *startName)
    : QDialog(parent)
    , m_phoneTypes(new PhoneKindChoice(choiceName, items, wifiIndex, this))
    , m_download(FormKit::button(this, startName, QStringLiteral("开始下载")))
    , m_close(FormKit::button(this, "btnClose", QStringLiteral("关闭(&C)")))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_phoneTypes);
    layout->addLayout(FormKit::buttonRow({m_download, m_close}));

    connect(m_download, &QPushButton::clicked, this, &PhoneDownloadWindow::startClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void PhoneDownloadWindow::setResultVar(int *result)
{
    // The integer belongs to the opener and must outlive the window. It is set to -1 at once, so
    // closing without a start needs no further code.
    m_result = result;
    if (m_result)
        *m_result = -1;
}

int PhoneDownloadWindow::itemIndex() const
{
    return m_phoneTypes->index();
}

void PhoneDownloadWindow::setItemIndex(int index)
{
    m_phoneTypes->setIndex(index);
}

void PhoneDownloadWindow::startClick()
{
    const int index = itemIndex();
    // Index 0 skips download() but is still reported and accepted, which tells the opener to do
    // the work itself. The window stays visible until the download returns.
    if (index > 0)
        download(index);
    hide();
    if (m_result)
        *m_result = index;
    accept();
}
