#pragma once

#include <QString>

// The program folder: $TAVOLI_HOME when set, else the executable's folder. Every file the
// program keeps "beside the program" lives there.
namespace AppPaths {

QString programFolder();                   // without trailing separator
QString file(const QString &relativeName); // programFolder() + "/" + name

} // namespace AppPaths

// The program folder with a trailing separator, as callers build file names from it.
QString getApplicationPath();
