/*
 * Records a call's sound to a file and keeps the call's database row in step with it. The owner
 * calls setCall first, since the row id and the file prefix are used by everything that follows.
 * btnRecordClick starts a recorder and notes the file in the row, Timer1 shows level and time, and
 * btnStopClick closes the file, copies it and writes the final path and length. The stop button, a
 * recording that ends by itself and finish all go through btnStopClick. finish also saves a
 * changed summary and runs from the destructor if the owner has not called it.
 */
#include "CallRecordPanel.h"

#include "TFPlayOgg.h"
#include "common/AppPaths.h"
#include "common/Clock.h"
#include "common/PickList.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFHowSendList.h"
#include "core/ui/WaitCursor.h"
#include "devices/CallRow.h"
#include "devices/DeviceHub.h"
#include "devices/DeviceService.h"
#include "devices/RecordingFile.h"
#include "devices/SoundKit.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimer>

namespace {

// Empty unless setPcmSource was called; btnRecordClick then passes a null device to the recorder.
std::function<QIODevice *()> &pcmSource()
{
    static std::function<QIODevice *()> source;
    return source;
}

// Read when a recording starts, so a change does not reach one already running.
double &longestRecording()
{
    static double seconds = Sound::CallRecorder::longestSeconds;
    return seconds;
}

QString subjectsPath()
{
    return AppPaths::file(QStringLiteral("TelSubject.ini"));
}

} // namespace

void CallRecordPanel::setPcmSource(std::function<QIODevice *()> source)
{
    pcmSource() = std::move(source);
}

void CallRecordPanel::setLongestRecording(double seconds)
{
    longestRecording() = seconds;
}

CallRecordPanel::CallRecordPanel(const Style &style, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
{
    setObjectName(QStringLiteral("PRecord"));
    btnRecord = FormKit::button(this, "btnRecord", QStringLiteral("录音"));
    btnStop = FormKit::button(this, "btnStop", QStringLiteral("停止"));
    btnPlay = FormKit::button(this, "btnPlay", QStringLiteral("播放"));
    btnDelete = FormKit::button(this, "btnDelete", QStringLiteral("删除"));
    SB_Subject = FormKit::button(this, "SB_Subject", QStringLiteral("通话摘要："));
    cbbSubject = new QComboBox(this);
    cbbSubject->setObjectName(QStringLiteral("cbbSubject"));
    cbbSubject->setEditable(true);
    // Typing a new subject adds nothing to the list by itself; finish adds it when the summary is
    // saved.
    cbbSubject->setInsertPolicy(QComboBox::NoInsert);
    lblElsTime = new QLabel(QStringLiteral("0:00:00"), this);
    lblElsTime->setObjectName(QStringLiteral("lblElsTime"));
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ProgressBar2->setRange(0, 40);
    ProgressBar2->setTextVisible(false);
    ProgressBar2->hide();
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);

    auto *grid = new QGridLayout(this);
    grid->addWidget(btnRecord, 0, 0);
    grid->addWidget(btnStop, 0, 1);
    grid->addWidget(btnPlay, 0, 2);
    grid->addWidget(btnDelete, 0, 3);
    grid->addWidget(lblElsTime, 0, 4);
    grid->addWidget(ProgressBar2, 1, 0, 1, 5);
    grid->addWidget(SB_Subject, 2, 0);
    grid->addWidget(cbbSubject, 2, 1, 1, 4);

    btnStop->setEnabled(false);
    btnPlay->setEnabled(false);
    btnDelete->setEnabled(false);
    connect(btnRecord, &QPushButton::clicked, this, &CallRecordPanel::btnRecordClick);
    connect(btnStop, &QPushButton::clicked, this, &CallRecordPanel::btnStopClick);
    connect(btnPlay, &QPushButton::clicked, this, &CallRecordPanel::btnPlayClick);
    connect(btnDelete, &QPushButton::clicked, this, &CallRecordPanel::btnDeleteClick);
    connect(SB_Subject, &QPushButton::clicked, this, &CallRecordPanel::SB_SubjectClick);
    connect(Timer1, &QTimer::timeout, this, &CallRecordPanel::Timer1Timer);
    // currentIndexChanged also fires for changes made by code, such as the filling in
    // loadSubjects. The visibility test keeps those made before the panel is shown from marking
    // the summary as changed.
    const auto subjectChanged = [this] {
        if (isVisible())
            m_subjectChanged = true;
    };
    connect(cbbSubject, &QComboBox::currentIndexChanged, this, subjectChanged);
    connect(cbbSubject->lineEdit(), &QLineEdit::textEdited, this, subjectChanged);
    loadSubjects();
}

// The child widgets still exist while this body runs, so finish can read the summary and the
// elapsed time from them.
CallRecordPanel::~CallRecordPanel()
{
    finish();
}

void CallRecordPanel::setCall(int telRecordId, const QString &filePrefix)
{
    m_id = telRecordId;
    m_prefix = filePrefix;
}

bool CallRecordPanel::isRecording() const
{
    return m_recorder && m_recorder->isRecording();
}

void CallRecordPanel::enableSummary(bool on)
{
    SB_Subject->setEnabled(on);
    cbbSubject->setEnabled(on);
}

// Clearing the box also clears its edit text, so the text is kept aside and put back, even when it
// is not in the list. Without a subject file the list stays as it is.
void CallRecordPanel::loadSubjects()
{
    if (!QFileInfo::exists(subjectsPath()))
        return;
    const QString text = cbbSubject->currentText();
    cbbSubject->clear();
    cbbSubject->addItems(PickList::load(subjectsPath()));
    cbbSubject->setEditText(text);
}

// Sky blue while recording: the panel only, since the recorder may be docked in another window.
void CallRecordPanel::paint(bool recording)
{
    setAutoFillBackground(recording);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, recording ? QColor(0xA6, 0xCA, 0xF0) : QPalette().color(QPalette::Button));
    setPalette(palette);
}

// The members and the call row change after the recorder has started, so a failed path, sound kit
// or start leaves the previous file name and the buttons as they were. With restartStops a running
// recording has already been stopped and saved by then.
void CallRecordPanel::btnRecordClick()
{
    if (m_style.restartStops && isRecording())
        btnStopClick();
    const QDateTime start = Clock::now();
    QString error;
    const QString path = RecordingFile::newPath(m_prefix, start, &error);
    if (path.isEmpty()) {
        Prompt::error(this, error);
        return;
    }
    Sound::Kit *kit = Sound::kit(&error);
    auto recorder = kit ? kit->recorder(pcmSource() ? pcmSource()() : nullptr) : nullptr;
    if (!recorder) {
        Prompt::warn(this, error);
        return;
    }
    recorder->setLongest(longestRecording());
    // A recording that ends by itself is saved as a stop saves it, once the recorder's own
    // call has returned.
    recorder->whenEnded([this] {
        // With this as the context, Qt drops the queued call if the panel is destroyed first. The
        // recorder is tested again because by then the user may have stopped it or started
        // another, which must not be cut off.
        QMetaObject::invokeMethod(this, [this] {
            if (m_recorder && !m_recorder->isRecording())
                btnStopClick();
        }, Qt::QueuedConnection);
    });
    // On failure the local recorder is destroyed on return and m_recorder is not touched.
    if (!recorder->start(path, &error)) {
        Prompt::warn(this, error);
        return;
    }
    m_recorder = std::move(recorder);
    m_fileName = path;
    m_start = start;
    m_used = true;
    CallRow::startRecording(Database::connection(), m_id, path, start);

    btnRecord->setEnabled(false);
    btnPlay->setEnabled(false);
    btnDelete->setEnabled(false);
    btnStop->setEnabled(true);
    lblElsTime->setText(QStringLiteral("0:00:00"));
    Timer1->start();
    ProgressBar2->setValue(0);
    ProgressBar2->show();
    if (btnStop->isVisible())
        btnStop->setFocus();
    paint(true);
    if (m_style.memo) {
        m_style.memo(QStringLiteral("正在录音......"));
        enableSummary(true);
    }
}

void CallRecordPanel::Timer1Timer()
{
    if (!m_recorder)
        return;
    // A level of 50 puts the bar at 50 * 40 / 100 = 20, the middle of its range.
    ProgressBar2->setValue(m_recorder->level() * ProgressBar2->maximum() / 100);
    // The time comes from the clock rather than from counted ticks, so late ticks do not make it
    // drift: 3725000 ms shows as 1:02:05.
    lblElsTime->setText(QTime(0, 0).addMSecs(int(m_start.msecsTo(Clock::now()))).toString(QStringLiteral("H:mm:ss")));
}

// Does nothing without a recorder, so a second stop does not write the row again.
void CallRecordPanel::btnStopClick()
{
    if (!m_recorder)
        return;
    // Brings the label up to date while the recorder still exists, because the label's text is
    // saved below as the recording's length.
    Timer1Timer();
    ProgressBar2->hide();
    {
        WaitCursor busy;
        // The recorder must have stopped before the file is copied below.
        m_recorder->stop();
    }
    m_recorder.reset();
    btnRecord->setEnabled(true);
    btnPlay->setEnabled(true);
    btnDelete->setEnabled(true);
    btnStop->setEnabled(false);
    Timer1->stop();

    // Without an active hub the folder passed is empty and there is nowhere to log the copy's
    // line.
    DeviceHub *hub = DeviceService::activeHub();
    const RecordingFile::Copy copy =
        RecordingFile::copyToFolder(m_fileName, hub ? hub->getRecordFolder() : QString());
    if (!copy.hubLine.isEmpty() && hub)
        emit hub->logLine(copy.hubLine);
    // From here on playing and the call row use the path the copy reports, not the one recorded
    // to.
    m_fileName = copy.path;
    CallRow::finishRecording(Database::connection(), m_id, m_fileName, lblElsTime->text());
    paint(false);
    if (m_style.memo)
        m_style.memo(QStringLiteral("录音完成。"));
}

void CallRecordPanel::btnPlayClick()
{
    TFPlayOgg player(this);
    // The memo is set by the dialling window's panel, whose player is kept above other windows.
    if (m_style.memo)
        player.setWindowFlag(Qt::WindowStaysOnTopHint);
    player.setFileName(m_fileName);
    player.show();
    // Playing is started before exec, which does not return until the player is closed.
    player.btnPlayClick();
    player.exec();
}

// With the file name gone there is nothing to play or delete, so both buttons go off until another
// recording is stopped. recordingUsed stays true.
void CallRecordPanel::btnDeleteClick()
{
    CallRow::forgetRecording(Database::connection(), m_id);
    m_fileName.clear();
    btnDelete->setEnabled(false);
    btnPlay->setEnabled(false);
}

void CallRecordPanel::SB_SubjectClick()
{
    TFHowSendList editor(this);
    editor.setWindowTitle(QStringLiteral("编辑通话摘要"));
    editor.loadList(subjectsPath());
    if (editor.exec() == QDialog::Accepted)
        loadSubjects();
}

// The flag is set first, so the destructor's call after the owner's own does nothing.
void CallRecordPanel::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_subjectChanged) {
        const QString subject = cbbSubject->currentText().trimmed();
        // findText matches whole entries with case by default, so "Order" is added beside "order".
        // Blank text is not added.
        if (!subject.isEmpty() && cbbSubject->findText(subject) < 0) {
            QStringList subjects;
            for (int i = 0; i < cbbSubject->count(); ++i)
                subjects << cbbSubject->itemText(i);
            PickList::save(subjectsPath(), subjects << subject);
        }
        m_subjectChanged = false;
        // The summary is saved as typed, untrimmed and even when empty, so clearing it also
        // reaches the row.
        CallRow::saveSummary(Database::connection(), m_id, cbbSubject->currentText());
    }
    if (isRecording())
        btnStopClick();
}
