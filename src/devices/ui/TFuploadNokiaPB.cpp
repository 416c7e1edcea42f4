/*
 * Shows a customer list loaded from a file and uploads it to a phone by the route m_mode selects.
 * The constructor loads the rows, setUploadMode fits the columns to the route, and the upload
 * button then works in a fixed order: read the phone's book, check for duplicates, ask, upload,
 * report. These steps share m_rows, so the grid is filled again after the duplicate check to show
 * what would be sent.
 */
#include "TFuploadNokiaPB.h"

#include "common/AppPaths.h"
#include "core/ui/FormKit.h"
#include "core/ui/ProgressTask.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "devices/DeviceService.h"
#include "devices/PhoneBookUpload.h"
#include "devices/WifiLink.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using Field = PhoneBookPacket::Field;

// Ties a field to its caption. The field also serves as the cell's index in a row, while the
// entry's place in the table below is its grid column, so the two orders may differ.
struct Column
{
    Field field;
    const char16_t *title;
};

// The grid's columns in their order.
const Column columns[] = {
    {PhoneBookPacket::CustomName, u"姓名"},      {PhoneBookPacket::Position, u"职务"},
    {PhoneBookPacket::CompanyName, u"单位名称"}, {PhoneBookPacket::MobileNo, u"手机号码"},
    {PhoneBookPacket::NomalTel, u"常用电话"},    {PhoneBookPacket::State, u"省份"},
    {PhoneBookPacket::City, u"城市"},            {PhoneBookPacket::Street, u"地址"},
    {PhoneBookPacket::WorkTel, u"公司电话"},     {PhoneBookPacket::HomeTel, u"家庭电话"},
    {PhoneBookPacket::CustomFax, u"常用传真"},   {PhoneBookPacket::Notes, u"特别关注与登记日期"},
    {PhoneBookPacket::NickName, u"昵称"},        {PhoneBookPacket::Birthday, u"生日"},
    {PhoneBookPacket::Email, u"电子邮件"},       {PhoneBookPacket::Web, u"网址"},
};

} // namespace

TFuploadNokiaPB::TFuploadNokiaPB(QWidget *parent)
    : QDialog(parent)
    , DBGridEh1(new QTableView(this))
    , lblCount(new QLabel(this))
    , lblLastDay(new QLabel(this))
    , m_model(new QStandardItemModel(this))
    , m_upload(FormKit::button(this, "btnImport", QStringLiteral("开始上传到手机")))
    , m_close(FormKit::button(this, "btnClose", QStringLiteral("关闭(&C)")))
{
    setObjectName(QStringLiteral("TFuploadNokiaPB"));
    setWindowTitle(QStringLiteral("将客户资料上传到手机"));
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblLastDay->setObjectName(QStringLiteral("lblLastDay"));
    DBGridEh1->setModel(m_model);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList titles;
    for (const Column &column : columns)
        titles << QString::fromUtf16(column.title);
    m_model->setHorizontalHeaderLabels(titles);

    auto *hint = new QLabel(QStringLiteral("小提示：1、手机号码重复的记录不上传；2、姓名和电话号码相同的记录不上传；3、“特别关注”将导入到手机的“备注”项。"),
                            this);
    hint->setWordWrap(true);
    auto *labels = new QHBoxLayout;
    labels->addWidget(lblCount);
    labels->addStretch();
    labels->addWidget(lblLastDay);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1);
    layout->addLayout(labels);
    layout->addWidget(hint);
    layout->addLayout(FormKit::buttonRow({m_upload, m_close}));
    resize(760, 480);

    connect(m_upload, &QPushButton::clicked, this, &TFuploadNokiaPB::btnImportClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    QString error;
    if (auto rows = PhoneBookPacket::load(AppPaths::file(PhoneBookUpload::listFileName()), &error))
        m_rows = *rows;
    showRows(int(m_rows.size()));
    lblLastDay->setText(PhoneBookUpload::lastUploadText());
}

// Turns a field into its grid column by searching the table: CustomName gives 0, NomalTel gives 4,
// and a field not in the table gives -1.
int TFuploadNokiaPB::column(Field field) const
{
    for (int i = 0; i < int(std::size(columns)); ++i) {
        if (columns[i].field == field)
            return i;
    }
    return -1;
}

// Call it before the upload and once per dialog: columns hidden and titles changed for an earlier
// mode are not put back. SuiteBridge keeps the columns as built.
void TFuploadNokiaPB::setUploadMode(int mode)
{
    m_mode = mode;
    const auto title = [this](Field field, const QString &text) {
        m_model->setHeaderData(column(field), Qt::Horizontal, text);
    };
    if (mode == PhoneBookUpload::WindowsMobile) {
        DBGridEh1->setColumnHidden(column(PhoneBookPacket::Web), true);
        title(PhoneBookPacket::NomalTel, QStringLiteral("工作电话"));
        title(PhoneBookPacket::HomeTel, QStringLiteral("公司电话2"));
        title(PhoneBookPacket::CustomFax, QStringLiteral("工作传真"));
    } else if (mode == PhoneBookUpload::AndroidUsb || mode == PhoneBookUpload::AndroidWifi) {
        DBGridEh1->setColumnHidden(column(PhoneBookPacket::Birthday), true);
        DBGridEh1->setColumnHidden(column(PhoneBookPacket::NomalTel), true);
        title(PhoneBookPacket::CustomFax, QStringLiteral("工作传真"));
    }
}

void TFuploadNokiaPB::showRows(int count)
{
    // Removing the rows keeps the headers, which clear() would drop together with the titles from
    // setUploadMode.
    m_model->setRowCount(0);
    for (const PhoneBookPacket::Row &row : std::as_const(m_rows)) {
        QList<QStandardItem *> items;
        // A row may be shorter than the table: with 5 cells, a field whose value is 7 becomes an
        // empty text instead of an out-of-range read.
        for (const Column &column : columns)
            items << new QStandardItem(column.field < row.size() ? row.at(column.field) : QString());
        m_model->appendRow(items);
    }
    lblCount->setText(QStringLiteral("记录数：") + QString::number(count));
}

// Runs up to three tasks with messages and a question between them. The task lambdas fill locals
// by reference and those are read right after run, so this relies on run returning only when the
// work has ended.
void TFuploadNokiaPB::btnImportClick()
{
    using namespace PhoneBookUpload;
    if (m_mode == SuiteBridge && m_rows.isEmpty()) {
        Prompt::warn(this, QStringLiteral("没有记录！"));
        return;
    }
    DeviceHub *hub = DeviceService::activeHub();
    // Stays null outside AndroidWifi or without a hub. It is kept for the whole method because the
    // phone's address is asked of it after the phone book has been read.
    std::unique_ptr<PhoneExchange::WifiPhones> phones;
    if (m_mode == AndroidWifi && hub)
        phones = PhoneExchange::wifiPhones(hub->wifi());
    const auto tell = [this](const QString &text) {
        // The exchange gets this for use inside a running task, so the box goes through onCaller
        // instead of being opened directly there.
        ProgressTask::onCaller(this, [this, text] { Prompt::warn(this, text); });
    };
    const auto show = [this](const QList<Box> &boxes) {
        for (const Box &box : boxes) {
            if (box.information)
                Prompt::info(this, box.text);
            else
                Prompt::warn(this, box.text);
        }
    };

    QList<Box> boxes;
    bool read = false;
    ProgressTask::run(this, windowTitle(), [&](ProgressSink &progress) {
        PhoneExchange exchange(&progress);
        exchange.setTell(tell);
        read = readPhoneBook(m_mode, exchange, phones.get(), &progress, boxes);
    });
    show(boxes);
    if (!read)
        return;

    Check check;
    ProgressTask::run(this, duplicateCheckTitle(), [&](ProgressSink &progress) {
        check = removePhoneDuplicates(m_rows, duplicateKey(m_mode), &progress);
    });
    if (!check.problem.isEmpty())
        Prompt::warn(this, check.problem);
    // The grid is refreshed before the question so the user sees what is left to send. Only the
    // constructor loads m_rows, so answering No does not bring removed rows back.
    showRows(int(m_rows.size()));
    if (Prompt::ask(this, question(check, int(m_rows.size())), Prompt::defaultCaption(), Prompt::YesNo) != Prompt::Yes)
        return;
    // SuiteBridge had its empty test at the top, before any work; the other modes are stopped
    // here, after the check.
    if (m_mode != SuiteBridge && m_rows.isEmpty()) {
        Prompt::warn(this, QStringLiteral("有效记录数为0，请核对！"));
        return;
    }

    Outcome outcome;
    const QString phoneAddress = phones ? phones->readyPhoneIp() : QString();
    ProgressTask::run(this, windowTitle(), [&](ProgressSink &progress) {
        if (m_mode == SuiteBridge) {
            const std::unique_ptr<PhoneSuiteBridge> bridge = PhoneSuiteBridge::create();
            outcome = uploadThroughBridge(*bridge, m_rows, &progress);
            // Leaves only the lambda; the outcome is still reported below.
            return;
        }
        PhoneExchange exchange(&progress);
        exchange.setTell(tell);
        if (m_mode == WindowsMobile)
            outcome = uploadByAgent(exchange, m_rows);
        else if (m_mode == AndroidUsb)
            outcome = uploadOverUsb(exchange, m_rows);
        else
            outcome = uploadOverWifi(exchange, phoneAddress, m_rows);
    });
    show(outcome.boxes);
    if (!outcome.openFile.isEmpty())
        ShellOpen::openFile(outcome.openFile);
    if (outcome.recorded)
        lblLastDay->setText(lastUploadText());
    // Closes the dialog only if the upload ran; otherwise it stays open for another try.
    if (outcome.ran)
        accept();
}
