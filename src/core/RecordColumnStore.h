#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

// One column of a read statement in plain arrays instead of a QVariant per cell: integers and
// reals in their own vector, text in one character buffer with an end offset per row, held
// as Latin-1 until a wider character arrives. A column starts as whatever its first
// non-null value is; an integer column that meets a real becomes real, a number column that
// meets text becomes text.
class RecordColumnStore
{
public:
    enum class Kind { Empty, Integer, Real, Latin1Text, WideText };

    void append(const QVariant &value);
    void appendNull();
    void appendInteger(qint64 value);
    void appendReal(double value);
    void appendText(const QString &text);
    // UTF-8 as SQLite hands it out; plain ASCII goes in without a QString.
    void appendUtf8(const char *text, int bytes);
    void squeeze();

    int size() const { return m_rows; }
    Kind kind() const { return m_kind; }
    bool isNumeric() const { return m_kind == Kind::Integer || m_kind == Kind::Real; }
    bool isNull(int row) const { return m_nulls[size_t(row)]; }

    QVariant value(int row) const;
    // The value as a number; ok false for null or text that is no number.
    double number(int row, bool *ok = nullptr) const;
    QString text(int row) const;

private:
    void startAs(Kind kind);
    void pushText(const QString &text);
    void becomeText();
    void becomeWide();
    void becomeReal();

    Kind m_kind = Kind::Empty;
    int m_rows = 0;
    std::vector<bool> m_nulls;
    std::vector<qint64> m_integers;
    std::vector<double> m_reals;
    std::vector<char> m_latin1;
    std::vector<char16_t> m_wide;
    std::vector<quint32> m_ends; // end of each row's text in the buffer
};
