#pragma once

#include <QString>

// A name read from a settings file that becomes a path: only a plain file name of its folder,
// never a way out of it.
inline bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1String("..")) && !name.contains(QLatin1Char(':'));
}
