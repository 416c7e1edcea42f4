#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

// Call recordings played and recorded, in a module beside the program (libtavoli_sound.so)
// opened the first time a recording plays or starts: Qt Multimedia, PulseAudio and Vorbis then
// stay out of every start.
namespace Sound {

// One Ogg Vorbis file on its way to the default audio output. Reports reach the thread that
// opened it.
class Player
{
public:
    enum class State { Idle, Playing, Paused };

    virtual ~Player() = default;
    // Whole seconds of the file.
    virtual int lengthSeconds() const = 0;
    // False with the reason when there is no output to play to.
    virtual bool start(QString *error) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Stops the output and waits until it is idle; the file starts over on the next start.
    virtual void stop() = 0;
    virtual State state() const = 0;
    // How far playing got, 0 to 100.
    virtual int progressPercent() const = 0;
    // Jumps by percent of the file, forwards or back.
    virtual void seekBy(int percent) = 0;
    // count levels of the sound just played, each 0 to 100.
    virtual QList<int> levels(int count) const = 0;
    // Called once the file played to its end.
    virtual void whenDone(std::function<void()> done) = 0;
};

// A call recorded as 16-bit mono at 11,025 Hz into an Ogg Vorbis file (quality 0.2, variable
// bit rate), encoded as the sound comes. Lives on the thread that opened it.
class CallRecorder
{
public:
    static constexpr int sampleRate = 11025;
    // The longest recording, in seconds of sound: a day.
    static constexpr int longestSeconds = 86400;

    virtual ~CallRecorder() = default;
    // Writes path anew; false with the reason when there is no input or no file.
    virtual bool start(const QString &path, QString *error) = 0;
    // The length at which a recording stops by itself (longestSeconds unless set).
    virtual void setLongest(double seconds) = 0;
    // Called on the recorder's thread once a recording stopped by itself, at the longest length
    // or when the input failed; the file is complete by then.
    virtual void whenEnded(std::function<void()> ended) = 0;
    // Encodes what is still captured and closes the file; returns once it is complete.
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;
    // The level of the sound just captured, 0 to 100.
    virtual int level() const = 0;
    // Samples encoded since the start.
    virtual qint64 samplesTaken() const = 0;
};

class Kit
{
public:
    virtual ~Kit() = default;
    // nullptr with the reason when the file is missing or no Ogg Vorbis file.
    virtual std::unique_ptr<Player> open(const QString &path, QString *error) = 0;
    // Records from the default audio input, or from pcm (16-bit mono samples at the recorder's
    // rate, read as they become readable and to the end on stop) when it is given.
    virtual std::unique_ptr<CallRecorder> recorder(QIODevice *pcm = nullptr) = 0;
    // A sine tone of hz for ms on the default audio output, played on without a wait; false
    // when there is no output to play it on.
    virtual bool playTone(int hz, int ms) = 0;
};

// The module's kit, or nullptr with the reason in error.
Kit *kit(QString *error = nullptr);

// Kit::playTone when the module loads; false without it.
bool playTone(int hz, int ms);

inline constexpr const char *moduleName = "libtavoli_sound.so";
inline constexpr const char *factoryName = "tavoliSoundKit";

} // namespace Sound
