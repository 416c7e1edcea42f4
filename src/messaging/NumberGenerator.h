#pragma once

#include <QString>
#include <QStringList>

// Runs of mobile numbers: a three-digit head, a four-digit middle and a range of endings,
// narrowed by "special" ending patterns and by the digit 4.
namespace NumberGenerator {

// Not empty, and every character "0" to "9".
bool IsDigit(const QString &text);

// The generator's own carrier table: 130-133 "联通", 134-139 "移动", anything else "未知".
QString carrierOf(const QString &head);

// The ending patterns, in the order they are tried.
enum Pattern : unsigned {
    AAAA = 1u << 0,
    ABCD = 1u << 1,
    DCBA = 1u << 2,
    ABAB = 1u << 3,
    AABB = 1u << 4,
    ABBA = 1u << 5,
    AAAEnd = 1u << 6,   // AAA*
    BeginAAA = 1u << 7, // *AAA
    ABCEnd = 1u << 8,   // ABC*
    BeginABC = 1u << 9, // *ABC
    CBAEnd = 1u << 10,  // CBA*
    BeginCBA = 1u << 11, // *CBA
};
constexpr unsigned allPatterns = (1u << 12) - 1;

// The four-digit ending itself when it matches any of the patterns (every ending with none),
// else empty.
QString specNum(const QString &ending, unsigned patterns);

struct Request {
    QString head;
    QString middle;
    QString first;
    QString last;
    unsigned patterns = 0;
    bool dropLastDigit4 = false; // "去掉尾数为4的号码"
    bool dropAny4 = false;       // "去掉末尾四位有4的号码", wins over the other
};

// The first field that is not right, with its message; Field::None when all are.
struct Problem {
    enum class Field { None, Head, Middle, First, Last } field = Field::None;
    QString text;
    explicit operator bool() const { return field != Field::None; }
};
Problem check(const Request &request);

// head + middle + ending for every ending from first to last that passes; nothing when the
// first is above the last. The request must pass check().
QStringList generate(const Request &request);

// What queueing a list of generated lines takes and leaves: lines of exactly 11 characters
// go, last line first; the others stay in their order.
struct Split {
    QStringList numbers;
    QStringList remaining;
};
Split split(const QStringList &lines);

// The lines of the list's text as a memo holds them (a last line break adds no line).
QStringList linesOf(const QString &text);

// Why the list and the text cannot be queued, empty when they can. A text that would go as
// several messages is refused, not asked about; textProblem tells the memo to take the focus.
struct QueueProblem {
    QString text;
    bool textProblem = false;
    explicit operator bool() const { return !text.isEmpty(); }
};
QueueProblem checkQueue(const QString &generated, const QString &smsText);

constexpr int maxLines = 1000;

// The chosen name with ".txt" appended unless it ends in ".txt" in any case.
QString exportFileName(const QString &chosen);
// The lines, one a line (CR LF), into the file.
bool exportLines(const QString &path, const QStringList &lines, QString *error = nullptr);

} // namespace NumberGenerator
