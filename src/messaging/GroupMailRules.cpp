/*
 * Words the salutations of a group mail and decides whether the mail may be queued. check() works
 * only on the counts, texts and choices in its Form and answers with texts in a Verdict, so
 * showing and asking stay with the caller. The item list, the cases of makeSalutation() and the 1
 * to 7 ranges in check() share one numbering and have to change together.
 */
#include "messaging/GroupMailRules.h"

namespace GroupMailRules {

namespace {

// check() only searches the subject and body for these marks; it replaces nothing.
const QString salutationMark = QStringLiteral("?%?");
const QString companyMark = QStringLiteral("###");

QString bySex(const QString &stem, const QString &sex, const QString &forWomen)
{
    // Any other value, empty included, falls through to the stem without a title.
    if (sex == QStringLiteral("男"))
        return stem + QStringLiteral("先生");
    if (sex == QStringLiteral("女"))
        return stem + forWomen;
    return stem;
}

} // namespace

QStringList salutationItems()
{
    return {QStringLiteral("无称呼"),          QStringLiteral("仅姓名"),        QStringLiteral("姓名+职务"),
            QStringLiteral("姓名+小姐或先生"), QStringLiteral("姓+职务"),       QStringLiteral("姓+小姐或先生"),
            QStringLiteral("姓名+女士或先生"), QStringLiteral("姓+女士或先生")};
}

QString makeSalutation(int type, const QString &name, const QString &position, const QString &sex)
{
    // 王小明 gives 王; an empty name gives an empty surname.
    const QString surname = name.left(1);
    switch (type) {
    case 1:
        return name;
    case 2:
        return name + position;
    case 3:
        return bySex(name, sex, QStringLiteral("小姐"));
    case 4:
        // Only this type has a substitute for an empty position: 王小明 becomes 王经理 here, while type
        // 2 gives the bare name.
        return surname + (position.isEmpty() ? QStringLiteral("经理") : position);
    case 5:
        return bySex(surname, sex, QStringLiteral("小姐"));
    case 6:
        return bySex(name, sex, QStringLiteral("女士"));
    case 7:
        return bySex(surname, sex, QStringLiteral("女士"));
    default:
        return {};
    }
}

QString invalidAddressQuestion()
{
    return QStringLiteral("部分客户邮件地址不合法(红色标示)，\r这些地址不能添加到待发邮件列表中。\r继续吗？");
}

Verdict check(const Form &form)
{
    Verdict verdict;
    const QString subject = form.subject.trimmed();
    const bool subjectSalutes = form.subjectSalutation >= 1 && form.subjectSalutation <= 7;
    const bool bodySalutes = form.bodySalutation >= 1 && form.bodySalutation <= 7;
    const QString body = form.bodyHtml.trimmed();
    // The first failing test wins, so the user sees one refusal at a time. Salutation and company
    // marks are tested both ways: a choice needs its mark, and a mark needs its choice.
    if (form.recipients <= 0)
        verdict.refusal = QStringLiteral("请添加客户！");
    else if (subject.isEmpty())
        verdict.refusal = QStringLiteral("请填写邮件主题！");
    else if (subjectSalutes && !form.subject.contains(salutationMark))
        verdict.refusal = QStringLiteral("您选择了称呼类型，但邮件标题没有字符串?%?，请核对！");
    else if (form.subjectCompany && !form.subject.contains(companyMark))
        verdict.refusal = QStringLiteral("您选择了主题插入公司名称，但邮件标题没有字符串###，请核对！");
    else if (!form.subjectCompany && form.subject.contains(companyMark))
        verdict.refusal = QStringLiteral("您没有选择主题插入公司名称，但邮件标题包含字符串###，请核对！");
    else if (form.subjectSalutation == 0 && form.subject.contains(salutationMark))
        verdict.refusal = QStringLiteral("您没有选择称呼类型，但邮件标题包含字符串?%?，请核对！");
    else if (form.bodyCompany && !body.contains(companyMark))
        verdict.refusal = QStringLiteral("您选择了正文插入公司名称，但邮件正文没有字符串###，请核对！");
    else if (!form.bodyCompany && body.contains(companyMark))
        verdict.refusal = QStringLiteral("您没有选择了正文插入公司名称，但邮件正文包含字符串###，请核对！");
    else if (bodySalutes && !body.contains(salutationMark))
        verdict.refusal = QStringLiteral("您选择了称呼类型，但邮件正文没有字符串?%?，请核对！");
    else if (form.bodySalutation == 0 && body.contains(salutationMark))
        verdict.refusal = QStringLiteral("您没有选择称呼，但邮件正文包含有字符串?%?，请核对！");
    if (!verdict.refusal.isEmpty())
        return verdict;
    // With 5 recipients and 3 usable ones only the question is set; with 5 and 0 the refusal for
    // after "Yes" is set as well.
    if (form.usableRecipients < form.recipients)
        verdict.question = invalidAddressQuestion();
    // Without a usable address the queue would get a body and no row to send it.
    if (form.usableRecipients <= 0)
        verdict.refusalAfterYes = QStringLiteral("请添加客户！");
    return verdict;
}

} // namespace GroupMailRules
