/*
 * Shows message boxes and input dialogs, or answers in their place from queues while recording is
 * on. Notices and button questions pass through show(), text questions through recordedText();
 * both note the question in the history first and then choose between queue and real dialog. One
 * mutex guards the flag, both queues and the history, and it is released before a dialog opens. A
 * test has to queue its answers before the question is asked.
 */
#include "Prompt.h"

#include "PasswordEcho.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QMutex>
#include <QQueue>
#include <QtGlobal>

namespace {

struct PromptState {
    QMutex mutex;
    bool recording = false;
    // Button answers and texts have separate queues, so their order relative to each other does
    // not matter; within one queue the oldest goes first.
    QQueue<Prompt::Answer> answers;
    QQueue<QString> texts;
    QList<Prompt::Shown> history;
};

PromptState &state()
{
    // Built on first use; C++ lets only one thread run the initialisation while others wait.
    static PromptState s;
    return s;
}

QMessageBox::StandardButtons toButtons(Prompt::Buttons buttons)
{
    switch (buttons) {
    case Prompt::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Prompt::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Prompt::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    // OkOnly leaves the switch for the shared return, which also gives an unknown value a box with
    // one button.
    case Prompt::OkOnly: break;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton toButton(Prompt::Answer answer)
{
    switch (answer) {
    case Prompt::Yes: return QMessageBox::Yes;
    case Prompt::No: return QMessageBox::No;
    case Prompt::Cancel: return QMessageBox::Cancel;
    case Prompt::Ok: break;
    }
    return QMessageBox::Ok;
}

Prompt::Answer fromButton(int button)
{
    switch (button) {
    case QMessageBox::Yes: return Prompt::Yes;
    case QMessageBox::No: return Prompt::No;
    case QMessageBox::Ok: return Prompt::Ok;
    // Whatever is not Yes, No or Ok counts as Cancel, so an unexpected result is not taken for
    // consent.
    default: return Prompt::Cancel;
    }
}

QMessageBox::Icon toIcon(Prompt::Kind kind)
{
    switch (kind) {
    case Prompt::Warning: return QMessageBox::Warning;
    case Prompt::Error: return QMessageBox::Critical;
    case Prompt::Question: return QMessageBox::Question;
    case Prompt::Information: break;
    }
    return QMessageBox::Information;
}

} // namespace

QString Prompt::defaultCaption()
{
    return QStringLiteral("提示");
}

void Prompt::info(QWidget *parent, const QString &text, const QString &caption)
{
    show(parent, Information, text, caption, OkOnly, Ok);
}

void Prompt::warn(QWidget *parent, const QString &text, const QString &caption)
{
    show(parent, Warning, text, caption, OkOnly, Ok);
}

void Prompt::error(QWidget *parent, const QString &text, const QString &caption)
{
    show(parent, Error, text, caption, OkOnly, Ok);
}

Prompt::Answer Prompt::ask(QWidget *parent, const QString &text, const QString &caption, Buttons buttons,
                           Answer defaultAnswer)
{
    return show(parent, Question, text, caption, buttons, defaultAnswer);
}

namespace {

// A text question noted in the history; while recording, its answer from the queue (none left:
// cancelled). Nothing when it is to be asked for real.
std::optional<std::optional<QString>> recordedText(const QString &prompt, const QString &caption)
{
    PromptState &s = state();
    QMutexLocker lock(&s.mutex);
    s.history.append({Prompt::Question, caption, prompt});
    if (!s.recording)
        return std::nullopt;
    // The outer optional says whether the question was settled here, the inner one whether it got
    // an answer. This returns a filled outer optional around an empty inner one, which the caller
    // passes on as cancelled; std::nullopt would leave the outer one empty and open a real dialog.
    if (s.texts.isEmpty())
        return std::optional<QString>();
    return std::optional<QString>(s.texts.dequeue());
}

} // namespace

std::optional<QString> Prompt::askText(QWidget *parent, const QString &prompt, const QString &preset,
                                      const QString &caption)
{
    if (const auto recorded = recordedText(prompt, caption))
        return *recorded;
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, preset, &ok);
    // OK on an empty line gives an empty string, which only this flag tells apart from cancelling.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> Prompt::askPassword(QWidget *parent, const QString &prompt, const QString &caption)
{
    if (const auto recorded = recordedText(prompt, caption))
        return *recorded;
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(QStringLiteral("确定(&O)"));
    dialog.setCancelButtonText(QStringLiteral("取消(&C)"));
    if (QLineEdit *edit = dialog.findChild<QLineEdit *>())
        PasswordEcho::useStars(edit);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

Prompt::Answer Prompt::show(QWidget *parent, Kind kind, const QString &text, const QString &caption,
                            Buttons buttons, Answer defaultAnswer)
{
    PromptState &s = state();
    {
        // The lock ends with this block. box.exec() below runs an event loop in which another
        // prompt may come up, and that one would deadlock on the non-recursive mutex if it were
        // still held.
        QMutexLocker lock(&s.mutex);
        s.history.append({kind, caption, text});
        if (s.recording) {
            // Notices do not use up a queued answer. With Yes and No queued, the calls ask, warn,
            // ask return Yes, Ok and No.
            if (kind != Question)
                return Ok;
            if (s.answers.isEmpty()) {
                qWarning("Prompt: question without a queued answer: %s", qPrintable(text));
                return Cancel;
            }
            return s.answers.dequeue();
        }
    }
    QMessageBox box(toIcon(kind), caption, text, toButtons(buttons), parent);
    if (kind == Question)
        box.setDefaultButton(toButton(defaultAnswer));
    return fromButton(box.exec());
}

void Prompt::setRecording(bool on)
{
    QMutexLocker lock(&state().mutex);
    // Only the flag changes; queued answers and the history carry over.
    state().recording = on;
}

bool Prompt::isRecording()
{
    QMutexLocker lock(&state().mutex);
    return state().recording;
}

void Prompt::setNextAnswer(Answer answer)
{
    QMutexLocker lock(&state().mutex);
    state().answers.enqueue(answer);
}

void Prompt::setNextText(const QString &text)
{
    QMutexLocker lock(&state().mutex);
    state().texts.enqueue(text);
}

QString Prompt::lastText()
{
    QMutexLocker lock(&state().mutex);
    // constLast() must not be called on an empty list, hence the test.
    return state().history.isEmpty() ? QString() : state().history.constLast().text;
}

QList<Prompt::Shown> Prompt::history()
{
    QMutexLocker lock(&state().mutex);
    // The copy is made under the lock, so the caller can walk it while other threads add entries.
    return state().history;
}

void Prompt::clearHistory()
{
    QMutexLocker lock(&state().mutex);
    // The recording flag stays as it is, so a test can clear between two steps without switching
    // recording on again.
    state().history.clear();
    state().answers.clear();
    state().texts.clear();
}

int Prompt::pendingAnswers()
{
    QMutexLocker lock(&state().mutex);
    // Counts button answers only; unused texts are not included.
    return int(state().answers.size());
}
