#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

namespace Sound {
class Player;
}

// Plays one call recording: play, pause, stop, a position bar and 32 level bars.
class TFPlayOgg : public QDialog
{
    Q_OBJECT
public:
    explicit TFPlayOgg(QWidget *owner = nullptr);
    ~TFPlayOgg() override;

    // The opener's way: the file handed over, playing started, the window shown modally.
    static void play(QWidget *owner, const QString &fileName);

    void setFileName(const QString &fileName) { m_fileName = fileName; }
    void btnPlayClick();
    void btnPauseClick();
    void btnStopClick();

    bool isPlaying() const;
    bool isPaused() const;

    void done(int result) override;

private:
    void AudioOut1Done();
    void Timer1Timer();
    void ScrollBar1Scroll(int position);

    QString m_fileName;
    std::unique_ptr<Sound::Player> m_player;
    QPushButton *btnPlay, *btnPause, *btnStop, *btnClose;
    QScrollBar *ScrollBar1;
    QLabel *Image1, *lblTotalTime;
    QTimer *Timer1;
    bool m_showingProgress = false;
};
