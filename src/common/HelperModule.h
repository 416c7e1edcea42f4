#pragma once

#include <QMutex>
#include <QString>

// A module beside the program (AppPaths::helperProgram), opened the first time a feature needs
// it, so its libraries stay out of every start. Never unloaded: what it made may live until the
// program ends.
class HelperModule
{
public:
    // file: the module's file name; factory: the one C function it exports, returning its kit;
    // what: the feature's name in the failure text ("网络").
    HelperModule(const char *file, const char *factory, const char *what);

    // What the factory returned, or nullptr with the reason in error. Tried once per process.
    void *object(QString *error);

private:
    const char *m_file;
    const char *m_factory;
    const char *m_what;
    QMutex m_mutex;
    void *m_object = nullptr;
    QString m_failure;
};
