#pragma once

#include <QString>

// Where a long loop in logic reports how far it is and learns that the user gave up.
// The progress window implements it; tests and batch runs pass a SilentProgress.
//
//   void importRows(const Rows &rows, ProgressSink &progress)
//   {
//       progress.start(rows.size());
//       for (int i = 0; i < rows.size(); ++i) {
//           if (progress.isCanceled())
//               return;
//           …
//           progress.stepTo(i + 1);
//       }
//   }
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void start(int steps) = 0;
    virtual void stepTo(int position) = 0;
    virtual void setPrompt(const QString &text) = 0;
    virtual bool isCanceled() const = 0;
};

// Reports nowhere; cancels once position reaches cancelAt (never when negative).
class SilentProgress : public ProgressSink
{
public:
    explicit SilentProgress(int cancelAt = -1)
        : m_cancelAt(cancelAt)
    {
    }
    void start(int steps) override { m_steps = steps; m_position = 0; }
    void stepTo(int position) override { m_position = position; }
    void setPrompt(const QString &text) override { m_prompt = text; }
    bool isCanceled() const override { return m_cancelAt >= 0 && m_position >= m_cancelAt; }

    int steps() const { return m_steps; }
    int position() const { return m_position; }
    QString prompt() const { return m_prompt; }

private:
    int m_cancelAt;
    int m_steps = 0;
    int m_position = 0;
    QString m_prompt;
};
