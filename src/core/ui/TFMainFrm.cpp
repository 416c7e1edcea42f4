/*
 * Builds the program's main window and ties its parts together: banner, launcher lists, dashboard
 * counters, menus, tray icon, hotkeys, screen lock, database switch and backups. Menu items,
 * launcher entries, hotkeys and many labels run through runCommand, which finds an action by name.
 * Data changes arrive as queued DataEvents signals and recount only the labels concerned. A change
 * of user goes through setUserName, which applies the rights and refills the launchers. Closing
 * normally just hides or minimises the window; the program ends only when m_exitRequested was set
 * first.
 */
#include "TFMainFrm.h"

#include "BackupCommands.h"
#include "CommandOpeners.h"
#include "CoreOpeners.h"
#include "DatabaseSwitchCommand.h"
#include "DefaultNodePrompt.h"
#include "LauncherArt.h"
#include "MainWindowSwipe.h"
#include "Prompt.h"
#include "ScheduledBackupTimer.h"
#include "ScreenLockController.h"
#include "RightsApplier.h"
#include "TFCheckVer.h"
#include "WindowRegistry.h"
#include "myImage1.h"
#include "common/AppPaths.h"
#include "common/Clock.h"
#include "core/AppIdentity.h"
#include "core/CommandTable.h"
#include "core/CompanyData.h"
#include "core/DataEvents.h"
#include "core/Database.h"
#include "core/DatabaseSwitch.h"
#include "core/MainWindowTexts.h"
#include "core/NoticeHook.h"
#include "core/ScreenLock.h"
#include "core/Session.h"
#include "core/TDM_ADOConn.h"
#include "ShellOpen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using DashboardCounters::PeriodKind;
using DashboardCounters::Subject;

namespace {

const QColor counterColour(Qt::yellow);
const QColor topLabelColour(Qt::white);
const QColor hoverColour(0x80, 0x00, 0x00); // maroon
const QColor unknownEmailColour(0xff, 0xa0, 0x40); // orange: a warning on the dark dashboard

// The window's backdrop behind banner, launcher and dashboard.
class MainPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient sky(0, 0, 0, height());
        sky.setColorAt(0, QColor(0x1c, 0x4e, 0x8c));
        sky.setColorAt(1, QColor(0x0b, 0x2a, 0x55));
        p.fillRect(rect(), sky);
    }
};

void setLabelColour(QLabel *label, const QColor &colour, bool bold)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    // Comes after the call above, which sets the colour for all palette groups; in the other order
    // the grey of disabled labels would be lost.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0x9a, 0x9a));
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QColor &colour)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    setLabelColour(label, colour, false);
    return label;
}

// Rows follow subjects and columns follow periods below. The three tables have to be changed
// together, or a label would get another counter's caption.
const char *counterNames[5][3] = {
    {"lblTodayCustom", "lblWeekCustom", "lblMonthCustom"},
    {"lblTodayHis", "lblWeekHis", "lblMonthHis"},
    {"lblTodaySale", "lblWeekSale", "lblMonthSale"},
    {"lblTodayEmail", "lblWeekEmail", "lblMonthEmail"},
    {"lblTodaySms", "lblWeekSms", "lblMonthSms"},
};

// showCounts uses the enum value itself as the row number, so this order also has to match the
// values of Subject.
constexpr Subject subjects[5] = {Subject::Customers, Subject::Contacts, Subject::Sales, Subject::SentEmails,
                                 Subject::SentSms};
constexpr PeriodKind periods[3] = {PeriodKind::Today, PeriodKind::Week, PeriodKind::Month};

Launcher::List listAt(int index)
{
    // Array positions start at 0 and the list values at 1, so index 0 stands for
    // Launcher::List(1).
    return Launcher::List(index + 1);
}

} // namespace

TFMainFrm::TFMainFrm(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TFMainFrm"));
    WindowRegistry::add(this);
    // Hidden to the tray, the program lives on after its last visible window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    // Looked up once here; adding or removing the file takes effect at the next start.
    m_noF3 = QFile::exists(AppPaths::file(QStringLiteral("f3no.txt")));
    m_applicationPath = ::getApplicationPath();

    m_swipe = new MainWindowSwipe(this, [this](const QString &number) { lookupCardNo(number); });

    m_screenLock = new ScreenLock(this);
    tmrIdle = m_screenLock->tmrIdle();
    m_screenLock->idleClock()->watchApplication();
    m_databaseSwitch = new DatabaseSwitchCommand(this);
    // Connected before the constructor opens a shared database further down, so what that opening
    // reports already reaches the window. The labels and lists these slots write to are built in
    // between.
    connect(m_databaseSwitch, &DatabaseSwitchCommand::markChanged, this, &TFMainFrm::setSharedDatabaseMark);
    connect(m_databaseSwitch, &DatabaseSwitchCommand::selectedDBChanged, this, &TFMainFrm::setSelectedDB);
    connect(m_databaseSwitch, &DatabaseSwitchCommand::currentDbPathChanged, this, &TFMainFrm::setCurrentDbPath);
    connect(m_databaseSwitch, &DatabaseSwitchCommand::switched, this, [this] {
        // The shared database's login may be another user with other rights.
        applyRights();
        refreshCounters();
        const QDate today = Clock::today();
        lblToday->setText(QStringLiteral("今天是") + MainWindowTexts::shortDate(today) + QStringLiteral("，")
                          + MainWindowTexts::weekdayText(today));
    });

    // Functions rather than values, because the user and the database path can change after this
    // point; each is read when a backup needs it.
    const BackupContext backupContext{[] { return Session::instance()->userName(); }, [this] { return m_currentDbPath; }};
    m_backup = new BackupCommands(this, backupContext, this);
    m_scheduledBackup = new ScheduledBackupTimer(this, backupContext, this);
    connect(m_backup, &BackupCommands::backupTargetChanged, this,
            [this](int target, const QString &folder) { setBackupTarget(target, folder); });
    // A finished backup clears the flag, so N_exitClick does not offer another until data changes
    // again.
    connect(m_backup, &BackupCommands::backupDone, this, [this] { setDataChanged(false); });
    connect(m_backup, &BackupCommands::scheduleChanged, this, &TFMainFrm::loadBackupSettings);
    // The replaced database is read afresh only by a new start.
    connect(m_backup, &BackupCommands::restoreDone, this, &TFMainFrm::endSession, Qt::QueuedConnection);

    auto *central = new MainPanel(this);
    central->setObjectName(QStringLiteral("mainPanel"));
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(4);
    // The three parts append themselves to the layout made above, so the order of these calls is
    // their order from top to bottom.
    buildBanner(central);
    buildLauncher(central);
    buildDashboard(central);

    SB_Main = new QStatusBar(this);
    SB_Main->setObjectName(QStringLiteral("SB_Main"));
    SB_Main->setSizeGripEnabled(false);
    // Has to exist before the first setStatusText, which the constructor itself may call when the
    // company cannot be read.
    m_statusPanel = new QLabel(QStringLiteral("正在初始化相关端口......"), SB_Main);
    m_statusPanel->setObjectName(QStringLiteral("SB_MainPanel0"));
    SB_Main->addWidget(m_statusPanel, 1);
    setStatusBar(SB_Main);

    Session::instance()->setDataChanged(false);
    // Workers change data too: the counters hear of it on the interface thread.
    DataEvents *events = DataEvents::instance();
    connect(events, &DataEvents::customersChanged, this, [this] { statCustom(); statTotal(); }, Qt::QueuedConnection);
    connect(events, &DataEvents::goodsChanged, this, [this] { statCustom(); }, Qt::QueuedConnection);
    connect(events, &DataEvents::contactsChanged, this, [this] { statHistory(); statTotal(); }, Qt::QueuedConnection);
    connect(events, &DataEvents::salesChanged, this, [this] { statSale(); statTotal(); }, Qt::QueuedConnection);
    connect(events, &DataEvents::callsChanged, this, [this] { statCall(); }, Qt::QueuedConnection);
    connect(events, &DataEvents::outboxChanged, this, [this] { statSms(); statTotal(); }, Qt::QueuedConnection);
    connect(events, &DataEvents::mailQueueChanged, this, [this] {
        statEmail();
        statSentEmail();
        statTotal();
    }, Qt::QueuedConnection);
    // The banner is the stored company name. Settings are saved on this thread: the banner
    // follows before the editor's own message.
    connect(events, &DataEvents::settingsChanged, this, [this] {
        // On a failed read the banner keeps its present text.
        const auto company = CompanyStore::load(Database::connection());
        if (!company.isFailed())
            setBanner(company.value().companyName);
    });

    // The order matters: buildMenus checks m_ownCommands to decide which items to connect, and
    // buildTray needs the tray menu and the lock actions that buildMenus creates.
    defineOwnCommands();
    buildMenus();
    buildTray();

    // A shared installation opens its shared database before anything is read: chosen again, or
    // the one the program was on when it stopped.
    if (DatabaseSwitch::autoOpenAtStart())
        N_ChangeDBClick();
    else
        m_databaseSwitch->openSharedInUse();

    const auto company = CompanyStore::load(Database::connection());
    setBanner(company.value().companyName);
    if (company.isFailed())
        setStatusText(company.error());

    // Set after the shared database had its chance to open, as that may have changed m_sharedMark.
    setWindowTitle(MainWindowTexts::mainCaption(m_sharedMark));
    registerHotkeys();
    // Filled with the restrictions known so far; applyRestrictions fills the lists again when a
    // user's rights are applied.
    fillLaunchers();

    // Queued, so a question to the user waits for the event loop instead of stopping the
    // constructor halfway.
    QMetaObject::invokeMethod(this, &TFMainFrm::versionReminder, Qt::QueuedConnection);
    // Starts without automatic locking; the stored settings are read afterwards and have the last
    // word.
    setIdleLimit(ScreenLock::noAutoLockSeconds);
    loadLockSettings();

    // The size is fixed before the window is centred, because the calculation uses width() and
    // height(). With an available area of 1920 by 1040 at the origin, the window goes to x = (1920
    // - 807) / 2 = 556 and y = 220.
    setFixedSize(807, 600);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }

    loadBackupSettings();
}

void TFMainFrm::showEvent(QShowEvent *event)
{
    // The counters are read when the dashboard is first seen, after the login, not while the
    // user waits for the login.
    if (!m_counted) {
        // The window is shown again each time it returns from the tray; the flag limits this count
        // to the first time, and later changes arrive through DataEvents.
        m_counted = true;
        refreshCounters();
    }
    QMainWindow::showEvent(event);
}

TFMainFrm::~TFMainFrm()
{
    // Takes the entry out again, so instance() does not hand out a destroyed window.
    WindowRegistry::remove(this);
}

int TFMainFrm::NowPrintCover()
{
    // The function is registered from elsewhere; as long as none is set, the result is 0.
    const auto &open = CoreOpeners::instance().printCovers;
    return open ? open(this) : 0;
}

TFMainFrm *TFMainFrm::instance()
{
    return WindowRegistry::get<TFMainFrm>();
}

QString TFMainFrm::getTitleStr() const
{
    return MainWindowTexts::titleSuffix();
}

void TFMainFrm::buildBanner(QWidget *central)
{
    auto *top = new QHBoxLayout;
    AALTitle = makeLabel(central, "AALTitle", MainWindowTexts::bannerDefault(), topLabelColour);
    // Done after makeLabel, which sets a font that is not bold.
    QFont bannerFont = AALTitle->font();
    bannerFont.setPixelSize(24);
    bannerFont.setBold(true);
    AALTitle->setFont(bannerFont);
    AALTitle->setToolTip(QStringLiteral("双击修改公司名称"));
    AALTitle->installEventFilter(this);
    top->addWidget(AALTitle, 1);

    lblWaitSms = makeLabel(central, "lblWaitSms", DashboardCounters::waitingSmsCaption(0), topLabelColour);
    lblWaitEmail = makeLabel(central, "lblWaitEmail", DashboardCounters::waitingEmailCaption(0), topLabelColour);
    lblShedule = makeLabel(central, "lblShedule", QStringLiteral("日程安排"), topLabelColour);
    lblShutDown = makeLabel(central, "lblShutDown", QStringLiteral("关闭"), topLabelColour);
    for (QLabel *label : {lblWaitSms, lblWaitEmail, lblShedule, lblShutDown}) {
        // Membership in this list is what tells setLabelHover to return a label to white instead
        // of the yellow of the counters.
        m_whiteLabels << label;
        top->addSpacing(8);
        top->addWidget(label);
    }
    static_cast<QVBoxLayout *>(central->layout())->addLayout(top);

    auto *second = new QHBoxLayout;
    lblToday = makeLabel(central, "lblToday", QString(), QColor(0xdd, 0xee, 0xff));
    second->addWidget(lblToday, 1);
    lblTodayTel = makeLabel(central, "lblTodayTel", DashboardCounters::incomingCaption(0), topLabelColour);
    lblTodayCall = makeLabel(central, "lblTodayCall", DashboardCounters::outgoingCaption(0), topLabelColour);
    for (QLabel *label : {lblTodayTel, lblTodayCall}) {
        m_whiteLabels << label;
        second->addSpacing(8);
        second->addWidget(label);
    }
    static_cast<QVBoxLayout *>(central->layout())->addLayout(second);

    // The filter turns plain labels into something clickable: eventFilter handles their hover and
    // release events. lblToday gets none and stays plain text.
    for (QLabel *label : std::as_const(m_whiteLabels))
        label->installEventFilter(this);
    lblShutDown->setCursor(Qt::PointingHandCursor);
}

void TFMainFrm::buildLauncher(QWidget *central)
{
    auto *middle = new QHBoxLayout;
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    for (int i = 0; i < Launcher::listCount; ++i) {
        const Launcher::List list = listAt(i);
        auto *button = new myImage1(central);
        button->setObjectName(Launcher::buttonName(list));
        button->setToolTip(Launcher::buttonCaption(list));
        // showListView counts from 1, hence i + 1; the loop variable is captured by value because
        // the click comes long after the loop.
        connect(button, &myImage1::clicked, this, [this, i] { showListView(i + 1); });
        buttons->addWidget(button);
        m_buttons[i] = button;
    }
    buttons->addStretch();
    middle->addLayout(buttons);

    auto *lists = new QWidget(central);
    lists->setObjectName(QStringLiteral("launcherArea"));
    auto *listLayout = new QVBoxLayout(lists);
    listLayout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < Launcher::listCount; ++i) {
        const Launcher::List list = listAt(i);
        auto *view = new QListWidget(lists);
        view->setObjectName(Launcher::objectName(list));
        view->setViewMode(QListView::IconMode);
        view->setIconSize(QSize(48, 48));
        view->setGridSize(QSize(108, 84));
        view->setMovement(QListView::Static);
        view->setResizeMode(QListView::Adjust);
        view->setWordWrap(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        // The lists share one layout and start hidden. Hidden widgets take no room there, so the
        // one that showListView shows fills the whole area.
        view->hide();
        connect(view, &QListWidget::itemDoubleClicked, this,
                [this, list](QListWidgetItem *item) { launcherDoubleClicked(list, item); });
        listLayout->addWidget(view);
        m_lists[i] = view;
    }
    middle->addWidget(lists, 1);
    // The stretch factor gives spare height to the launcher, while banner and dashboard keep their
    // natural size.
    static_cast<QVBoxLayout *>(central->layout())->addLayout(middle, 1);
}

void TFMainFrm::buildDashboard(QWidget *central)
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(2);
    for (int s = 0; s < 5; ++s) {
        for (int p = 0; p < 3; ++p) {
            QLabel *label = makeLabel(central, counterNames[s][p],
                                      DashboardCounters::counterCaption(subjects[s], periods[p], 0), counterColour);
            // Makes the counter react to hover and clicks; labelClicked later finds it again by
            // its place in m_counters.
            label->installEventFilter(this);
            grid->addWidget(label, s, p);
            m_counters[s][p] = label;
        }
    }
    auto *box = static_cast<QVBoxLayout *>(central->layout());
    box->addLayout(grid);

    lblTotal1 = makeLabel(central, "lblTotal1", QString(), topLabelColour);
    lblTotal2 = makeLabel(central, "lblTotal2", QString(), topLabelColour);
    // Mails that may have left without a confirmation are not counted as sent: the owner has to
    // see them to decide whether to send them again.
    lblUnknownEmail = makeLabel(central, "lblUnknownEmail", QString(), unknownEmailColour);
    // Appears only when statTotal gets a hint text to show.
    lblUnknownEmail->hide();
    auto *totals = new QHBoxLayout;
    totals->addWidget(lblTotal1);
    totals->addWidget(lblTotal2);
    totals->addStretch();
    box->addLayout(totals);
    box->addWidget(lblUnknownEmail);

    auto *rewards = new QHBoxLayout;
    rewards->setSpacing(2);
    lblGuerdon = makeLabel(central, "lblGuerdon", QStringLiteral("奖励："), counterColour);
    lblGuerdon->setToolTip(DashboardCounters::rewardLabelHint());
    lblGuerdon->hide();
    rewards->addWidget(lblGuerdon);
    for (int i = 0; i < DashboardCounters::rewardSlotCount; ++i) {
        // The slots stay empty until showRewardIcons fills them from this month's sales.
        auto *slot = new QLabel(central);
        slot->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        slot->setFixedSize(20, 20);
        rewards->addWidget(slot);
        m_rewardSlots[i] = slot;
    }
    rewards->addStretch();
    // This label and the next are hidden stores for the two pictures and belong to no layout;
    // showRewardIcons copies their pixmaps into the slots.
    imgMoney = new QLabel(central);
    imgMoney->setObjectName(QStringLiteral("imgMoney"));
    imgMoney->setPixmap(LauncherArt::purse());
    imgMoney->hide();
    imgDiamond = new QLabel(central);
    imgDiamond->setObjectName(QStringLiteral("imgDiamond"));
    imgDiamond->setPixmap(LauncherArt::diamond());
    imgDiamond->hide();
    box->addLayout(rewards);
}

void TFMainFrm::defineOwnCommands()
{
    // The keys are the object names of the menu actions, and runCommand looks here before it asks
    // CommandOpeners. An entry with nullptr means that the name is known but the work is done
    // elsewhere, so nothing is connected or run for it.
    m_ownCommands = {
        {QStringLiteral("N_ChangeDB"), [this] { N_ChangeDBClick(); }},
        {QStringLiteral("N_backDB"), [this] { N_backDBClick(); }},
        {QStringLiteral("N_restoreDB"), [this] { N_restoreDBClick(); }},
        {QStringLiteral("N_exit"), [this] { N_exitClick(); }},
        {QStringLiteral("N_helpTopic"), [this] { N_helpTopicClick(); }},
        {QStringLiteral("N_CheckVer"), [this] { TFCheckVer::runCheck(this, [this] { endSession(); }); }},
        {QStringLiteral("NTrayopen"), [this] { NTrayopenClick(); }},
        // The screen lock's controller answers its two items itself.
        {QStringLiteral("N_LockSetup"), nullptr},
        {QStringLiteral("N_LockMain"), nullptr},
        {QStringLiteral("N_TrayAbout"), [this] { triggerAction("N_about"); }},
        {QStringLiteral("N_TrayExit"), [this] { triggerAction("N_exit"); }},
    };
}

bool TFMainFrm::commandAvailable(const QString &name)
{
    // Repeats the keys of defineOwnCommands. A command added there but not here would appear
    // disabled, unless CommandOpeners has the same name.
    static const QStringList own{QStringLiteral("N_ChangeDB"), QStringLiteral("N_backDB"), QStringLiteral("N_restoreDB"),
                                 QStringLiteral("N_exit"), QStringLiteral("N_helpTopic"), QStringLiteral("N_CheckVer"),
                                 QStringLiteral("NTrayopen"), QStringLiteral("N_LockSetup"), QStringLiteral("N_LockMain"),
                                 QStringLiteral("N_TrayAbout"), QStringLiteral("N_TrayExit")};
    return own.contains(name) || CommandOpeners::has(name);
}

void TFMainFrm::runCommand(const QString &name)
{
    // A name found here ends the search even when its function is empty, so it does not fall
    // through to an opener.
    if (const auto own = m_ownCommands.constFind(name); own != m_ownCommands.constEnd()) {
        if (*own)
            (*own)();
    } else if (const CommandOpeners::Opener open = CommandOpeners::get(name)) {
        open(this);
    }
}

void TFMainFrm::triggerAction(const char *name)
{
    // Finds the action by object name among the window's children; a name without an action is
    // passed over.
    if (auto *action = findChild<QAction *>(QLatin1String(name)))
        action->trigger();
}

void TFMainFrm::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu_Sms"));
    using CommandTable::Menu;
    for (Menu which : CommandTable::menus()) {
        // The tray menu does not go into the menu bar; buildTray attaches it to the icon through
        // m_trayMenu.
        QMenu *menu = which == Menu::Tray ? new QMenu(this) : bar->addMenu(CommandTable::menuTitle(which));
        menu->setObjectName(CommandTable::menuObjectName(which));
        if (which == Menu::Tray)
            m_trayMenu = menu;
        for (const CommandTable::Command *command : CommandTable::inMenu(which)) {
            if (command->separatorBefore) {
                QAction *separator = menu->addSeparator();
                if (!command->separatorName.isEmpty()) {
                    separator->setObjectName(command->separatorName);
                    // Gives a named separator the same parent as the actions; the menu goes on
                    // showing it.
                    separator->setParent(this);
                }
            }
            // Items whose windows come with later work stay visible but disabled until then.
            auto *action = new QAction(command->caption, this);
            action->setObjectName(command->name);
            action->setEnabled(commandAvailable(command->name));
            menu->addAction(action);
            // value() gives an empty function both for an unknown name and for a nullptr entry.
            // The two lock items therefore get no connection here, and a click on them does not
            // also pass through runCommand.
            const QString name = command->name;
            if (m_ownCommands.value(name) || CommandOpeners::has(name))
                connect(action, &QAction::triggered, this, [this, name] { runCommand(name); });
        }
    }
    N_EmailSetup = findChild<QAction *>(QStringLiteral("N_EmailSetup"));
}

void TFMainFrm::buildTray()
{
    CoolTrayIcon1 = new QSystemTrayIcon(LauncherArt::trayIcon(false), this);
    CoolTrayIcon1->setObjectName(QStringLiteral("CoolTrayIcon1"));
    CoolTrayIcon1->setToolTip(getProductTitle());
    // Found by name, so buildMenus has to run first. Both actions are used again below when there
    // is no tray.
    QAction *lockSetup = findChild<QAction *>(QStringLiteral("N_LockSetup"));
    QAction *lockMain = findChild<QAction *>(QStringLiteral("N_LockMain"));
    m_lockController = new ScreenLockController(this, m_screenLock);
    m_lockController->setTray(CoolTrayIcon1, LauncherArt::trayIcon(false), LauncherArt::trayIcon(true));
    m_lockController->setMenuItems(lockSetup, lockMain);
    // The person who unlocks may not be the one who was logged in, so the name is read from the
    // data module again, and setUserName renews the date line and the rights.
    connect(m_lockController, &ScreenLockController::unlocked, this,
            [this] { setUserName(DM_ADOConn().getUserName()); });
    CoolTrayIcon1->setContextMenu(m_trayMenu);
    // Only a click or double click opens the window; other reasons, such as the request for the
    // context menu, are left alone.
    connect(CoolTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            NTrayopenClick();
    });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        CoolTrayIcon1->show();
    } else if (auto *system = findChild<QMenu *>(QStringLiteral("N_system"))) {
        // Without a tray its menu is out of reach: the lock commands join the settings menu.
        system->addSeparator();
        system->addAction(lockSetup);
        system->addAction(lockMain);
    }

    // Log-off or shutdown: let the session end and close for good.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { endSession(); });
}

void TFMainFrm::registerHotkeys()
{
    for (const CommandTable::Command *command : CommandTable::hotkeys()) {
        const bool isF3 = command->name == QLatin1String("kwqhotkeyF3");
        // With f3no.txt beside the program, F3 is left to other programs.
        if (m_noF3 && isF3)
            continue;
        auto *shortcut = new QShortcut(QKeySequence(command->hotkey), this);
        shortcut->setObjectName(command->name);
        // Lets the key work from the program's other windows too, not just while this one is
        // active.
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, command] {
            // Tested at each key press, because hotkeys are registered before anybody has logged
            // in. With the flag set, the key does nothing while the user name is empty or the
            // window it opens already exists.
            if (command->onlyOnceLoggedIn
                && (getUserName().isEmpty() || WindowRegistry::exists(command->opens)))
                return;
            runCommand(command->name);
        });
        m_hotkeys << shortcut;
        if (isF3)
            m_f3Registered = true;
    }
}

void TFMainFrm::fillLaunchers()
{
    const bool oldSales = DM_ADOConn().hasOldSales();
    for (int i = 0; i < Launcher::listCount; ++i) {
        const Launcher::List list = listAt(i);
        QListWidget *view = m_lists[i];
        // The lists are rebuilt from nothing each time, as rights may add or remove entries;
        // clear() also deletes the old items, so pointers to them must not be kept.
        view->clear();
        for (const QString &caption : Launcher::shownItems(list, oldSales, m_restrictions)) {
            // Passing the view to the constructor both appends the item and gives the view its
            // ownership.
            auto *item = new QListWidgetItem(LauncherArt::itemIcon(caption), caption, view);
            item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            // An entry without a command stays visible but greyed; launcherDoubleClicked tests the
            // same flag before it runs anything.
            if (!commandAvailable(CommandTable::launcherName(list, caption)))
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        }
    }
}

void TFMainFrm::showListView(int n)
{
    // n counts from 1 to listCount; any other number leaves the present list and buttons as they
    // are.
    if (n < 1 || n > Launcher::listCount)
        return;
    for (QListWidget *view : m_lists)
        view->hide();
    for (int i = 0; i < Launcher::listCount; ++i) {
        // Tag 1 marks the pressed button. Only such a button is reset and redrawn, the others
        // already show their normal picture.
        if (m_buttons[i]->Tag == 1) {
            m_buttons[i]->Tag = 0;
            drawButton(i);
        }
    }
    QListWidget *view = m_lists[n - 1];
    // Styled when first shown: the first style sheet of the program costs its start a few milliseconds.
    if (view->styleSheet().isEmpty())
        view->setStyleSheet(QStringLiteral("QListWidget { background: rgba(255,255,255,235); border-radius: 6px; }"));
    view->show();
    // Set before drawButton, which chooses the picture by Tag.
    m_buttons[n - 1]->Tag = 1;
    drawButton(n - 1);
}

void TFMainFrm::drawButton(int index)
{
    // Until the window is first shown its buttons stay undrawn: the window is made while the
    // login waits, and their bold captions would load a font face of their own.
    if (!m_buttonsDrawn)
        return;
    const Launcher::List list = listAt(index);
    m_buttons[index]->setPixmap(LauncherArt::buttonPicture(Launcher::pictureName(list, m_buttons[index]->Tag == 1),
                                                           Launcher::buttonCaption(list)));
}

void TFMainFrm::setVisible(bool visible)
{
    if (visible && !m_buttonsDrawn) {
        // Set before the loop, since drawButton returns at once while the flag is false. The
        // pictures are ready before the base class puts the window on screen.
        m_buttonsDrawn = true;
        for (int i = 0; i < Launcher::listCount; ++i)
            drawButton(i);
    }
    QMainWindow::setVisible(visible);
}

void TFMainFrm::launcherDoubleClicked(Launcher::List list, QListWidgetItem *item)
{
    // The item may be null or greyed out, and neither runs a command.
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    runCommand(CommandTable::launcherName(list, item->text()));
}

void TFMainFrm::setUserName(const QString &name)
{
    Session::instance()->setUserName(name);
    // Builds the line from the new name and the present time; it is not kept up to date by itself.
    lblToday->setText(MainWindowTexts::dateLine(name, Clock::now()));
    applyRights();
}

QString TFMainFrm::getUserName() const
{
    return Session::instance()->userName();
}

void TFMainFrm::setDataChanged(bool changed)
{
    Session::instance()->setDataChanged(changed);
}

bool TFMainFrm::isDataChanged() const
{
    return Session::instance()->isDataChanged();
}

void TFMainFrm::applyRights()
{
    // A later login (the unlock) may be another user: the applier first gives back what it took.
    RightsApplier::apply(this);
    // The flags are read from the data module at this moment, so the new user's rights have to be
    // loaded before this is called.
    applyRestrictions(mainWindowRestrictions([](const QString &code) { return DM_ADOConn().getRightFlag(code); }));
}

void TFMainFrm::applyRestrictions(const MainWindowRestrictions &restrictions)
{
    // Stored first because fillLaunchers reads m_restrictions; N_exitClick consults it again for
    // the backup question.
    m_restrictions = restrictions;
    fillLaunchers();
}

bool TFMainFrm::getDefaultNode(int &classId, QString &nodeName)
{
    return DefaultNodePrompt::read(this, classId, nodeName);
}

void TFMainFrm::setSharedDatabaseMark(const QString &mark)
{
    // Kept as well as shown, because the constructor builds the title once more after the database
    // has been opened.
    m_sharedMark = mark;
    setWindowTitle(MainWindowTexts::mainCaption(m_sharedMark));
}

int TFMainFrm::idleLimit() const
{
    return m_screenLock->idleLimit();
}

void TFMainFrm::setIdleLimit(int seconds)
{
    m_screenLock->setIdleLimit(seconds);
}

bool TFMainFrm::isLocked() const
{
    return m_screenLock->isLocked();
}

void TFMainFrm::loadLockSettings()
{
    m_screenLock->loadLockSettings();
}

void TFMainFrm::N_ChangeDBClick()
{
    m_databaseSwitch->run();
}

void TFMainFrm::versionReminder()
{
    TFCheckVer::versionReminder(this, [this] { endSession(); });
}

void TFMainFrm::setBanner(const QString &companyName)
{
    AALTitle->setText(MainWindowTexts::bannerText(companyName));
}

// Dashboard -----------------------------------------------------------------------------------

void TFMainFrm::showCounts(Subject subject)
{
    // Uses the enum value as the row in m_counters; see the order of subjects at the top.
    const int s = int(subject);
    const auto counted = DashboardCounters::count(Database::connection(), subject, Clock::today());
    if (counted.isFailed())
        return showCountFailure(counted.error());
    const auto &counts = counted.value();
    // One query result serves all three columns: today, week and month are picked from it by
    // period.
    for (int p = 0; p < 3; ++p)
        m_counters[s][p]->setText(DashboardCounters::counterCaption(subject, periods[p], counts.of(periods[p])));
    // The rewards follow the month's sales alone, so the other subjects leave them untouched.
    if (subject == Subject::Sales)
        showRewardIcons(counts.month);
}

void TFMainFrm::statCustom()
{
    // The lambda repeats this same call, so that a call from a worker thread can be carried out on
    // the interface thread. Widgets are touched only where onInterfaceThread returns true; the
    // other count methods and setStatusText follow the same pattern.
    if (onInterfaceThread([this] { statCustom(); }))
        showCounts(Subject::Customers);
}

void TFMainFrm::statHistory()
{
    if (onInterfaceThread([this] { statHistory(); }))
        showCounts(Subject::Contacts);
}

void TFMainFrm::statSale()
{
    if (onInterfaceThread([this] { statSale(); }))
        showCounts(Subject::Sales);
}

void TFMainFrm::statSms()
{
    if (onInterfaceThread([this] { statSms(); }))
        showCounts(Subject::SentSms);
}

void TFMainFrm::statSentEmail()
{
    if (onInterfaceThread([this] { statSentEmail(); }))
        showCounts(Subject::SentEmails);
}

void TFMainFrm::statTotal()
{
    if (!onInterfaceThread([this] { statTotal(); }))
        return;
    const auto totals = DashboardCounters::totals(Database::connection());
    if (totals.isFailed())
        return showCountFailure(totals.error());
    lblTotal1->setText(DashboardCounters::totalLine1(totals.value()));
    lblTotal2->setText(DashboardCounters::totalLine2(totals.value()));
    // An empty hint means there is nothing to warn about: it clears the tooltip and hides the
    // orange label.
    const QString unknown = DashboardCounters::unknownEmailsHint(totals.value());
    lblTotal2->setToolTip(unknown);
    lblUnknownEmail->setText(unknown);
    lblUnknownEmail->setVisible(!unknown.isEmpty());
}

void TFMainFrm::statEmail()
{
    if (!onInterfaceThread([this] { statEmail(); }))
        return;
    const auto waiting = DashboardCounters::waitingEmails(Database::connection());
    if (waiting.isFailed())
        return showCountFailure(waiting.error());
    lblWaitEmail->setText(DashboardCounters::waitingEmailCaption(waiting.value()));
}

void TFMainFrm::statCall()
{
    if (!onInterfaceThread([this] { statCall(); }))
        return;
    // One query gives both numbers, so the incoming and outgoing labels change together or, on
    // failure, not at all.
    const auto calls = DashboardCounters::todayCalls(Database::connection(), Clock::today());
    if (calls.isFailed())
        return showCountFailure(calls.error());
    lblTodayTel->setText(DashboardCounters::incomingCaption(calls.value().incoming));
    lblTodayCall->setText(DashboardCounters::outgoingCaption(calls.value().outgoing));
}

// The counters refresh often: a failed count goes to the status bar, not into a message box,
// and the labels keep what they showed.
void TFMainFrm::showCountFailure(const QString &error)
{
    setStatusText(countFailureText() + error);
}

void TFMainFrm::refreshCounters(bool withWaitingEmails)
{
    statCustom();
    statHistory();
    statSale();
    statSentEmail();
    statSms();
    statTotal();
    // Callers that pass false leave the waiting-mail label as it is; the other counters are always
    // renewed.
    if (withWaitingEmails)
        statEmail();
    statCall();
}

void TFMainFrm::showRewardIcons(int monthSales)
{
    lblGuerdon->setVisible(DashboardCounters::rewardLabelVisible(monthSales));
    const auto icons = DashboardCounters::rewardSlots(monthSales);
    // Goes through all slots each time, including the empty ones, so icons disappear again when
    // the month's count falls or a new month begins.
    for (int i = 0; i < DashboardCounters::rewardSlotCount; ++i) {
        QLabel *slot = m_rewardSlots[i];
        switch (icons[i]) {
        case DashboardCounters::Reward::Diamond:
            slot->setPixmap(imgDiamond->pixmap());
            // Records in words which picture the slot holds, since a pixmap does not tell.
            slot->setProperty("reward", QStringLiteral("diamond"));
            break;
        case DashboardCounters::Reward::Purse:
            slot->setPixmap(imgMoney->pixmap());
            slot->setProperty("reward", QStringLiteral("purse"));
            break;
        case DashboardCounters::Reward::None:
            slot->clear();
            slot->setProperty("reward", QString());
            break;
        }
    }
}

void TFMainFrm::setStatusText(const QString &text)
{
    // The text is captured by value, as the caller's string may be gone by the time the repeated
    // call runs.
    if (!onInterfaceThread([this, text] { setStatusText(text); }))
        return;
    m_statusPanel->setText(text);
    // The tooltip carries the same text, so a message too long for the panel can still be read.
    SB_Main->setToolTip(text);
}

void TFMainFrm::setWaitSmsText(const QString &text)
{
    if (onInterfaceThread([this, text] { setWaitSmsText(text); }))
        lblWaitSms->setText(text);
}

// Labels -------------------------------------------------------------------------------------

void TFMainFrm::lookupCardNo(const QString &cardNo)
{
    // Without a registered lookup the card number is ignored.
    if (const auto &lookup = CoreOpeners::instance().lookupCardNo)
        lookup(this, cardNo);
}

bool TFMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Handled here and consumed by returning true, so the label itself does not see the double
    // click.
    if (watched == AALTitle && event->type() == QEvent::MouseButtonDblClick) {
        runCommand(QStringLiteral("N_companyName"));
        return true;
    }
    // The cast gives null for anything that is not a label. The banner is excluded as well, since
    // hovering would change its font and colour.
    auto *label = qobject_cast<QLabel *>(watched);
    if (label && label != AALTitle) {
        switch (event->type()) {
        case QEvent::Enter: setLabelHover(label, true); break;
        case QEvent::Leave: setLabelHover(label, false); break;
        case QEvent::MouseButtonRelease:
            // Acts on the release of the left button; a disabled label still shows hover but runs
            // nothing.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && label->isEnabled())
                labelClicked(label);
            break;
        default: break;
        }
    }
    // Hover and click are only observed: the event goes on to the label as usual.
    return QMainWindow::eventFilter(watched, event);
}

void TFMainFrm::setLabelHover(QLabel *label, bool hover)
{
    if (hover)
        setLabelColour(label, hoverColour, true);
    else
        setLabelColour(label, m_whiteLabels.contains(label) ? topLabelColour : counterColour, false);
}

void TFMainFrm::labelClicked(QLabel *label)
{
    // The counters open their lists once those windows exist; the outbox label likewise.
    if (label == lblShutDown) {
        N_exitClick();
    } else if (label == lblWaitSms) {
        // Only brings forward an outbox window that already exists; if there is none, the click
        // does nothing.
        if (QWidget *outbox = WindowRegistry::byClass(QStringLiteral("TFSmsState"))) {
            outbox->show();
            outbox->raise();
            outbox->activateWindow();
        }
    } else if (label == lblShedule) {
        if (QWidget *schedule = WindowRegistry::byClass(QStringLiteral("TFMySch"))) {
            // The minimised state is removed first, as show() alone would leave the window
            // minimised; other state bits are kept.
            schedule->setWindowState(schedule->windowState() & ~Qt::WindowMinimized);
            schedule->show();
            schedule->raise();
            schedule->activateWindow();
        }
    } else if (label == lblWaitEmail) {
        runCommand(QStringLiteral("lvEmail/待发邮件"));
    } else if (CommandOpeners::has(label->objectName())) {
        // A label's object name doubles as its command name. An opener registered under it takes
        // precedence over the search through the counters below.
        runCommand(label->objectName());
    } else {
        // Reached only when no opener knows the label. The position in m_counters then gives the
        // period: the label in row 3, column 1 opens the mails sent this week.
        for (int s = 0; s < 5; ++s) {
            for (int p = 0; p < 3; ++p) {
                if (label == m_counters[s][p] && subjects[s] == Subject::SentEmails)
                    openSentEmails(periods[p]);
            }
        }
    }
}

void TFMainFrm::openSentEmails(PeriodKind kind)
{
    // Turns the kind of period into its first and last day, counted from today, so the list covers
    // the same span as the counter.
    const DashboardCounters::Period span = DashboardCounters::period(kind, Clock::today());
    if (const auto &open = CoreOpeners::instance().sentMailsBetween)
        open(this, span.first, span.last);
}

// Tray and closing ----------------------------------------------------------------------------

void TFMainFrm::showMainForm()
{
    if (!onInterfaceThread([this] { showMainForm(); }))
        return;
    // Clears only the minimised bit before showing, so the window really comes up when it was
    // minimised to the task bar.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TFMainFrm::NTrayopenClick()
{
    // A login under way (the unlock) keeps the window where it is; a locked program asks for one.
    m_lockController->NTrayopenClick();
}

void TFMainFrm::N_exitClick()
{
    // Stays set while the questions are open and is reset at the end, also when the user decides
    // not to leave.
    setPauseAlert(1);
    if (Prompt::ask(this, exitQuestion()) == Prompt::Yes) {
        // The backup is offered only when data changed since the flag was last cleared and the
        // user's restrictions allow it. Refusing the backup does not stop the exit.
        if (isDataChanged() && !m_restrictions.noBackupOnExit) {
            if (Prompt::ask(this, backupQuestion()) == Prompt::Yes)
                triggerAction("N_backDB");
        }
        // Must be set before close(): closeEvent reads it, and without it the window would only go
        // to the tray.
        m_exitRequested = true;
        close();
    }
    setPauseAlert(0);
}

void TFMainFrm::N_backDBClick()
{
    m_backup->N_backDBClick();
}

void TFMainFrm::N_restoreDBClick()
{
    m_backup->N_restoreDBClick();
}

void TFMainFrm::loadBackupSettings()
{
    m_scheduledBackup->loadBackupSettings();
}

void TFMainFrm::checkScheduledBackup()
{
    m_scheduledBackup->checkScheduledBackup();
}

bool TFMainFrm::runScheduledBackup()
{
    return m_scheduledBackup->runScheduledBackup();
}

QTimer *TFMainFrm::tmrAutoBackup() const
{
    return m_scheduledBackup->timer();
}

void TFMainFrm::endSession()
{
    // Ends the program without the two questions of N_exitClick. closeEvent may still ask if the
    // outbox is busy.
    m_exitRequested = true;
    close();
}

void TFMainFrm::closeEvent(QCloseEvent *event)
{
    // Skipped when the icon is not visible, since the balloon belongs to it.
    if (CoolTrayIcon1->isVisible())
        CoolTrayIcon1->showMessage(balloonTitle(), balloonText(), QSystemTrayIcon::Information, 10000);
    // Without a tray (a bare X server) a hidden window could not be reached again.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();

    bool allowed = true;
    // The window is already hidden or minimised when this question comes. Yes asks the outbox to
    // stop and lets the close go on; any other answer keeps the program running.
    if (DataEvents::instance()->isOutboxBusy()) {
        setPauseAlert(1);
        if (Prompt::ask(this, busyQuestion()) == Prompt::Yes)
            emit DataEvents::instance()->outboxStopRequested();
        else
            allowed = false;
        setPauseAlert(0);
    }
    if (allowed && m_exitRequested) {
        m_closedForGood = true;
        event->accept();
        // Needed because quitOnLastWindowClosed was turned off in the constructor: accepting the
        // close alone would leave the event loop running without a window.
        QCoreApplication::quit();
    } else {
        // Keeps the window alive, so it can be brought back later with its state intact.
        event->ignore();
    }
}

// Menu commands --------------------------------------------------------------------------------

void TFMainFrm::N_helpTopicClick()
{
    // The help is a page beside the program, read in the desktop's browser.
    const QString help = AppPaths::file(QStringLiteral("Help.html"));
    // A missing page and a missing program to open it are told apart, so the user learns which of
    // the two to put right.
    if (!QFile::exists(help)) {
        Prompt::warn(this, QStringLiteral("帮助文件 Help.html 不存在。"));
        return;
    }
    if (!ShellOpen::openFile(help))
        Prompt::warn(this, QStringLiteral("没有能打开帮助文件 Help.html 的程序。"));
}
