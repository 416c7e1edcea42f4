/*
 * Offers the category picker of its base class with a move button and gives the chosen category
 * number to the window that opened it. BB_moveClick checks the choice, asks for confirmation,
 * hands the number over and only then accepts.
 */
#include "customers/ui/TFSaveAsNode.h"

#include "core/ui/Prompt.h"
#include "customers/ui/CategoryReceivers.h"

#include <QHBoxLayout>
#include <QPushButton>

// The cast yields null for an owner that is not a MoveTargetOwner; the dialog then still accepts,
// but no number is handed over.
TFSaveAsNode::TFSaveAsNode(QWidget *owner)
    : CategoryPickDialog(owner)
    , m_owner(dynamic_cast<MoveTargetOwner *>(owner))
{
    setObjectName(QStringLiteral("TFSaveAsNode"));
    setWindowTitle(QStringLiteral("请选择要移入的目录"));
    BB_move = new QPushButton(QStringLiteral("移入(&M)"), this);
    BB_move->setObjectName(QStringLiteral("BB_move"));
    BB_exit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BB_exit->setObjectName(QStringLiteral("BB_exit"));
    BB_exit->setAutoDefault(false);
    buttonRow()->addWidget(BB_move);
    buttonRow()->addWidget(BB_exit);
    connect(BB_move, &QPushButton::clicked, this, &TFSaveAsNode::BB_moveClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFSaveAsNode::BB_moveClick()
{
    bool ok = false;
    // Text that is not a whole number, such as an empty one, clears ok and leaves the dialog open.
    const int id = chosenIdText().toInt(&ok);
    if (!ok) {
        Prompt::warn(this, QStringLiteral("请选择要移入的目录。"));
        return;
    }
    if (Prompt::ask(this, QStringLiteral("确定要将所选记录移动到 ") + chosenName() + QStringLiteral(" 吗？"))
        != Prompt::Yes)
        return;
    if (m_owner)
        m_owner->setMoveClassId(id);
    accept();
}
