#pragma once

#include "devices/SmsTransport.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// What became of one message handed to a device (one part of a long text).
enum class PartFate {
    Sent,       // the device confirmed it
    Refused,    // the device refused it, or nothing of it went out
    Unknown,    // it went out and its confirmation never came
    NotSent,    // the journal could not record it: nothing went out
    LostUnsent, // the link went away before it went out
    Lost,       // the link went away after it went out
    Silent,     // the device stopped answering before it went out
};

// A row's messages judged by the one rule every transport follows: sent when the device
// confirmed every part; unknown when a part may have left without its confirmation; refused
// ("否") when the device refused a part or it never left. A link that went away ends the row
// and the run; a row nothing of which left waits again. The journal hears the split, each
// confirmed part and a message that never left; the lines of a long text's parts go to log.
class SubmitParts
{
public:
    using Log = std::function<void(const QString &)>;

    SubmitParts(int total, const SubmitJournal &journal, Log log = {});

    // The fate of part `part` (from 1). False when the row ends here: the rest is not sent.
    bool record(int part, PartFate fate);
    SmsTransport::Result result() const;
    bool anythingLeft() const { return m_left; }

    // Sends each piece through send, in order, `gap` (unscaled ms) apart, after the line that
    // tells how many parts there are (none for one message); every part is tried, also after
    // a refused one. For one message, log hears "完成.", "错误." or "发送结果未知.".
    static SmsTransport::Result sendEach(const QStringList &pieces, const QString &splitLine, const SubmitJournal &journal,
                                         const Log &log, const std::function<PartFate(int part, const QString &piece)> &send,
                                         int gap, const std::atomic<bool> *cancel);

private:
    int m_total;
    const SubmitJournal &m_journal;
    Log m_log;
    bool m_left = false; // a part was confirmed or may have left
    bool m_refused = false;
    bool m_unknown = false;
    int m_sent = 0;
    std::optional<SmsTransport::Result> m_end;
};
