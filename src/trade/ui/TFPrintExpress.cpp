/*
 * Shows a modal form of sixteen text boxes, sender first and recipient second, and prints them on
 * a chosen waybill form. The boxes sit in one list whose order ties everything together: the
 * control names, the labels, the stored sender, the recipient values and the names the form looks
 * up are all matched by index. The constructor loads the stored sender; the recipient comes from a
 * customer record, either before the window opens or later through the picker. Printing checks the
 * input, stores a changed sender, reads the form from disk and hands it to the preview with the
 * current texts.
 */
#include "TFPrintExpress.h"

#include "common/PrintFormTemplate.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/PrintFormPainter.h"
#include "core/ui/Prompt.h"
#include "customers/ui/TFEditCoverTemplate.h"
#include "customers/ui/TFSearchPerson.h"
#include "trade/Waybill.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Object names of the boxes in list order, sender half first. The order has to agree with labels
// and with Waybill::fieldNames(), because prepareClick pairs names and boxes by index alone.
const char *const controls[] = {"cxTE_fjrxm", "cxTE_sfd",  "cxTE_fjsf",  "cxTE_fjcs",   "cxTE_fjrdz", "cxTE_fjrdwmc",
                                "cxTE_fjrdh", "cxTE_fjrsj", "cxTE_sjr",   "cxTE_mdd",    "cxTE_sjsf",  "cxTE_sjcs",
                                "cxTE_sjdz",  "cxTE_sjdwmc", "cxTE_sjrdh", "cxTE_sjrsj"};
const char *const labels[] = {"发件人",   "始发地",   "发件省份",   "发件城市",   "发件地址", "发件单位",
                              "发件人电话", "发件人手机", "收件人",     "目的地",     "收件省份", "收件城市",
                              "收件地址", "收件单位", "收件人电话", "收件人手机"};
// Position of 收件人电话 in the arrays above: the sender takes 0 to 7 and this is the seventh recipient
// box, so 8 + 6 = 14. Adding or moving a box before it means changing this number.
constexpr int telephone = 14;

} // namespace

TFPrintExpress::TFPrintExpress(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFPrintExpress"));
    setWindowTitle(QStringLiteral("打印快递单"));
    auto *sender = new QGroupBox(QStringLiteral("发件人信息"), this);
    auto *receiver = new QGroupBox(QStringLiteral("收件人信息"), this);
    auto *senderGrid = new QGridLayout(sender);
    auto *receiverGrid = new QGridLayout(receiver);
    // The 16 is the length of both arrays above, so a new box needs an entry in each of them and a
    // new limit here.
    for (int i = 0; i < 16; ++i) {
        const bool isSender = i < Waybill::senderFields;
        QWidget *box = isSender ? sender : receiver;
        QLineEdit *edit = FormKit::edit(box, controls[i]);
        QGridLayout *grid = isSender ? senderGrid : receiverGrid;
        // Each group counts its boxes from zero and lays them out two to a row, each as a label
        // and an edit. For i = 14, at is 6, which gives row 3 with the label in column 0 and the
        // box in column 1; i = 15 lands in the same row in columns 2 and 3.
        const int at = i % Waybill::senderFields;
        grid->addWidget(new QLabel(QString::fromUtf8(labels[i]), box), at / 2, (at % 2) * 2);
        grid->addWidget(edit, at / 2, (at % 2) * 2 + 1);
        m_fields << edit;
    }
    SB_SelectCustom = FormKit::button(receiver, "SB_SelectCustom", QStringLiteral("重新选择客户"));
    SB_SelectCustom->hide();
    SB_SelectCustom->setEnabled(false);
    // Row 4 is the first free one, as eight boxes at two per row fill rows 0 to 3.
    receiverGrid->addWidget(SB_SelectCustom, 4, 3);

    CB_BillList = FormKit::comboBox(this, "CB_BillList");
    CB_BillList->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = FormKit::menu(this, "PopupMenu1");
    connect(FormKit::action(menu, "N_refresh", QStringLiteral("刷新(&R)")), &QAction::triggered, this,
            &TFPrintExpress::fillFormList);
    connect(FormKit::action(menu, "N_delete", QStringLiteral("删除(&D)")), &QAction::triggered, this,
            &TFPrintExpress::deleteForm);
    connect(CB_BillList, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &pos) { menu->popup(CB_BillList->mapToGlobal(pos)); });

    bb_beginprepare = FormKit::button(this, "bb_beginprepare", QStringLiteral("准备打印"));
    btnEdit = FormKit::button(this, "btnEdit", QStringLiteral("修改模板"));
    auto *close = FormKit::button(this, "bb_close", QStringLiteral("关闭(&X)"));
    auto *forms = new QHBoxLayout;
    forms->addWidget(new QLabel(QStringLiteral("快递单模板"), this));
    forms->addWidget(CB_BillList, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sender);
    layout->addWidget(new QLabel(QStringLiteral("注：如果修改了发件人信息，打印完快递单后系统将自动记忆"), this));
    layout->addWidget(receiver);
    layout->addLayout(forms);
    layout->addLayout(FormKit::buttonRow({bb_beginprepare, btnEdit, close}));

    // Without a stored sender the boxes simply stay empty.
    if (const auto stored = Waybill::loadShipper(Waybill::shipperPath())) {
        for (int i = 0; i < Waybill::senderFields; ++i)
            m_fields.at(i)->setText(stored->at(i));
    }
    // Connected only after the stored sender is filled in, because setText also emits textChanged
    // and would mark an untouched sender as changed.
    for (int i = 0; i < Waybill::senderFields; ++i)
        connect(m_fields.at(i), &QLineEdit::textChanged, this, [this] { m_senderChanged = true; });
    fillFormList();
    // The activated signal comes only from a choice by the user, so clearing and refilling the
    // list in fillFormList does not overwrite the remembered form.
    connect(CB_BillList, &QComboBox::activated, this, [this] { Waybill::rememberForm(CB_BillList->currentText()); });
    connect(bb_beginprepare, &QPushButton::clicked, this, &TFPrintExpress::prepareClick);
    connect(btnEdit, &QPushButton::clicked, this, &TFPrintExpress::editClick);
    connect(SB_SelectCustom, &QPushButton::clicked, this, &TFPrintExpress::selectCustomClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The values are listed in the order of the recipient boxes, and value i goes to box senderFields
// + i. The sender boxes are not touched, so m_senderChanged keeps its state.
void TFPrintExpress::setReceiver(const QString &name, const QString &destination, const QString &province,
                                 const QString &city, const QString &address, const QString &company,
                                 const QString &telephone, const QString &mobile)
{
    const QStringList values{name, destination, province, city, address, company, telephone, mobile};
    for (int i = 0; i < values.size(); ++i)
        m_fields.at(Waybill::senderFields + i)->setText(values.at(i));
}

// On a failed lookup the error is shown and the recipient boxes keep what they held. The record
// has to supply at least eight texts in the order setReceiver takes them.
void TFPrintExpress::setReceiverCustomer(const QString &customId)
{
    const auto receiver = Waybill::receiverOf(Database::connection(), customId);
    if (receiver.isFailed()) {
        Prompt::error(this, receiver.error());
        return;
    }
    const QStringList &r = receiver.value();
    setReceiver(r.at(0), r.at(1), r.at(2), r.at(3), r.at(4), r.at(5), r.at(6), r.at(7));
}

// The constructor leaves the button both hidden and disabled, so both have to be undone here.
void TFPrintExpress::showSelectCustomer()
{
    SB_SelectCustom->show();
    SB_SelectCustom->setEnabled(true);
}

// The customer is looked up before exec, so a lookup error appears first and the window then still
// opens, with an empty recipient to type in. The call returns once the window is closed.
void TFPrintExpress::open(QWidget *owner, const QString &customId, bool selectCustomer)
{
    TFPrintExpress window(owner);
    if (!customId.isEmpty())
        window.setReceiverCustomer(customId);
    if (selectCustomer)
        window.showSelectCustomer();
    window.exec();
}

// Texts in box order; prepareClick relies on the sender being the first senderFields entries.
QStringList TFPrintExpress::fieldTexts() const
{
    QStringList texts;
    for (const QLineEdit *edit : m_fields)
        texts << edit->text();
    return texts;
}

// Rereads the forms and selects the remembered one. The selection is set explicitly because a
// combo box picks its first entry by itself when items are added to an empty list.
void TFPrintExpress::fillFormList()
{
    CB_BillList->clear();
    CB_BillList->addItems(Waybill::forms());
    // A stored form that is gone leaves no selection.
    CB_BillList->setCurrentIndex(CB_BillList->findText(Waybill::lastForm()));
}

void TFPrintExpress::deleteForm()
{
    if (CB_BillList->currentIndex() < 0) {
        Prompt::warn(this, QStringLiteral("请选择要删除的快递单模板！"));
        CB_BillList->setFocus();
        return;
    }
    const QString path = Waybill::formPath(CB_BillList->currentText());
    if (Prompt::ask(this, QStringLiteral("确定要删除快递单模板：") + path + QStringLiteral("？")) != Prompt::Yes)
        return;
    // The list may be older than the folder, so the file can have gone since it was filled. In
    // that case, and when removing fails, the list is left as it is.
    if (!QFile::exists(path)) {
        Prompt::warn(this, QStringLiteral("文件不存在！"));
        return;
    }
    if (!QFile::remove(path)) {
        Prompt::warn(this, QStringLiteral("删除失败！"));
        return;
    }
    fillFormList();
    Prompt::info(this, QStringLiteral("删除完成。"));
}

// The checks run in order and each one stops the print: a form must be selected, then the
// recipient's telephone must not be too long. Only after both is anything stored or loaded.
void TFPrintExpress::prepareClick()
{
    const QString path = CB_BillList->currentIndex() < 0 ? QString() : Waybill::formPath(CB_BillList->currentText());
    if (path.isEmpty()) {
        Prompt::warn(this, QStringLiteral("请选择快递单模板！"));
        CB_BillList->setFocus();
        return;
    }
    if (Waybill::telephoneTooLong(m_fields.at(telephone)->text())) {
        Prompt::warn(this, QStringLiteral("收件人电话太长了，可能超出了打印长度，请检查。"));
        m_fields.at(telephone)->setFocus();
        return;
    }
    // Failing to store the sender does not stop the print. The flag then stays set, so the next
    // click tries again; after a success it is cleared and an unchanged sender is not written
    // twice.
    if (m_senderChanged) {
        QString error;
        if (Waybill::saveShipper(Waybill::shipperPath(), fieldTexts().mid(0, Waybill::senderFields), &error))
            m_senderChanged = false;
        else
            Prompt::error(this, error);
    }
    QString error;
    const auto form = PrintFormTemplate::load(path, &error);
    if (!form) {
        Prompt::error(this, error);
        return;
    }
    // Each text is filed under the field name with the same index, which is how the form finds it.
    // Waybill::fieldNames() therefore needs at least as many names as there are boxes.
    QHash<QString, QString> values;
    for (int i = 0; i < m_fields.size(); ++i)
        values.insert(Waybill::fieldNames().at(i), m_fields.at(i)->text());
    const auto outcome = PrintFormPainter::preview(this, *form, {values}, QFileInfo(path).completeBaseName());
    if (outcome != PrintFormPainter::Outcome::Printed)
        Prompt::error(this, QStringLiteral("您可能没有正确安装打印机！"));
}

void TFPrintExpress::editClick()
{
    if (CB_BillList->currentIndex() < 0) {
        Prompt::warn(this, QStringLiteral("请选择快递单模板！"));
        return;
    }
    Prompt::info(this, QStringLiteral("如果您打印的快递单各项内容的位置没有对齐，可以使用该功能。\r\n\r\n"
                                      "在打开的该快递单模板中，移动需要调整的文本框的位置至满意为\r\n"
                                      "止，保存退出后即可生效。"));
    // The editor gets the path of the form file. Its result is not needed, since prepareClick
    // loads the file afresh on each print and so picks up saved changes.
    TFEditCoverTemplate editor(this, {Waybill::formPath(CB_BillList->currentText()),
                                      QStringLiteral("修改快递单模板 - ") + CB_BillList->currentText(),
                                      QStringLiteral("字段：") + Waybill::fieldNames().join(QLatin1Char(' ')) + QStringLiteral("；"),
                                      QStringLiteral("快递单")});
    editor.exec();
}

// Nothing is read back here: the picker has this window as its parent and delivers the customer
// through takePickedCustomer, which refills the recipient.
void TFPrintExpress::selectCustomClick()
{
    TFSearchPerson picker(this);
    picker.exec();
}
