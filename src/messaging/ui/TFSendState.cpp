/*
 * Shows the progress of a mail run and passes the start and stop buttons on to the mail service.
 * Nearly all of the display is driven by signals of the service, connected once in the
 * constructor; the window keeps only whether the animation is wanted and whether the details are
 * open. The service is held by a guarded pointer and tested before each use after construction.
 * The window is placed by fixed coordinates, so its two heights decide what can be seen. The
 * constructor enters it in the window registry, where instance() finds it, and the destructor
 * takes it out.
 */
#include "TFSendState.h"

#include "core/ui/Prompt.h"
#include "core/ui/TFMainFrm.h"
#include "core/ui/WindowRegistry.h"
#include "messaging/MailService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include <limits>

namespace {

// The labels, the bar, the log and both window sizes are computed from this width; the buttons
// have fixed positions that must fit into it.
constexpr int windowWidth = 436;

// The picture shown instead of the animation after a failure.
QPixmap errorPicture()
{
    QPixmap pixmap(48, 48);
    // A new pixmap has undefined content, so it has to be filled before the circle is drawn, or
    // the corners would show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xd9, 0x30, 0x25));
    painter.setPen(Qt::NoPen);
    // The circle keeps 2 pixels free on every side of the 48 by 48 picture, and the two crossing
    // lines below draw a white X in its middle.
    painter.drawEllipse(QRectF(2, 2, 44, 44));
    painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(16, 16), QPointF(32, 32));
    painter.drawLine(QPointF(32, 16), QPointF(16, 32));
    return pixmap;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFSendState::TFSendState(MailService *service, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , m_service(service)
{
    setObjectName(QStringLiteral("TFSendState"));
    setWindowTitle(QStringLiteral("发送邮件状态"));

    Animate1 = new QLabel(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setGeometry(12, 10, 48, 48);
    m_movie = new QMovie(QStringLiteral(":/messaging/myAVI.gif"), QByteArray(), this);
    Animate1->setMovie(m_movie);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The failure picture lies exactly over the animation, so one of the two has to be hidden
    // whenever the other is shown.
    Image1->setGeometry(Animate1->geometry());
    Image1->setPixmap(errorPicture());
    Image1->hide();

    STPromptTitle = new QLabel(QStringLiteral("正在连接到SMTP服务器"), this);
    STPromptTitle->setObjectName(QStringLiteral("STPromptTitle"));
    STPromptTitle->setGeometry(72, 12, windowWidth - 84, 20);
    STPromptResult = new QLabel(QStringLiteral("连接中..."), this);
    STPromptResult->setObjectName(QStringLiteral("STPromptResult"));
    STPromptResult->setGeometry(72, 38, windowWidth - 84, 20);

    Gauge = new QProgressBar(this);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setGeometry(12, 70, windowWidth - 24, 18);
    // A range of 0 to 0 would turn the bar into a moving busy indicator; 0 to 1 with the value 0
    // draws it empty.
    Gauge->setRange(0, 1);
    Gauge->setValue(0);

    const int row = 104;
    btnHide = button(this, "btnHide", QStringLiteral("隐藏(&H)"), QRect(12, row, 96, 26));
    btnStart = button(this, "btnStart", QStringLiteral("开始(&B)"), QRect(116, row, 96, 26));
    btnStop = button(this, "btnStop", QStringLiteral("停止(&S)  ■"), QRect(220, row, 96, 26));
    btnDetail = button(this, "btnDetail", QStringLiteral("详细信息(&D)》"), QRect(324, row, 100, 26));
    // The property "tag" holds the state of the details, 0 for closed and 1 for open.
    // setDetailsOpen writes it; btnDetailClick and showErrorState read it.
    btnDetail->setProperty("tag", 0);
    btnStop->setEnabled(false);

    auto *detailLabel = new QLabel(QStringLiteral("详细信息："), this);
    detailLabel->setGeometry(12, 146, 120, 18);
    cxMemo1 = new QPlainTextEdit(this);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setReadOnly(true);
    cxMemo1->setGeometry(12, 166, windowWidth - 24, 190);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    m_panel0 = new QLabel(StatusBar1);
    m_panel0->setObjectName(QStringLiteral("StatusBar1Panel0"));
    m_panel0->setFixedWidth(320);
    m_panel1 = new QLabel(StatusBar1);
    m_panel1->setObjectName(QStringLiteral("StatusBar1Panel1"));
    m_panel1->setMinimumWidth(50);
    StatusBar1->addWidget(m_panel0);
    StatusBar1->addWidget(m_panel1, 1);

    // Needs the details button and the status bar, so it can run only after both are made.
    setDetailsOpen(false);

    connect(btnHide, &QPushButton::clicked, this, &TFSendState::btnHideClick);
    connect(btnStart, &QPushButton::clicked, this, &TFSendState::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &TFSendState::btnStopClick);
    connect(btnDetail, &QPushButton::clicked, this, &TFSendState::btnDetailClick);

    MailService *reports = m_service.data();
    connect(reports, &MailService::titleChanged, STPromptTitle, &QLabel::setText);
    connect(reports, &MailService::resultChanged, STPromptResult, &QLabel::setText);
    connect(reports, &MailService::logCleared, cxMemo1, &QPlainTextEdit::clear);
    connect(reports, &MailService::logged, this, &TFSendState::appendLog);
    connect(reports, &MailService::animationShown, this, &TFSendState::showAnimation);
    connect(reports, &MailService::errorShown, this, &TFSendState::showErrorState);
    connect(reports, &MailService::mailFailed, this, &TFSendState::countFailure);
    connect(reports, &MailService::progressTextShown, Gauge, &QProgressBar::setTextVisible);
    connect(reports, &MailService::progressChanged, this, &TFSendState::setProgress);
    connect(reports, &MailService::startEnabled, btnStart, &QPushButton::setEnabled);
    connect(reports, &MailService::stopEnabled, btnStop, &QPushButton::setEnabled);
    // The left panel says what the pause is about and the right one counts its minutes, starting
    // from 0 here and updated by pauseMinutePassed. Both are emptied when the pause ends.
    connect(reports, &MailService::pauseStarted, this, [this](const QString &text) {
        m_panel0->setText(text);
        m_panel1->setText(QStringLiteral("暂停时间已流逝0分钟"));
    });
    connect(reports, &MailService::pauseMinutePassed, this, [this](int minutes) {
        m_panel1->setText(QStringLiteral("暂停时间已流逝%1分钟").arg(minutes));
    });
    connect(reports, &MailService::pauseEnded, this, [this] {
        m_panel0->clear();
        m_panel1->clear();
    });

    // Only notes that the animation is wanted: the window is not visible yet, so playWhileSeen
    // leaves the movie stopped until the first showEvent.
    showAnimation(true);
    WindowRegistry::add(this);
}

TFSendState::~TFSendState()
{
    WindowRegistry::remove(this);
}

TFSendState *TFSendState::instance()
{
    return WindowRegistry::get<TFSendState>();
}

// Brings the window up even when the service is gone, in which case nothing starts. Of the
// outcomes of a start only a missing file gets a message box here.
void TFSendState::startSend()
{
    if (isHidden())
        show();
    raise();
    if (!m_service)
        return;
    const MailService::StartResult started = m_service->start();
    if (started.outcome == MailService::Start::FileMissing)
        Prompt::warn(this, started.message);
}

// Switching the animation off stops the movie but leaves its last frame on show, so the labels are
// swapped by hand. Closed details are opened to bring the log into view; open ones stay as they
// are.
void TFSendState::showErrorState()
{
    showAnimation(false);
    Animate1->hide();
    Image1->show();
    if (btnDetail->property("tag").toInt() == 0)
        setDetailsOpen(true);
}

// Swaps the pictures as showErrorState does but leaves the details as the user set them. The
// failure picture stays until showAnimation(true) is called again.
void TFSendState::countFailure(int, const QString &)
{
    showAnimation(false);
    Animate1->hide();
    Image1->show();
}

// Asks the service first: while it does not allow closing, the event is ignored and the window
// stays up with a message. Without a service the close goes through.
void TFSendState::closeEvent(QCloseEvent *event)
{
    if (m_service && !m_service->closeAllowed()) {
        event->ignore();
        Prompt::info(this, QStringLiteral("请先停止发送邮件。"));
        return;
    }
    // Never closed for good: closing hides the window.
    event->accept();
}

void TFSendState::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    playWhileSeen();
}

// Centres the window on each show event, over the main window if that is visible, else on the free
// area of the primary screen, so a position chosen by the user does not outlast a hide. For a free
// area of 1920 by 1040 at the origin and the collapsed size of 436 by 179, the centres (959, 519)
// and (217, 89) give the position (742, 430).
void TFSendState::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    playWhileSeen();
    QRect around;
    if (TFMainFrm *main = TFMainFrm::instance(); main && main->isVisible())
        around = main->frameGeometry();
    else if (QScreen *screen = QApplication::primaryScreen())
        around = screen->availableGeometry();
    if (around.isValid())
        move(around.center() - rect().center());
}

void TFSendState::btnHideClick()
{
    hide();
}

// The service is told to resume before startSend asks it to start; startSend also raises the
// window.
void TFSendState::btnStartClick()
{
    if (m_service)
        m_service->resume();
    startSend();
}

void TFSendState::btnStopClick()
{
    // Handles the events already waiting before the stop is asked for.
    QCoreApplication::processEvents();
    if (m_service)
        m_service->stop();
    // Greys the button at once, without waiting for a report; stopEnabled from the service can
    // enable it again.
    btnStop->setEnabled(false);
}

void TFSendState::btnDetailClick()
{
    setDetailsOpen(btnDetail->property("tag").toInt() == 0);
}

// The log is never hidden, only cut off by the window height. Collapsed, the window is 179 high
// and the status bar starts at 157, above the log's top at 166; open, the bar starts at 372, below
// the log's end at 356.
void TFSendState::setDetailsOpen(bool open)
{
    btnDetail->setProperty("tag", open ? 1 : 0);
    btnDetail->setText(open ? QStringLiteral("《详细信息(&D)") : QStringLiteral("详细信息(&D)》"));
    const int height = open ? openHeight : collapsedHeight;
    setFixedSize(windowWidth, height);
    StatusBar1->setGeometry(0, height - 22, windowWidth, 22);
}

// Switching on also brings the labels back from a failure; switching off touches only the movie,
// and the callers that want the failure picture show it themselves.
void TFSendState::showAnimation(bool on)
{
    m_animating = on;
    if (on) {
        Image1->hide();
        Animate1->show();
    }
    playWhileSeen();
}

void TFSendState::playWhileSeen()
{
    // Run hidden, the animation would read its picture during the start and wake the program
    // for every frame while no one sees it.
    const bool play = m_animating && isVisible();
    if (play && m_movie->state() != QMovie::Running && m_movie->isValid())
        m_movie->start();
    else if (!play)
        m_movie->stop();
}

void TFSendState::appendLog(const QString &line)
{
    cxMemo1->appendPlainText(line);
}

void TFSendState::setProgress(qint64 position, qint64 maximum)
{
    // The bar holds int; a message past that shows in kilobytes.
    const int shift = maximum > std::numeric_limits<int>::max() ? 10 : 0;
    // Position and maximum are shifted alike, so the share stays right: 1,500,000,000 of
    // 3,000,000,000 bytes becomes 1,464,843 of 2,929,687. A maximum of 0 is raised to 1 to avoid
    // the busy indicator. The range is set first because the bar ignores a value outside its
    // current range.
    Gauge->setRange(0, int(std::max<qint64>(1, maximum >> shift)));
    Gauge->setValue(int(position >> shift));
}
