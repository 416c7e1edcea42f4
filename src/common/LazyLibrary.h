#pragma once

#include <QLibrary>
#include <QString>

// A shared library opened the first time a feature needs it, so a library used rarely (zip
// archives, workbooks) and everything it pulls in stay out of the program's start.
//
//   LazyLibrary library(QStringLiteral("zip"), 4);
//   library.resolve(open, "zip_open");
//   if (!library.isComplete()) … library.error()
class LazyLibrary
{
public:
    LazyLibrary(const QString &name, int soVersion)
        : m_library(name, soVersion)
    {
        load();
    }
    // A library at a path of its own, such as a module beside the program.
    explicit LazyLibrary(const QString &path)
        : m_library(path)
    {
        load();
    }

    template<typename Function>
    void resolve(Function *&function, const char *name)
    {
        function = m_complete ? reinterpret_cast<Function *>(m_library.resolve(name)) : nullptr;
        if (m_complete && !function) {
            m_complete = false;
            m_error = m_library.fileName() + QStringLiteral(": ") + QLatin1String(name);
        }
    }

    bool isComplete() const { return m_complete; }
    QString error() const { return m_error; }

private:
    void load()
    {
        if (!m_library.load()) {
            m_error = m_library.errorString();
            m_complete = false;
        }
    }

    QLibrary m_library;
    bool m_complete = true;
    QString m_error;
};
