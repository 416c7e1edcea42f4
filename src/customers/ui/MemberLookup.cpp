/*
 * Turns a member number into a modal window chosen by how many customers hold it. inputCardNo
 * obtains the number from a dialog and passes it to lookupCardNo, which also serves callers that
 * already have one. A failed read stops with its error, so it is not mistaken for an unknown
 * number and offered as a new customer.
 */
#include "customers/ui/MemberLookup.h"

#include "TFEditPerson.h"
#include "TFInputCardSN.h"
#include "TFSearchPerson.h"
#include "core/Database.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFMainFrm.h"
#include "customers/MemberNumbers.h"

namespace MemberLookup {

void lookupCardNo(QWidget *owner, const QString &cardNo)
{
    if (cardNo.isEmpty())
        return;
    const Fetched<QList<int>> holders = MemberNumbers::holders(Database::connection(), cardNo);
    if (holders.isFailed()) {
        Prompt::error(owner, holders.error());
        return;
    }
    const QList<int> &ids = holders.value();
    if (ids.size() == 1) {
        TFEditPerson editor(owner);
        editor.setWindowTitle(QStringLiteral("编辑客户资料"));
        // The editor is shown only when EditState returns true for the holder's id.
        if (editor.EditState(QString::number(ids.first())))
            editor.exec();
        return;
    }
    if (ids.size() > 1) {
        TFSearchPerson search(owner);
        search.searchCustomNo(cardNo);
        search.exec();
        return;
    }
    if (Prompt::ask(owner, MemberNumbers::unknownQuestion(cardNo), QStringLiteral("提示")) != Prompt::Yes)
        return;
    TFEditPerson editor(owner);
    editor.setWindowTitle(QStringLiteral("添加客户"));
    editor.startInDefaultCategory(owner);
    editor.presetCardNumber(cardNo);
    editor.exec();
}

void inputCardNo(QWidget *owner)
{
    if (auto *main = qobject_cast<TFMainFrm *>(owner))
        main->showMainForm();
    TFInputCardSN input(owner);
    // Any result other than 1 drops the entry; an accepted but empty number is turned away by
    // lookupCardNo.
    if (input.exec() == 1)
        lookupCardNo(owner, input.cardNo());
}

} // namespace MemberLookup
