/*
 * Carries out remote file and process calls on a local folder, with faults read from phone.ini at
 * each call. Phone paths pass through localPath before they touch the disk, while the fault lists
 * are compared with the phone path as the caller gave it. createFile gives out a handle that ties
 * an open QFile to its phone path; reads and writes go through it until closeHandle lets both go.
 */
#include "devices/SimulatedRemoteDevice.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

SimulatedRemoteDevice::SimulatedRemoteDevice(QString folder)
    : m_folder(std::move(folder))
{
}

SimulatedRemoteDevice::~SimulatedRemoteDevice() = default;

// "\Temp\a.txt" becomes "Temp/a.txt" inside the folder. The leading slashes must go, because
// QDir::filePath returns an absolute path unchanged and would leave the folder.
QString SimulatedRemoteDevice::localPath(const QString &phonePath) const
{
    QString relative = phonePath;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QDir(m_folder).filePath(relative);
}

QVariant SimulatedRemoteDevice::fault(const QString &key) const
{
    QSettings script(QDir(m_folder).filePath(QStringLiteral("phone.ini")), QSettings::IniFormat);
    return script.value(QStringLiteral("remote/") + key);
}

bool SimulatedRemoteDevice::listed(const QString &key, const QString &phonePath) const
{
    const QVariant value = fault(key);
    // QSettings returns an unquoted list with commas as a QStringList but a single entry, or a
    // quoted list, as one string; both forms end up as a list here.
    const QStringList paths = value.typeId() == QMetaType::QStringList ? value.toStringList()
                                                                        : value.toString().split(QLatin1Char(','));
    for (const QString &path : paths) {
        // Blank entries are skipped, so an unset key matches nothing. Case is ignored, but the
        // slashes have to be written as the caller writes them.
        if (!path.trimmed().isEmpty() && path.trimmed().compare(phonePath, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The wait time is not used: the answer is there at once. Without a "connected" key the phone
// counts as connected, provided the folder exists.
bool SimulatedRemoteDevice::initEx(int)
{
    return QFileInfo(m_folder).isDir() && fault(QStringLiteral("connected")).toString() != QLatin1String("false");
}

bool SimulatedRemoteDevice::init()
{
    return initEx(0);
}

void SimulatedRemoteDevice::uninit()
{
}

quint32 SimulatedRemoteDevice::fileAttributes(const QString &path)
{
    const QFileInfo info(localPath(path));
    if (!info.exists())
        return noFile;
    return info.isDir() ? 0x10u : 0x80u;
}

RemoteDeviceApi::Handle SimulatedRemoteDevice::createFile(const QString &path, Access access, Creation creation)
{
    if (listed(QStringLiteral("uncreatable"), path))
        return invalidHandle;
    const QString local = localPath(path);
    const bool exists = QFileInfo::exists(local);
    // OpenExisting needs the file and CreateNew needs its absence; other modes leave the decision
    // to open().
    if ((creation == Creation::OpenExisting && !exists) || (creation == Creation::CreateNew && exists))
        return invalidHandle;
    auto file = std::make_shared<QFile>(local);
    // Any access other than Read empties the file, also with OpenExisting.
    const QIODevice::OpenMode mode = access == Access::Read ? QIODevice::ReadOnly
                                                            : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!file->open(mode))
        return invalidHandle;
    const Handle handle = m_next++;
    m_files.insert(handle, file);
    m_paths.insert(handle, path);
    return handle;
}

// The unreadable list is checked here and not in createFile, so such a file opens normally and
// fails at its first read. At the end of the file the call still returns true, with empty data;
// that is how a reader knows to stop.
bool SimulatedRemoteDevice::readFile(Handle handle, int maxBytes, QByteArray &data)
{
    const auto file = m_files.value(handle);
    if (!file || listed(QStringLiteral("unreadable"), m_paths.value(handle)))
        return false;
    data = file->read(maxBytes);
    return true;
}

bool SimulatedRemoteDevice::writeFile(Handle handle, const QByteArray &data)
{
    const auto file = m_files.value(handle);
    // A partial write counts as a failure, and so does a handle that was opened for reading.
    return file && file->write(data) == data.size();
}

// Removing the entry destroys the QFile, which flushes and closes it; until then written data may
// still be in its buffer. An unknown or already closed handle returns false.
bool SimulatedRemoteDevice::closeHandle(Handle handle)
{
    m_paths.remove(handle);
    return m_files.remove(handle) > 0;
}

bool SimulatedRemoteDevice::deleteFile(const QString &path)
{
    if (listed(QStringLiteral("undeletable"), path))
        return false;
    return QFile::remove(localPath(path));
}

bool SimulatedRemoteDevice::createProcess(const QString &program, const QString &commandLine)
{
    if (fault(QStringLiteral("processFails")).toString() == QLatin1String("true"))
        return false;
    const QString local = localPath(program);
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The first line names the interpreter and its arguments: "#!/bin/sh -e" runs /bin/sh with -e,
    // the script's local path and then the command line as one argument. A file without "#!" isn't
    // started.
    const QByteArray first = file.readLine().trimmed();
    if (!first.startsWith("#!"))
        return false;
    QStringList interpreter = QString::fromUtf8(first.mid(2)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (interpreter.isEmpty())
        return false;
    const QString executable = interpreter.takeFirst();
    // Runs on its own, as a program on the phone does; the caller looks for its result files.
    return QProcess::startDetached(executable, interpreter << local << commandLine, m_folder);
}
