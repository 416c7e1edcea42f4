/*
 * Runs a task on a worker thread while the calling thread sits in a local event loop behind a
 * modal dialog. Reports travel from the worker to the dialog as queued calls; a cancel travels
 * back through an atomic flag that a timer on the calling thread sets. The dialog, the sink and
 * the loop live on the stack of run(), so it joins the worker before it returns.
 */
#include "ProgressTask.h"

#include "TfrmShowProgress.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace ProgressTask {

namespace {

// The task's side of the dialog: reports go over to the dialog's thread, the cancel flag comes
// back through an atomic the dialog's thread keeps up to date.
class RelayedProgress : public ProgressSink
{
public:
    explicit RelayedProgress(TfrmShowProgress *dialog)
        : m_dialog(dialog)
    {
    }
    void start(int steps) override
    {
        post([steps](TfrmShowProgress *dialog) { dialog->start(steps); });
    }
    void stepTo(int position) override
    {
        post([position](TfrmShowProgress *dialog) { dialog->stepTo(position); });
    }
    void setPrompt(const QString &text) override
    {
        post([text](TfrmShowProgress *dialog) { dialog->setTitle(text); });
    }
    bool isCanceled() const override { return m_canceled.load(); }
    void noteCanceled() { m_canceled = true; }

private:
    template<typename F>
    void post(F change)
    {
        // The guard travels with the change and is tested on the dialog's thread, right before
        // use.
        QPointer<TfrmShowProgress> dialog = m_dialog;
        QMetaObject::invokeMethod(m_dialog, [dialog, change] {
            if (dialog)
                change(dialog.data());
        }, Qt::QueuedConnection);
    }

    TfrmShowProgress *m_dialog;
    std::atomic<bool> m_canceled = false;
};

} // namespace

void run(QWidget *parent, const QString &title, const std::function<void(ProgressSink &progress)> &work)
{
    TfrmShowProgress dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setTitle(title);
    dialog.setCancelEnabled(true);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    RelayedProgress progress(&dialog);
    QTimer watch;
    // Polled on the dialog's thread, so the worker never touches the widget itself.
    QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
        if (dialog.isCanceled())
            progress.noteCanceled();
    });
    watch.start(50);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    QThread *thread = QThread::create([&] { work(progress); });
    // Being queued, the quit waits in this thread's event queue, so a task that ends before exec()
    // begins still ends the loop.
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    QApplication::restoreOverrideCursor();
    // Reports the task posted last would reach a dialog that is gone.
    QCoreApplication::sendPostedEvents(&dialog);
    dialog.hide();
}

void onCaller(QObject *context, const std::function<void()> &action)
{
    // A blocking queued call to the current thread would wait for itself forever, hence the direct
    // call.
    if (QThread::currentThread() == context->thread())
        action();
    else
        QMetaObject::invokeMethod(context, action, Qt::BlockingQueuedConnection);
}

} // namespace ProgressTask
