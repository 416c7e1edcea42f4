#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// A temporary program folder: TAVOLI_HOME points at it while the object lives.
class TempProgramFolder
{
public:
    TempProgramFolder()
        : m_previous(qgetenv("TAVOLI_HOME"))
    {
        qputenv("TAVOLI_HOME", m_dir.path().toUtf8());
    }
    ~TempProgramFolder()
    {
        if (m_previous.isEmpty())
            qunsetenv("TAVOLI_HOME");
        else
            qputenv("TAVOLI_HOME", m_previous);
    }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    void write(const QString &name, const QByteArray &content) const
    {
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QByteArray read(const QString &name) const
    {
        QFile f(file(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// A list of UTF-8 texts, for comparing with a QStringList.
inline QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

// Debian's Python modules belong to the system interpreter, not to whatever python3 is first on PATH.
inline QString systemPython()
{
    return QStringLiteral("/usr/bin/python3");
}
