#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QIODevice;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace Sound {
class CallRecorder;
}

// The recording panel PRecord of a call: record, stop, play and forget the call's recording,
// and its summary from TelSubject.ini. The call row is the owner's; the panel changes it by id.
class CallRecordPanel : public QWidget
{
    Q_OBJECT
public:
    // What the dialling window's panel does besides: a running recording is stopped before a
    // new one starts, and its memo hears of the start and the end.
    struct Style {
        bool restartStops = false;
        std::function<void(const QString &)> memo;
    };

    CallRecordPanel(const Style &style, QWidget *parent);
    ~CallRecordPanel() override;

    // The call row and the beginning of its recordings' names.
    void setCall(int telRecordId, const QString &filePrefix);
    int telRecordId() const { return m_id; }
    QString fileName() const { return m_fileName; }
    bool isRecording() const;
    bool recordingUsed() const { return m_used; }

    void btnRecordClick();
    void btnStopClick();
    void btnPlayClick();
    void btnDeleteClick();
    void SB_SubjectClick();
    // The summary saved and a running recording stopped, as the window goes.
    void finish();
    void enableSummary(bool on);

    QPushButton *btnRecord, *btnStop, *btnPlay, *btnDelete, *SB_Subject;
    QComboBox *cbbSubject;

    // Where recordings take their sound from instead of the audio input, and the length at which
    // they stop by themselves instead of a day; tests only.
    static void setPcmSource(std::function<QIODevice *()> source);
    static void setLongestRecording(double seconds);

private:
    void Timer1Timer();
    void loadSubjects();
    void paint(bool recording);

    Style m_style;
    QLabel *lblElsTime;
    QProgressBar *ProgressBar2;
    QTimer *Timer1;
    std::unique_ptr<Sound::CallRecorder> m_recorder;
    int m_id = -1;
    QString m_prefix;
    QString m_fileName;
    QDateTime m_start;
    bool m_used = false;
    bool m_subjectChanged = false;
    bool m_finished = false;
};
