/*
 * Adds OK and exit buttons to the category picker and passes the chosen id to the receiver before
 * it closes with acceptance.
 */
#include "customers/ui/TFselectNode.h"

#include "core/ui/Prompt.h"
#include "customers/ui/CategoryReceivers.h"

#include <QHBoxLayout>
#include <QPushButton>

TFselectNode::TFselectNode(NodeIdReceiver *receiver, QWidget *parent)
    : CategoryPickDialog(parent)
    , m_receiver(receiver)
{
    setObjectName(QStringLiteral("TFselectNode"));
    setWindowTitle(QStringLiteral("请选择要保存到的目录"));
    BB_import = new QPushButton(QStringLiteral("确定(&O)"), this);
    BB_import->setObjectName(QStringLiteral("BB_import"));
    BB_exit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BB_exit->setObjectName(QStringLiteral("BB_exit"));
    // Keeps Enter from triggering the exit button when it has the focus.
    BB_exit->setAutoDefault(false);
    buttonRow()->addWidget(BB_import);
    buttonRow()->addWidget(BB_exit);
    connect(BB_import, &QPushButton::clicked, this, &TFselectNode::BB_importClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFselectNode::BB_importClick()
{
    const QString id = chosenIdText();
    // With nothing chosen the dialog stays open for another try.
    if (id.isEmpty()) {
        Prompt::warn(this, QStringLiteral("请选择要保存到的目录。"));
        return;
    }
    // A null receiver is allowed. The id is handed over before accept, so it's in place when the
    // caller sees the result.
    if (m_receiver)
        m_receiver->setNodeId(id);
    accept();
}
