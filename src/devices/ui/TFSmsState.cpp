#include "TFSmsState.h"

#include "core/DataEvents.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFMainFrm.h"
#include "core/ui/WindowRegistry.h"
#include "devices/DeviceHub.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

class TFSmsState::PromptHost : public DeviceHubHost
{
public:
    explicit PromptHost(QWidget *window) : m_window(window) {}
    void warn(const QString &text) override { Prompt::warn(m_window, text); }
    bool askYesNo(const QString &text) override { return Prompt::ask(m_window, text) == Prompt::Yes; }
    std::optional<QString> askText(const QString &prompt, const QString &preset) override
    {
        return Prompt::askText(m_window, prompt, preset);
    }
    void busyCursor(bool on) override
    {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

private:
    QWidget *m_window;
};

TFSmsState::TFSmsState(QWidget *parent, bool startDevices)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_hub(new DeviceHub(this))
    , m_host(new PromptHost(this))
{
    setObjectName(QStringLiteral("FSmsState"));
    setWindowTitle(QStringLiteral("待发箱"));
    resize(807, 576);
    buildControls();
    m_hub->setHost(m_host);

    connect(m_hub, &DeviceHub::logLine, M_result, &QPlainTextEdit::appendPlainText);
    connect(m_hub, &DeviceHub::resultStatusChanged, this, [this](const QString &text) {
        m_resultPanel->setText(text);
        SB_result->setToolTip(text);
    });
    connect(m_hub, &DeviceHub::mainStatusChanged, this, [](const QString &text) {
        if (TFMainFrm *main = TFMainFrm::instance())
            main->setStatusText(text);
    });

    WindowRegistry::add(this);
    if (startDevices)
        m_hub->restartDevices();

    const bool marked = DeviceHub::idleReopenMarked();
    cbmyself->setVisible(marked);
    cbmyself->setChecked(marked);
}

TFSmsState::~TFSmsState()
{
    WindowRegistry::remove(this);
    m_hub->setHost(nullptr);
    delete m_host;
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
    outbox->setObjectName(QStringLiteral("outboxArea"));
    layout->addWidget(outbox, 1);

    auto *pacing = new QGridLayout;
    auto label = [this](const QString &text) { return new QLabel(text, this); };
    auto *ST_SMSType = label(QStringLiteral("短信号码类别："));
    ST_SMSType->setObjectName(QStringLiteral("ST_SMSType"));
    auto *types = new QHBoxLayout;
    types->addWidget(ST_SMSType);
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
    batch->addWidget(FormKit::edit(this, "edtTotalCount"));
    batch->addWidget(label(QStringLiteral("条后暂停")));
    batch->addWidget(FormKit::edit(this, "edtWaitMin"));
    batch->addWidget(label(QStringLiteral("分钟。")));
    batch->addWidget(label(QStringLiteral("两条短信之间间隔")));
    batch->addWidget(FormKit::edit(this, "edtInterval"));
    batch->addWidget(label(QStringLiteral("秒。")));
    batch->addStretch();
    pacing->addLayout(batch, 1, 0, 1, 8);

    auto *options = new QHBoxLayout;
    options->addWidget(FormKit::checkBox(this, "chkFwtSms", QStringLiteral("使用电信无线固话发送短信")));
    options->addWidget(FormKit::checkBox(this, "chkTimeSend", QString()));
    options->addWidget(label(QStringLiteral("定时发送")));
    auto *timeSend = new QTimeEdit(this);
    timeSend->setObjectName(QStringLiteral("TE_TimeSend"));
    timeSend->hide();
    options->addWidget(timeSend);
    cbmyself = FormKit::checkBox(this, "cbmyself", QStringLiteral("每隔十分钟重新打开手机端口"));
    options->addWidget(cbmyself);
    options->addStretch();
    pacing->addLayout(options, 2, 0, 1, 8);
    layout->addLayout(pacing);

    auto *notice = label(QStringLiteral("运营商对每天、每小时发送的短信条数有限制，发送过多过快可能被停机，请合理设置暂停和间隔。"));
    notice->setObjectName(QStringLiteral("Label9"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color:red;"));
    layout->addWidget(notice);

    auto *counts = new QHBoxLayout;
    auto *repeat = label(QStringLiteral("手机号码重复的记录数：0"));
    repeat->setObjectName(QStringLiteral("lblRepeat"));
    repeat->setCursor(Qt::PointingHandCursor);
    repeat->setToolTip(QStringLiteral("点击重新统计手机号码重复的记录数"));
    auto *estimate = label(QStringLiteral("未发短信共："));
    estimate->setObjectName(QStringLiteral("E_Result"));
    counts->addWidget(repeat);
    counts->addWidget(estimate);
    counts->addStretch();
    layout->addLayout(counts);

    auto *progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("PB_resut"));
    progress->setMaximum(10000);
    progress->setValue(0);
    layout->addWidget(progress);

    layout->addWidget(label(QStringLiteral("系统提示：")));
    M_result = new QPlainTextEdit(this);
    M_result->setObjectName(QStringLiteral("M_result"));
    M_result->setReadOnly(true);
    M_result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(M_result);

    auto *splitter = new QPlainTextEdit(this);
    splitter->setObjectName(QStringLiteral("M_DwonPb"));
    splitter->hide();

    SB_result = new QStatusBar(this);
    SB_result->setObjectName(QStringLiteral("SB_result"));
    SB_result->setSizeGripEnabled(false);
    m_resultPanel = new QLabel(SB_result);
    m_resultPanel->setObjectName(QStringLiteral("SB_resultPanel0"));
    m_resultPanel->setMinimumWidth(700);
    auto *panel1 = new QLabel(SB_result);
    panel1->setObjectName(QStringLiteral("SB_resultPanel1"));
    panel1->setMinimumWidth(50);
    SB_result->addWidget(m_resultPanel, 1);
    SB_result->addWidget(panel1);
    SB_result->installEventFilter(this);
    m_resultPanel->installEventFilter(this);
    layout->addWidget(SB_result);

    for (const auto &[name, interval] : {std::pair{"Tm_Send", 61000}, std::pair{"tmrWaitMin", 60000},
                                         std::pair{"tmr_Hand", 8000}, std::pair{"TmtBeep", 1000}}) {
        auto *timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(name));
        timer->setInterval(interval);
    }

    connect(cbmyself, &QCheckBox::toggled, this, [this](bool on) { m_hub->setIdleReopen(on); });
}

bool TFSmsState::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden switch for machines whose USB serial adapters drop off when idle.
    if (event->type() == QEvent::MouseButtonDblClick)
        cbmyself->setVisible(true);
    return QWidget::eventFilter(watched, event);
}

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
    if (TFMainFrm *main = TFMainFrm::instance(); main && main->isVisible())
        move(main->frameGeometry().center() - rect().center());
    QWidget::showEvent(event);
}

void TFSmsState::closeEvent(QCloseEvent *event)
{
    if (m_closingForGood && mayClose()) {
        event->accept();
        return;
    }
    // The window's close only hides it: the hub lives until the program ends.
    event->ignore();
    hide();
}
