/*
 * Switches starting with the desktop session on and off by writing or removing a desktop entry in
 * the user's autostart folder. The file itself is the setting: isEnabled only asks whether it
 * exists. apply writes what entryText builds, and the "/install" put into the command line there
 * is what hasInstallSwitch looks for once the program runs.
 */
#include "AutoStart.h"

#include "AppIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace AutoStart {

namespace {

// An argument of the Exec key: quoted, with the characters the desktop entry format reserves
// inside quotes escaped by a backslash.
QString quoteExecArgument(const QString &argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%'); // a field code would be expanded
        out += c;
    }
    return out + QLatin1Char('"');
}

// The value of a string key: backslashes are themselves escaped once more.
QString escapeValue(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

} // namespace

QString folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString entryPath()
{
    return folder() + QStringLiteral("/STARTCRM.desktop");
}

QString oldEntryPath()
{
    return folder() + QStringLiteral("/TVCRM.desktop");
}

bool isEnabled()
{
    return QFileInfo::exists(entryPath());
}

QByteArray entryText(const QString &executable)
{
    // The switch stays outside the quotes, so that it arrives as an argument of its own.
    const QString exec = quoteExecArgument(QFileInfo(executable).absoluteFilePath()) + QStringLiteral(" /install");
    // Quoting for Exec comes first and string escaping second, as a reader undoes them in reverse:
    // /a$b becomes "/a\$b" and then "/a\\$b". Both texts go into one arg call, so a "%1" inside a
    // path is not taken for a placeholder.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n")
                             .arg(escapeValue(getAppTitle()), escapeValue(exec));
    return text.toUtf8();
}

bool apply(bool enabled, const QString &executable)
{
    // The old entry goes whether the setting is on or off; left in place, it would still be a
    // second autostart entry.
    if (QFileInfo::exists(oldEntryPath()))
        QFile::remove(oldEntryPath());
    // An entry that is already gone counts as success.
    if (!enabled)
        return !QFileInfo::exists(entryPath()) || QFile::remove(entryPath());
    if (!QDir().mkpath(folder()))
        return false;
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result need not be tested here: QSaveFile remembers a failed write and commit then
    // returns false, leaving an earlier entry as it was.
    file.write(entryText(executable));
    return file.commit();
}

bool hasInstallSwitch(const QStringList &arguments)
{
    // Starts at 1 to pass over the program name. "/install" and "-INSTALL" match; "--install" does
    // not, as only one leading character is taken off.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if ((argument.startsWith(QLatin1Char('/')) || argument.startsWith(QLatin1Char('-')))
            && argument.mid(1).compare(QLatin1String("install"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace AutoStart
