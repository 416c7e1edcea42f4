#pragma once

#include <QString>

// The program folder: $TAVOLI_HOME when set, else the executable's folder. Every file the
// program keeps "beside the program" lives there.
namespace AppPaths {

QString programFolder();                   // without trailing separator
QString file(const QString &relativeName); // programFolder() + "/" + name

// A helper executable of ours, built and shipped beside the program's own executable (not in
// $TAVOLI_HOME, which only moves the data).
QString helperProgram(const QString &name);
// Where helperProgram looks instead; tests, whose executables live elsewhere, point it at the build.
void setHelperFolder(const QString &folder);

} // namespace AppPaths

// The program folder with a trailing separator, as callers build file names from it.
QString getApplicationPath();
