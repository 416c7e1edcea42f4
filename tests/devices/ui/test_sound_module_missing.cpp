#include "devices/ui/CallRecordPanel.h"
#include "devices/ui/TFPlayOgg.h"
#include "devices/ui/TFRecordCall.h"

#include "common/AppPaths.h"

#include "WindowFixture.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The call windows on a program folder without the sound module: the module is looked for once
// per process, so this runs in a program of its own.
class TestSoundModuleMissing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_empty;
    std::unique_ptr<WindowFixture> m_fixture;

private slots:
    void initTestCase()
    {
        QVERIFY(m_empty.isValid());
        AppPaths::setHelperFolder(m_empty.path());
    }
    void init() { m_fixture = std::make_unique<WindowFixture>(); }
    void cleanup() { m_fixture.reset(); }

    // Both windows say the module could not be loaded, not that the file is bad.
    void windowsNameTheModule()
    {
        m_fixture->write(QStringLiteral("call.ogg"), "OggS");
        TFPlayOgg player(nullptr);
        player.setFileName(m_fixture->file(QStringLiteral("call.ogg")));
        player.btnPlayClick();
        QVERIFY2(Prompt::lastText().startsWith(QStringLiteral("无法载入声音模块：")), qPrintable(Prompt::lastText()));
        QVERIFY(Prompt::lastText().contains(QStringLiteral("libtavoli_sound.so")));
        QVERIFY(child<QPushButton>(&player, "btnPlay")->isEnabled());

        Prompt::clearHistory();
        TFRecordCall recorder;
        recorder.panel().btnRecord->click();
        QVERIFY2(Prompt::lastText().startsWith(QStringLiteral("无法载入声音模块：")), qPrintable(Prompt::lastText()));
        QVERIFY(!recorder.panel().isRecording());
        QVERIFY(recorder.panel().btnRecord->isEnabled());
    }
};

QTEST_MAIN(TestSoundModuleMissing)
#include "test_sound_module_missing.moc"
