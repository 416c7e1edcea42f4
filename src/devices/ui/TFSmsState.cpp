/*
 * Shows the outbox and steers its sending, while the sending itself belongs to DeviceService.
 * Controls push pacing, carrier, schedule and start or stop into the service, and its signals come
 * back to move the progress, the log, the buttons and the list. Rows are read straight from
 * Ready_sms; a settled row is taken out singly, other changes reload the list. The set of
 * duplicate ids is shared between the counting and the delegate that colours the rows. Closing
 * normally hides the window, so its connections go on working.
 */
#include "TFSmsState.h"

#include "DeviceOpeners.h"

#include "core/DataEvents.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFMainFrm.h"
#include "core/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/GridView.h"
#include "devices/DeviceHub.h"
#include "devices/OutboxRepository.h"
#include "devices/TimingProfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

// Rows whose number comes again with a higher id are drawn in red.
class TFSmsState::DuplicateDelegate : public QStyledItemDelegate
{
public:
    // The window is both the parent, which owns the delegate, and the source of the duplicate ids.
    // The model must be the one the grid shows, since rows are looked up in it by index.
    DuplicateDelegate(TFSmsState *window, RecordTableModel *model)
        : QStyledItemDelegate(window), m_window(window), m_model(model)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Asked at each painting by the row's key, so a new count needs only a repaint and no
        // change to the model.
        const QColor text = m_window->isDuplicateRow(m_model->keyOf(index.row()).toLongLong()) ? Qt::red : Qt::black;
        option->palette.setColor(QPalette::Text, text);
        // Set along with the normal colour, or a selected duplicate would lose its red.
        option->palette.setColor(QPalette::HighlightedText, text);
    }

private:
    TFSmsState *m_window;
    RecordTableModel *m_model;
};

// Qt::Window makes it a window of its own even with a parent. The start state is pulled from the
// service, because the window may be created while sending is already going on.
TFSmsState::TFSmsState(DeviceService &service, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_service(service)
    , m_model(new RecordTableModel(this))
{
    setObjectName(QStringLiteral("FSmsState"));
    setWindowTitle(QStringLiteral("待发箱"));
    resize(807, 576);
    buildControls();
    // Esc only hides it, as its close does: nothing in the outbox is touched.
    FormKit::escapeCloses(this);
    // The history goes in before connectService(), so new lines are appended below the old ones.
    for (const QString &line : m_service.logHistory())
        M_result->appendPlainText(line);
    m_resultPanel->setText(m_service.hub().statusLine());
    SB_result->setToolTip(m_service.hub().statusLine());
    connectService();
    WindowRegistry::add(this);

    // The copy matters: each setText() below can fire readPacing(), which writes all three boxes
    // back to the service. After the first one the service may hold the batch with two blanks; the
    // last one completes the set again.
    const OutboxPacing pacing = m_service.pacing();
    edtTotalCount->setText(pacing.batch);
    edtWaitMin->setText(pacing.pause);
    edtInterval->setText(pacing.interval);
    chkFwtSms->setChecked(m_service.fixedWireless());
    // Opened in the middle of a run, the window must offer stop and not start.
    setRunning(m_service.isSending());
    reloadList();

    const bool marked = DeviceHub::idleReopenMarked();
    // Shown at the start only if the mark is set; otherwise a double click on the status bar
    // brings it out. Ticking it here goes through its toggled connection to the hub.
    cbmyself->setVisible(marked);
    cbmyself->setChecked(marked);
}

// Takes the window out of the registry, so that instance() cannot return a destroyed one.
TFSmsState::~TFSmsState()
{
    WindowRegistry::remove(this);
}

TFSmsState *TFSmsState::instance()
{
    return WindowRegistry::get<TFSmsState>();
}

void TFSmsState::buildControls()
{
    auto *layout = new QVBoxLayout(this);

    auto *header = new QLabel(QStringLiteral("待发送短信列表"), this);
    header->setObjectName(QStringLiteral("headerPanel"));
    header->setAlignment(Qt::AlignCenter);
    header->setStyleSheet(QStringLiteral("background:#1f4e9c; color:white; font-weight:bold; font-size:14pt; padding:6px;"));
    layout->addWidget(header);

    // The outbox grid and its sending controls take this place.
    auto *outbox = new QWidget(this);
    // The area is placed now to sit above the controls but is filled last, because buildOutbox()
    // connects controls created further down.
    outbox->setObjectName(QStringLiteral("outboxArea"));
    layout->addWidget(outbox, 1);

    auto *pacing = new QGridLayout;
    auto label = [this](const QString &text) { return new QLabel(text, this); };
    auto *ST_SMSType = label(QStringLiteral("短信号码类别："));
    ST_SMSType->setObjectName(QStringLiteral("ST_SMSType"));
    auto *types = new QHBoxLayout;
    types->addWidget(ST_SMSType);
    // buildOutbox() finds these buttons again by object name and uses the result without a null
    // test, so the names in both loops must stay the same.
    for (const auto &[name, text] : {std::pair{"RB_all", QStringLiteral("全部")}, std::pair{"RB_lt", QStringLiteral("联通")},
                                     std::pair{"RB_yd", QStringLiteral("移动")}}) {
        auto *radio = new QRadioButton(text, this);
        radio->setObjectName(QString::fromLatin1(name));
        radio->setChecked(QLatin1String(name) == QLatin1String("RB_all"));
        types->addWidget(radio);
    }
    types->addStretch();
    pacing->addLayout(types, 0, 0, 1, 8);

    auto *batch = new QHBoxLayout;
    batch->addWidget(label(QStringLiteral("群发")));
    edtTotalCount = FormKit::edit(this, "edtTotalCount");
    edtWaitMin = FormKit::edit(this, "edtWaitMin");
    edtInterval = FormKit::edit(this, "edtInterval");
    batch->addWidget(edtTotalCount);
    batch->addWidget(label(QStringLiteral("条后暂停")));
    batch->addWidget(edtWaitMin);
    batch->addWidget(label(QStringLiteral("分钟。")));
    batch->addWidget(label(QStringLiteral("两条短信之间间隔")));
    batch->addWidget(edtInterval);
    batch->addWidget(label(QStringLiteral("秒。")));
    batch->addStretch();
    pacing->addLayout(batch, 1, 0, 1, 8);

    auto *options = new QHBoxLayout;
    chkFwtSms = FormKit::checkBox(this, "chkFwtSms", QStringLiteral("使用电信无线固话发送短信"));
    chkTimeSend = FormKit::checkBox(this, "chkTimeSend", QString());
    options->addWidget(chkFwtSms);
    options->addWidget(chkTimeSend);
    options->addWidget(label(QStringLiteral("定时发送")));
    TE_TimeSend = new QTimeEdit(this);
    TE_TimeSend->setObjectName(QStringLiteral("TE_TimeSend"));
    TE_TimeSend->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // Appears only while the timed start is ticked.
    TE_TimeSend->hide();
    options->addWidget(TE_TimeSend);
    cbmyself = FormKit::checkBox(this, "cbmyself", QStringLiteral("每隔十分钟重新打开手机端口"));
    options->addWidget(cbmyself);
    options->addStretch();
    pacing->addLayout(options, 2, 0, 1, 8);
    layout->addLayout(pacing);

    auto *notice = label(QStringLiteral("注意：工信部规定09年6月中旬起所有的手机非节假日每小时不能超过200条，每天总量不能超过1000条，"
                                        "节假日每小时不能超过500条，每天总量不能超过2000条。请根据实际情况设置每条短信的间隔和"
                                        "群发后的暂停时间。由此带来的不便请广大用户谅解。"));
    notice->setObjectName(QStringLiteral("Label9"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color:red;"));
    layout->addWidget(notice);

    auto *counts = new QHBoxLayout;
    lblRepeat = label(QStringLiteral("手机号码重复的记录数：0"));
    lblRepeat->setObjectName(QStringLiteral("lblRepeat"));
    lblRepeat->setCursor(Qt::PointingHandCursor);
    lblRepeat->setToolTip(QStringLiteral("点击重新统计手机号码重复的记录数"));
    // A QLabel has no clicked signal, so eventFilter() watches for the mouse release.
    lblRepeat->installEventFilter(this);
    E_Result = label(QStringLiteral("未发短信共："));
    E_Result->setObjectName(QStringLiteral("E_Result"));
    counts->addWidget(lblRepeat);
    counts->addWidget(E_Result);
    counts->addStretch();
    layout->addLayout(counts);

    PB_resut = new QProgressBar(this);
    PB_resut->setObjectName(QStringLiteral("PB_resut"));
    PB_resut->setMaximum(10000);
    PB_resut->setValue(0);
    auto *run = new QHBoxLayout;
    run->addWidget(PB_resut, 1);
    BB_DealSms = FormKit::button(this, "BB_DealSms", QStringLiteral("开始发送"));
    BB_stop = FormKit::button(this, "BB_stop", QStringLiteral("停止发送"));
    BB_stop->setEnabled(false);
    run->addWidget(BB_DealSms);
    run->addWidget(BB_stop);
    layout->addLayout(run);

    layout->addWidget(label(QStringLiteral("系统提示：")));
    M_result = new QPlainTextEdit(this);
    M_result->setObjectName(QStringLiteral("M_result"));
    M_result->setReadOnly(true);
    M_result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    M_result->setMinimumHeight(4 * M_result->fontMetrics().lineSpacing());
    layout->addWidget(M_result);

    // Stays hidden; agentResultRead replaces its whole text, while M_result is the log the user
    // reads.
    M_DwonPb = new QPlainTextEdit(this);
    M_DwonPb->setObjectName(QStringLiteral("M_DwonPb"));
    M_DwonPb->hide();

    SB_result = new QStatusBar(this);
    SB_result->setObjectName(QStringLiteral("SB_result"));
    SB_result->setSizeGripEnabled(false);
    m_resultPanel = new QLabel(SB_result);
    m_resultPanel->setObjectName(QStringLiteral("SB_resultPanel0"));
    m_resultPanel->setMinimumWidth(700);
    auto *panel1 = new QLabel(SB_result);
    panel1->setObjectName(QStringLiteral("SB_resultPanel1"));
    panel1->setMinimumWidth(50);
    m_resultPanel1 = panel1;
    SB_result->addWidget(m_resultPanel, 1);
    SB_result->addWidget(panel1);
    // The bar and its text panel are both watched, so a double click on either reaches
    // eventFilter().
    SB_result->installEventFilter(this);
    m_resultPanel->installEventFilter(this);
    layout->addWidget(SB_result);

    // The timed start, the pause and the Wi-Fi discovery (tmr_Hand) run on the service's timers;
    // only the sound of a phone coming or going is the window's.
    TmtBeep = new QTimer(this);
    TmtBeep->setObjectName(QStringLiteral("TmtBeep"));
    // Started again by each wifiBeep, so several phones coming or going within the interval give
    // one sound.
    TmtBeep->setSingleShot(true);
    TmtBeep->setInterval(TimingProfile::scaled(TimingProfile::wifiBeep));
    connect(TmtBeep, &QTimer::timeout, this, [this] {
        // Falls back on the system beep when no tone function is set or when it returns false.
        if (!m_tone || !m_tone(600, 100))
            QApplication::beep();
    });
    // Has to come after the controls above exist, since the pacing boxes, the check boxes and the
    // start and stop buttons are connected in there.
    buildOutbox(outbox);

    // Connected before the constructor sets the box, so a mark found at the start reaches the hub
    // as well.
    connect(cbmyself, &QCheckBox::toggled, this, [this](bool on) { m_service.hub().setIdleReopen(on); });
}

// Only looks on: events are passed to the base class and go on to their widget.
bool TFSmsState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblRepeat) {
        if (event->type() == QEvent::MouseButtonRelease)
            countSameNumber();
        return QWidget::eventFilter(watched, event);
    }
    // A hidden switch for machines whose USB serial adapters drop off when idle.
    if (event->type() == QEvent::MouseButtonDblClick)
        cbmyself->setVisible(true);
    return QWidget::eventFilter(watched, event);
}

// True when nothing is being sent or the user agrees to stop. Agreement only emits the stop
// request; this method does not wait for the sending to end.
bool TFSmsState::mayClose()
{
    if (!DataEvents::instance()->isOutboxBusy())
        return true;
    if (Prompt::ask(this, TFMainFrm::busyQuestion()) != Prompt::Yes)
        return false;
    emit DataEvents::instance()->outboxStopRequested();
    return true;
}

void TFSmsState::showEvent(QShowEvent *event)
{
    // Centres on the main window at each show, so a place the user dragged it to is not kept. With
    // the main frame centred at (960, 540) and a size of 807 by 576, rect().center() is (403, 287)
    // and the window goes to (557, 253).
    if (TFMainFrm *main = TFMainFrm::instance(); main && main->isVisible())
        move(main->frameGeometry().center() - rect().center());
    QWidget::showEvent(event);
}

void TFSmsState::closeEvent(QCloseEvent *event)
{
    // A real close needs both the flag and the consent of mayClose(). If the user refuses, the
    // window is hidden like on an ordinary close.
    if (m_closingForGood && mayClose()) {
        event->accept();
        return;
    }
    // The window's close only hides it: the hub lives until the program ends.
    event->ignore();
    hide();
}

// Outbox ------------------------------------------------------------------------------------------

void TFSmsState::buildOutbox(QWidget *area)
{
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("待发短信列表(红色标识为重复行)："), area));

    // The key serves the delegate, the deletions and the removal of settled rows, so each
    // statement loaded into this model must select ReadySmsId.
    m_model->setKeyField(QStringLiteral("ReadySmsId"));
    m_model->setColumns({GridColumn::text(QStringLiteral("NodeName"), QStringLiteral("所属目录")).centred(),
                         GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
                         GridColumn::text(QStringLiteral("MobileType"), QStringLiteral("类型")),
                         GridColumn::text(QStringLiteral("MobileNo"), QStringLiteral("手机号码")),
                         GridColumn::text(QStringLiteral("SmsInfo"), QStringLiteral("短信内容")),
                         GridColumn::dateTime(QStringLiteral("cur_time"), QStringLiteral("短信时间")),
                         GridColumn::text(QStringLiteral("WhoSend"), QStringLiteral("发送方"))});
    DBGE_wait = new GridView(area);
    DBGE_wait->setObjectName(QStringLiteral("DBGE_wait"));
    DBGE_wait->setRecordModel(m_model);
    DBGE_wait->setItemDelegate(new DuplicateDelegate(this, m_model));
    DBGE_wait->setContextMenuPolicy(Qt::CustomContextMenu);
    // Four rows stay in sight however much the log below holds; the log gives way first.
    constexpr int rowsInSight = 4;
    // Header, horizontal scroll bar and frame are added to the rows, so that four full rows remain
    // even with the scroll bar showing.
    DBGE_wait->setMinimumHeight(DBGE_wait->horizontalHeader()->sizeHint().height()
                                + rowsInSight * DBGE_wait->verticalHeader()->defaultSectionSize()
                                + DBGE_wait->horizontalScrollBar()->sizeHint().height() + 2 * DBGE_wait->frameWidth());
    layout->addWidget(DBGE_wait, 1);

    PM_wait = FormKit::menu(this, "PM_wait");
    N_delete = FormKit::action(PM_wait, "N_delete", QStringLiteral("删除所选(&D)"));
    N_deleteAll = FormKit::action(PM_wait, "N_deleteAll", QStringLiteral("清除全部(&A)"));
    N_deleteRepeat = FormKit::action(PM_wait, "N_deleteRepeat", QStringLiteral("删除手机号码重复行(&R)"));
    PM_wait->addSeparator();
    N_modiSms = FormKit::action(PM_wait, "N_modiSms", QStringLiteral("修改短信(&M)"));
    // Disabled until PM_waitPopup() has checked for rows and for an editor.
    N_modiSms->setEnabled(false);
    N_refresh = FormKit::action(PM_wait, "N_refresh", QStringLiteral("刷新(&L)"));
    QMenu *length = PM_wait->addMenu(QStringLiteral("每条短信长度"));
    length->menuAction()->setVisible(false);
    length->addAction(QStringLiteral("70汉字"))->setObjectName(QStringLiteral("N_70"));
    length->addAction(QStringLiteral("67汉字"))->setObjectName(QStringLiteral("N_68"));

    connect(PM_wait, &QMenu::aboutToShow, this, &TFSmsState::PM_waitPopup);
    connect(DBGE_wait, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_wait->popup(DBGE_wait->viewport()->mapToGlobal(at)); });
    connect(N_delete, &QAction::triggered, this, &TFSmsState::N_deleteClick);
    connect(N_deleteAll, &QAction::triggered, this, &TFSmsState::N_deleteAllClick);
    connect(N_deleteRepeat, &QAction::triggered, this, &TFSmsState::N_deleteRepeatClick);
    connect(N_refresh, &QAction::triggered, this, &TFSmsState::refreshGrid);
    connect(N_modiSms, &QAction::triggered, this, &TFSmsState::N_modiSmsClick);
    connect(DBGE_wait, &QAbstractItemView::doubleClicked, this, &TFSmsState::N_modiSmsClick);

    // Digits only, but an empty box passes too, so readers of these boxes must cope with blank
    // text.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (QLineEdit *edit : {edtTotalCount, edtWaitMin, edtInterval}) {
        edit->setValidator(digits);
        connect(edit, &QLineEdit::textChanged, this, &TFSmsState::readPacing);
    }
    // The interval enters the estimated time, so the estimate follows each keystroke.
    connect(edtInterval, &QLineEdit::textChanged, this, &TFSmsState::stat_rec);

    // The connection is on clicked, which setChecked() does not emit, so showing the service's
    // filter does not write it back. Qt refuses to uncheck the checked button of an exclusive
    // group: RB_all stays on until another one matches, and remains if none does.
    for (const auto &[name, carrier] : {std::pair{"RB_all", QStringLiteral("全部")}, std::pair{"RB_lt", QStringLiteral("联通")},
                                        std::pair{"RB_yd", QStringLiteral("移动")}}) {
        auto *radio = findChild<QRadioButton *>(QString::fromLatin1(name));
        radio->setChecked(m_service.carrierFilter() == carrier);
        connect(radio, &QRadioButton::clicked, this, [this, carrier] { m_service.setCarrierFilter(carrier); });
    }

    connect(chkFwtSms, &QCheckBox::toggled, &m_service, &DeviceService::setFixedWireless);
    // The time is handed over before the start is armed, so the service does not begin waiting
    // with an old time. Later edits reach it through timeChanged.
    connect(chkTimeSend, &QCheckBox::toggled, this, [this](bool on) {
        TE_TimeSend->setVisible(on);
        m_service.setScheduledTime(TE_TimeSend->time());
        m_service.setScheduledStart(on);
    });
    connect(TE_TimeSend, &QTimeEdit::timeChanged, &m_service, &DeviceService::setScheduledTime);
    connect(BB_DealSms, &QPushButton::clicked, &m_service, &DeviceService::startSending);
    connect(BB_stop, &QPushButton::clicked, &m_service, &DeviceService::stopSending);
    // While the port is tried the stop ends the wait, and a second start has nothing to add.
    connect(&m_service, &DeviceService::linkWaitChanged, this,
            [this](bool waiting) { setRunning(waiting || m_service.isSending()); });
}

// The signals of the service arrive here; apart from the list reloads, handlers touch widgets only
// and do not go back to the database.
void TFSmsState::connectService()
{
    connect(&m_service, &DeviceService::logLine, M_result, &QPlainTextEdit::appendPlainText);
    connect(&m_service, &DeviceService::agentResultRead, M_DwonPb, &QPlainTextEdit::setPlainText);
    connect(&m_service, &DeviceService::resultStatusChanged, this, [this](const QString &text) {
        m_resultPanel->setText(text);
        SB_result->setToolTip(text);
    });
    // The bar counts settled rows: a run of 3 sets the maximum to 3, and each rowSettled moves it
    // on by one.
    connect(&m_service, &DeviceService::runStarted, this, [this](int rows) {
        PB_resut->setMaximum(rows);
        PB_resut->setValue(0);
        setRunning(true);
    });
    connect(&m_service, &DeviceService::runEnded, this, [this] { setRunning(false); });
    connect(&m_service, &DeviceService::rowSettled, this, [this](qint64 id) {
        // Only this row leaves the list: no reading again per sent row.
        m_model->removeShownRow(m_model->rowOfKey(id));
        // QProgressBar ignores a value above its maximum, so an extra settled row leaves the bar
        // full.
        PB_resut->setValue(PB_resut->value() + 1);
        // The row is out of the model by now, so the count and the estimate shrink with it.
        stat_rec();
    });
    connect(&m_service, &DeviceService::outboxListChanged, this, &TFSmsState::reloadList);
    // Keeps the log as it stood and turns the buttons round, so that sending can be started again
    // during the pause.
    connect(&m_service, &DeviceService::pauseStarted, this, [this] {
        m_memoAtPause = M_result->toPlainText();
        setRunning(false);
    });
    // The kept text is put back before the line is added, so the log shows a single pause line
    // with a growing number: minute 2 replaces minute 1 and does not stack under it.
    connect(&m_service, &DeviceService::pauseProgress, this, [this](int minutes) {
        M_result->setPlainText(m_memoAtPause);
        M_result->appendPlainText(QStringLiteral("已暂停") + QString::number(minutes) + QStringLiteral("分钟"));
    });
    connect(&m_service, &DeviceService::pauseEnded, this, [this] { m_resultPanel1->clear(); });
    // Unticking fires the toggled handler, which hides the time box and switches the scheduled
    // start off in the service.
    connect(&m_service, &DeviceService::scheduledStartFired, this, [this] { chkTimeSend->setChecked(false); });
    connect(&m_service, &DeviceService::beep, this, [] { QApplication::beep(); });
    connect(&m_service, &DeviceService::wifiBeep, TmtBeep, qOverload<>(&QTimer::start));
}

// Exactly one of the two buttons is enabled, so a start cannot be pressed during a run nor a stop
// outside one.
void TFSmsState::setRunning(bool running)
{
    BB_DealSms->setEnabled(!running);
    BB_stop->setEnabled(running);
}

// Sends the three texts together whichever box changed. The second argument tells the service
// whether the window is visible; while the constructor fills the boxes it is false.
void TFSmsState::readPacing()
{
    OutboxPacing pacing;
    pacing.batch = edtTotalCount->text();
    pacing.pause = edtWaitMin->text();
    pacing.interval = edtInterval->text();
    m_service.setPacing(pacing, isVisible());
}

// Goes through the service and not straight to reloadList(); the list is read again when
// outboxListChanged arrives.
void TFSmsState::refreshGrid()
{
    m_service.refreshOutbox();
}

// Renews the duplicates first, so the rows are painted with current ids, and the estimate last,
// because it needs the new row count.
void TFSmsState::reloadList()
{
    countSameNumber();
    const QString carrier = m_service.carrierFilter();
    QString sql = QStringLiteral("SELECT * FROM Ready_sms");
    QVariantList args;
    // Only the two real carriers narrow the list; the text for all, or any other value, reads the
    // whole table. The carrier is bound as an argument and not joined into the SQL.
    if (carrier == QStringLiteral("联通") || carrier == QStringLiteral("移动")) {
        sql += QStringLiteral(" WHERE MobileType = ?");
        args << carrier;
    }
    sql += QStringLiteral(" ORDER BY ReadySmsId");
    // Painting stops while the rows are exchanged. It must be switched on again, or the grid would
    // stay frozen.
    DBGE_wait->setUpdatesEnabled(false);
    m_model->load(Database::connection(), sql, args);
    DBGE_wait->setUpdatesEnabled(true);
    stat_rec();
}

// Puts the ids of the rows to be marked into the set the delegate asks, and their number on the
// label, red when above zero. Also run by a click on that label.
void TFSmsState::countSameNumber()
{
    const QList<qint64> ids = OutboxRepository(Database::connection()).sameNumberIds();
    m_duplicateIds = QSet<qint64>(ids.cbegin(), ids.cend());
    lblRepeat->setText(QStringLiteral("手机号码重复的记录数：") + QString::number(ids.size()));
    lblRepeat->setStyleSheet(ids.isEmpty() ? QString() : QStringLiteral("color:red;"));
    // The model has not changed, so the view would not repaint by itself and old colours would
    // stay.
    DBGE_wait->viewport()->update();
}

// Sets the label and the set back to none without asking the database. It does not repaint, so
// callers do that through their reload.
void TFSmsState::resetRepeatLabel()
{
    m_duplicateIds.clear();
    lblRepeat->setText(QStringLiteral("手机号码重复的记录数：0"));
    lblRepeat->setStyleSheet(QString());
}

// Estimates the time as the interval plus 4 seconds for each shown row. With an interval of 6 and
// 500 rows that is 5000 seconds, shown as 1 hour, 23 minutes and 20 seconds.
void TFSmsState::stat_rec()
{
    bool ok = false;
    int interval = edtInterval->text().toInt(&ok);
    // A blank box does not convert and counts as 0, which leaves 4 seconds a row.
    if (!ok)
        interval = 0;
    const int n = m_model->rowCount();
    const qint64 s = qint64(interval + 4) * n;
    E_Result->setText(QStringLiteral("目前待发短信共") + QString::number(n) + QStringLiteral("条，需用时约") + QString::number(s / 3600)
                      + QStringLiteral("小时") + QString::number((s % 3600) / 60) + QStringLiteral("分钟") + QString::number(s % 60)
                      + QStringLiteral("秒"));
}

// Decides by the rows shown under the current carrier filter. Editing also needs an editor
// function to be set in DeviceOpeners.
void TFSmsState::PM_waitPopup()
{
    const bool rows = m_model->rowCount() > 0;
    N_delete->setEnabled(rows);
    N_deleteAll->setEnabled(rows);
    N_deleteRepeat->setEnabled(rows);
    N_refresh->setEnabled(true);
    N_modiSms->setEnabled(rows && DeviceOpeners::instance().editOutboxText);
}

void TFSmsState::N_modiSmsClick()
{
    const auto &edit = DeviceOpeners::instance().editOutboxText;
    const int row = DBGE_wait->currentRecordRow();
    // Tested here again because a double click on the grid comes straight to this slot, past the
    // menu.
    if (!edit || row < 0)
        return;
    OutboxRow outboxRow;
    outboxRow.id = m_model->keyOf(row).toLongLong();
    outboxRow.customName = m_model->value(row, QStringLiteral("CustomName")).toString();
    outboxRow.mobileNo = m_model->value(row, QStringLiteral("MobileNo")).toString();
    outboxRow.smsInfo = m_model->value(row, QStringLiteral("SmsInfo")).toString();
    if (!edit(this, outboxRow))
        return;
    reloadList();
    // The row may be gone, or the list shorter: with row 4 edited and four rows left, the last
    // one, 3, is selected. The test above keeps an empty list from giving -1.
    if (m_model->rowCount() > 0)
        DBGE_wait->selectRecordRow(qMin(row, m_model->rowCount() - 1));
}

void TFSmsState::N_deleteClick()
{
    if (m_model->rowCount() == 0)
        return;
    QList<int> rows = DBGE_wait->rowsToActOn();
    // Keys are gathered before the deletion, because the reload gives the rows new numbers.
    QList<qint64> ids;
    for (const int row : std::as_const(rows))
        ids << m_model->keyOf(row).toLongLong();
    const SqlResult deleted = OutboxRepository(Database::connection()).deleteRows(ids);
    if (!deleted)
        Prompt::warn(this, QStringLiteral("删除出错。") + QStringLiteral("\r\n\r\n") + deleted.error);
    // Done after a failure too, so the list shows what the table really holds; the service then
    // counts the waiting rows again.
    reloadList();
    m_service.recountWaiting();
}

void TFSmsState::N_deleteAllClick()
{
    if (m_model->rowCount() == 0)
        return;
    // Asked before the database is touched; any answer but yes leaves everything as it was.
    if (Prompt::ask(this, QStringLiteral("确定要删除所有的待发消息吗？")) != Prompt::Yes)
        return;
    const SqlResult deleted = OutboxRepository(Database::connection()).deleteAll();
    if (!deleted)
        Prompt::warn(this, QStringLiteral("删除出错。") + QStringLiteral("\r\n\r\n") + deleted.error);
    reloadList();
    m_service.recountWaiting();
    // Comes after the reload, which counts and repaints by itself, and leaves the label at zero.
    resetRepeatLabel();
}

// Deletes without a question first and reports afterwards: an error, the number of rows removed,
// or that there were no duplicates.
void TFSmsState::N_deleteRepeatClick()
{
    if (m_model->rowCount() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SqlResult deleted = OutboxRepository(Database::connection()).deleteSameNumber();
    // Restored before the messages below, or they would open under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!deleted)
        Prompt::warn(this, QStringLiteral("删除出错。") + QStringLiteral("\r\n\r\n") + deleted.error);
    else if (deleted.rowsAffected > 0)
        Prompt::info(this, QStringLiteral("手机号码重复的记录：") + QString::number(deleted.rowsAffected) + QStringLiteral(" 条，已删除。"));
    else
        Prompt::info(this, QStringLiteral("没有重复记录。"));
    reloadList();
    m_service.recountWaiting();
    resetRepeatLabel();
}
