/*
 * Looks for a newer program version, hands the upgrade to a separate updater process, and reminds
 * the user when a check is due. The dialog starts a VersionCheck, which reports through signals:
 * text lines, progress and one outcome that checkFinished turns into a message or a question. A
 * yes leads to startUpdater, and once the updater runs, programEnding tells runCheck's caller to
 * end the program. versionReminder comes before all this: it either starts the reminder clock,
 * stays silent, reports a problem, or asks and then opens the dialog through runCheck.
 */
#include "TFCheckVer.h"

#include "FormKit.h"
#include "Prompt.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFCheckVer::TFCheckVer(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFCheckVer"));
    setWindowTitle(caption());

    UpdtMessage = new QPlainTextEdit(this);
    UpdtMessage->setObjectName(QStringLiteral("UpdtMessage"));
    UpdtMessage->setReadOnly(true);
    UpdtMessage->setPlainText(QStringLiteral("您可以通过以下任意方式升级：\n"
                                             "1、主界面菜单：帮助->检查升级进行下载升级\n"
                                             "2、到网站上下载最新版升级包自动安装\n"
                                             "3、到网站上下载最新版完全安装，注：安装到原目录\n"
                                             "所有方式的升级安装或者完全安装，原数据库的数据都不变。"));
    PB_Down = new QProgressBar(this);
    PB_Down->setObjectName(QStringLiteral("PB_Down"));
    PB_Down->setRange(0, 100);
    PB_Down->setValue(0);
    btnBegin = FormKit::button(this, "btnBegin", QStringLiteral("检测新版本"));
    btnStop = FormKit::button(this, "btnStop", QStringLiteral("停止下载"));
    HTTPGetFile = new VersionCheck(this);
    HTTPGetFile->setObjectName(QStringLiteral("HTTPGetFile"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(UpdtMessage);
    layout->addWidget(PB_Down);
    layout->addLayout(FormKit::buttonRow({btnBegin, btnStop}));
    resize(480, 320);

    connect(btnBegin, &QPushButton::clicked, this, &TFCheckVer::btnBeginClick);
    connect(btnStop, &QPushButton::clicked, this, &TFCheckVer::btnStopClick);
    connect(HTTPGetFile, &VersionCheck::lineAdded, this, &TFCheckVer::appendLine);
    connect(HTTPGetFile, &VersionCheck::progress, this, [this](qint64 received, qint64 total) {
        // Without a known total the bar stays as it is. Sizes are capped because the bar counts in
        // int: a total of 3000000000 bytes becomes 2147483647.
        if (total > 0) {
            PB_Down->setMaximum(int(qMin<qint64>(total, INT_MAX)));
            PB_Down->setValue(int(qMin<qint64>(received, INT_MAX)));
        }
    });
    connect(HTTPGetFile, &VersionCheck::finished, this, &TFCheckVer::checkFinished);

    // The check begins once the event loop runs, so the constructor returns first and no message
    // box can open from inside it.
    QTimer::singleShot(0, this, &TFCheckVer::btnBeginClick);
}

void TFCheckVer::appendLine(const QString &line)
{
    UpdtMessage->appendPlainText(line);
}

void TFCheckVer::btnBeginClick()
{
    HTTPGetFile->start();
}

void TFCheckVer::btnStopClick()
{
    // Written before the stop, so this line precedes anything the stop itself reports; the Stopped
    // outcome then adds nothing.
    appendLine(QStringLiteral("下载中止"));
    HTTPGetFile->stop();
}

void TFCheckVer::checkFinished(VersionCheck::Outcome outcome)
{
    using Outcome = VersionCheck::Outcome;
    switch (outcome) {
    case Outcome::NoNetwork:
        Prompt::error(this, QStringLiteral("本机没有连接网络，请排除故障后重新启动！"));
        return;
    case Outcome::Stopped:
        return;
    case Outcome::DownloadFailed:
        Prompt::info(this, QStringLiteral("文件不存在或者没有正常连接到网络！"));
        return;
    case Outcome::NoVersion:
        Prompt::info(this, QStringLiteral("升级文件不存在！"));
        return;
    // An up-to-date program is reported as a line in the text box, without a message box to
    // dismiss.
    case Outcome::SameVersion:
        appendLine(QStringLiteral("服务器上的程序没有更新的版本"));
        return;
    case Outcome::ServerUpdating:
        appendLine(QStringLiteral("服务器上的程序没有更新的版本"));
        appendLine(QStringLiteral("服务器正在更新最新的版本，请稍候再升级"));
        return;
    case Outcome::NoUpdateFolder:
        Prompt::info(this, QStringLiteral("不存在目录update"));
        return;
    case Outcome::NewVersion:
        break;
    }
    appendLine(QStringLiteral("检测到了服务器上有更新的版本：") + HTTPGetFile->publishedVersion());
    PB_Down->setValue(0);
    // An answer other than Yes counts as declining, and the dialog stays open.
    if (Prompt::ask(this, QStringLiteral("服务器有最新版本程序，下载并安装吗？"), QStringLiteral("提示")) != Prompt::Yes) {
        appendLine(QStringLiteral("您放弃了下载最新版本"));
        return;
    }
    startUpdater();
}

void TFCheckVer::startUpdater()
{
    appendLine(QStringLiteral("开始下载升级包......"));
    const UpdaterLaunch launch = UpdaterLaunch::prepare();
    const QString missingUpdater = QStringLiteral("缺少升级组件，请到网站下载完全版！");
    switch (launch.result) {
    case UpdaterLaunch::Result::NoConfig:
        Prompt::info(this, QStringLiteral("不存在配置文件！"));
        return;
    case UpdaterLaunch::Result::NoUpdater:
        Prompt::info(this, missingUpdater);
        return;
    case UpdaterLaunch::Result::Ready:
        break;
    }
    // An updater that cannot run must not end the program as if the update were under way.
    const QString folder = launch.program.left(launch.program.lastIndexOf(QLatin1Char('/')));
    // The updater starts in its own folder: for /opt/app/update/run the last slash is at 15, which
    // leaves /opt/app/update. Being detached, it goes on after this program ends.
    if (!QProcess::startDetached(launch.program, {}, folder)) {
        Prompt::info(this, missingUpdater);
        return;
    }
    showMinimized();
    emit programEnding();
}

void TFCheckVer::runCheck(QWidget *parent, const std::function<void()> &endProgram)
{
    auto *check = new TFCheckVer(parent);
    check->setAttribute(Qt::WA_DeleteOnClose);
    // The queued connection lets startUpdater and its callers return before the program is ended.
    // The callback is copied into the lambda, so it does not depend on the caller's reference, and
    // with check as context it is dropped if the dialog is gone first.
    QObject::connect(check, &TFCheckVer::programEnding, check, [endProgram] {
        if (endProgram)
            endProgram();
    }, Qt::QueuedConnection);
    check->exec();
}

namespace {

// Stores today once its window is first shown: a first start writes nothing while the login
// is awaited, and a start ended at the login leaves the clock for the next one.
class ClockOnShow : public QObject
{
public:
    // The window owns the filter, so a window destroyed without being shown takes it along and
    // nothing is stored.
    explicit ClockOnShow(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            VersionReminder::storeToday();
            // The object is still running its own filter here, so deletion waits for the event
            // loop.
            deleteLater();
        }
        // The event is passed on, so the window still handles its own show.
        return false;
    }
};

// Waiting makes sense only for a window that has yet to appear. With no window, or one already
// visible, there is no first show to wait for and the date is stored at once.
void startReminderClock(QWidget *window)
{
    if (window && !window->isVisible())
        new ClockOnShow(window);
    else
        VersionReminder::storeToday();
}

} // namespace

void TFCheckVer::versionReminder(QWidget *parent, const std::function<void()> &endProgram)
{
    const VersionReminder reminder = VersionReminder::check();
    // Of the five outcomes only Ask goes on to the question; StartClock and NotDue return without
    // telling the user anything.
    switch (reminder.outcome) {
    case VersionReminder::Outcome::NoInfoRow:
        Prompt::info(parent, QStringLiteral("版本信息错误"));
        return;
    case VersionReminder::Outcome::Failed:
        Prompt::error(parent, reminder.error);
        return;
    case VersionReminder::Outcome::StartClock:
        startReminderClock(parent);
        return;
    case VersionReminder::Outcome::NotDue:
        return;
    case VersionReminder::Outcome::Ask:
        break;
    }
    if (Prompt::ask(parent, reminder.question(), QStringLiteral("检查新版本提示")) == Prompt::Yes)
        runCheck(parent, endProgram);
}
