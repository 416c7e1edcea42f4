/*
 * Plays one recorded file through a Sound::Player that the first press of play opens and later
 * presses reuse. A 50 ms timer copies the player's progress into the position bar and redraws the
 * level picture, while a move of the bar by the user goes back to the player as a relative seek;
 * m_showingProgress keeps the two directions apart. setFileName has to come before the first
 * btnPlayClick, because the name is read only when the player is opened. Closing the window goes
 * through done(), which stops timer and sound first.
 */
#include "TFPlayOgg.h"

#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "devices/SoundKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int levelBars = 32;

// Minutes are not rolled over into hours and seconds are padded to two digits: 125 gives 2分05秒,
// 3600 gives 60分00秒.
QString lengthCaption(int seconds)
{
    return QStringLiteral("录音总时长：") + QStringLiteral("%1分%2秒").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TFPlayOgg::TFPlayOgg(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFPlayOgg"));
    setWindowTitle(QStringLiteral("播放录音"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Timer1Timer draws each bar as a one-pixel line in a two-pixel column, so 32 bars take 64
    // pixels.
    Image1->setFixedSize(2 * levelBars, 40);
    QPixmap blank(Image1->size());
    blank.fill(palette().color(QPalette::Window));
    Image1->setPixmap(blank);

    lblTotalTime = new QLabel(QStringLiteral("录音总时长：0分0秒"), this);
    lblTotalTime->setObjectName(QStringLiteral("lblTotalTime"));
    ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setRange(0, 100);
    ScrollBar1->setEnabled(false);

    btnPlay = FormKit::button(this, "btnPlay", QStringLiteral("播放"));
    btnPause = FormKit::button(this, "btnPause", QStringLiteral("暂停"));
    btnStop = FormKit::button(this, "btnStop", QStringLiteral("停止"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&X)"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {btnPlay, btnPause, btnStop, btnClose}) {
        // QDialog would otherwise let Enter press one of these buttons.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    connect(btnPlay, &QPushButton::clicked, this, &TFPlayOgg::btnPlayClick);
    connect(btnPause, &QPushButton::clicked, this, &TFPlayOgg::btnPauseClick);
    connect(btnStop, &QPushButton::clicked, this, &TFPlayOgg::btnStopClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TFPlayOgg::ScrollBar1Scroll);

    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TFPlayOgg::Timer1Timer);

    auto *top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addWidget(lblTotalTime, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ScrollBar1);
    layout->addLayout(buttons);
}

// Defined here because the header only forward-declares Sound::Player, and unique_ptr needs the
// complete type to delete it.
TFPlayOgg::~TFPlayOgg() = default;

void TFPlayOgg::play(QWidget *owner, const QString &fileName)
{
    TFPlayOgg player(owner);
    player.setFileName(fileName);
    // Goes through the connected slot, so a file that cannot be played shows its warning before
    // the window appears.
    player.btnPlay->click();
    player.exec();
}

void TFPlayOgg::btnPlayClick()
{
    QString error;
    // A failed open leaves m_player null, so the next press tries again.
    if (!m_player) {
        Sound::Kit *kit = Sound::kit(&error);
        if (kit)
            m_player = kit->open(m_fileName, &error);
        // Without the sound module its own reason says more than a word about the file.
        if (!m_player) {
            Prompt::warn(this, error);
            return;
        }
        m_player->whenDone([this] { AudioOut1Done(); });
    }
    if (!m_player->start(&error)) {
        Prompt::warn(this, error);
        return;
    }
    btnPlay->setEnabled(false);
    lblTotalTime->setText(lengthCaption(m_player->lengthSeconds()));
    ScrollBar1->setEnabled(true);
    Timer1->start();
}

void TFPlayOgg::btnPauseClick()
{
    if (!m_player)
        return;
    if (m_player->state() == Sound::Player::State::Playing) {
        m_player->pause();
        btnPause->setText(QStringLiteral("继续"));
    } else {
        m_player->resume();
        btnPause->setText(QStringLiteral("暂停"));
    }
}

void TFPlayOgg::btnStopClick()
{
    if (m_player)
        m_player->stop();
    btnPlay->setEnabled(true);
    btnPause->setText(QStringLiteral("暂停"));
    Timer1->stop();
}

bool TFPlayOgg::isPlaying() const
{
    return m_player && m_player->state() == Sound::Player::State::Playing;
}

bool TFPlayOgg::isPaused() const
{
    return m_player && m_player->state() == Sound::Player::State::Paused;
}

// Disabling the bar also stops Timer1Timer from moving it; the timer itself keeps redrawing the
// levels.
void TFPlayOgg::AudioOut1Done()
{
    btnPlay->setEnabled(true);
    ScrollBar1->setEnabled(false);
}

void TFPlayOgg::ScrollBar1Scroll(int position)
{
    // The player seeks by a difference in percent: a bar moved to 70 while progress stands at 40
    // asks for +30.
    if (m_player && !m_showingProgress)
        m_player->seekBy(position - m_player->progressPercent());
}

void TFPlayOgg::Timer1Timer()
{
    // While the user holds the slider, progress must not pull it from under the mouse.
    if (m_player && ScrollBar1->isEnabled() && !ScrollBar1->isSliderDown()) {
        // setValue emits valueChanged at once, and without the flag each tick would come back as a
        // seek.
        m_showingProgress = true;
        ScrollBar1->setValue(m_player->progressPercent());
        m_showingProgress = false;
    }
    QPixmap picture(Image1->size());
    picture.fill(palette().color(QPalette::Window));
    if (m_player) {
        QPainter painter(&picture);
        painter.setPen(QColor(0x00, 0xff, 0xff));
        const QList<int> levels = m_player->levels(levelBars);
        const int height = picture.height();
        for (int i = 0; i < levels.size(); ++i) {
            // Levels are percentages of the picture height: 50 of 40 pixels gives 20, drawn from y
            // 39 up to 20. Level 1 rounds to 0 and draws nothing.
            const int bar = qRound(levels.at(i) * height / 100.0);
            if (bar > 0)
                painter.drawLine(2 * i, height - 1, 2 * i, height - bar);
        }
    }
    Image1->setPixmap(picture);
}

// The inner block ends the busy cursor before QDialog::done closes the window.
void TFPlayOgg::done(int result)
{
    {
        WaitCursor busy;
        Timer1->stop();
        if (m_player)
            m_player->stop();
    }
    QDialog::done(result);
}
