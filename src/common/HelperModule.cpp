/*
 * Loads a module on first use and keeps either its object or the failure text for later callers,
 * under one mutex.
 */
#include "common/HelperModule.h"

#include "common/AppPaths.h"
#include "common/LazyLibrary.h"

HelperModule::HelperModule(const char *file, const char *factory, const char *what)
    : m_file(file), m_factory(factory), m_what(what)
{
}

void *HelperModule::object(QString *error)
{
    QMutexLocker lock(&m_mutex);
    if (!m_object && m_failure.isEmpty()) {
        // Going out of scope does not unload it: QLibrary leaves the library loaded unless unload
        // is called.
        LazyLibrary library(AppPaths::helperProgram(QLatin1String(m_file)));
        void *(*factory)() = nullptr;
        library.resolve(factory, m_factory);
        if (factory)
            m_object = factory();
        // The fixed prefix keeps m_failure non-empty even without a library error, which blocks a
        // retry.
        if (!m_object)
            m_failure = QStringLiteral("无法载入%1模块：").arg(QString::fromUtf8(m_what)) + library.error();
    }
    if (!m_object && error)
        *error = m_failure;
    return m_object;
}
