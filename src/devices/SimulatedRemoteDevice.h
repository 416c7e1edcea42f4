#pragma once

#include "devices/RemoteDeviceApi.h"

#include <QFile>
#include <QHash>
#include <QSettings>

#include <memory>

// A Windows Mobile phone kept in a folder: the phone's "\" is the folder, its files are the
// folder's files. phone.ini there scripts the faults:
//   [remote] connected=false         the suite finds no phone
//            processFails=true       no program starts
//            undeletable=\path,...   files the phone refuses to delete
//            unreadable=\path,...    files whose reads fail
//            uncreatable=\path,...   files the phone refuses to create or open
// A program started on the phone is a script file there ("#!" and its interpreter); it runs
// with the folder as its working directory and the command line as its one argument.
class SimulatedRemoteDevice : public RemoteDeviceApi
{
public:
    explicit SimulatedRemoteDevice(QString folder);
    ~SimulatedRemoteDevice() override;

    bool initEx(int waitMs) override;
    bool init() override;
    void uninit() override;
    quint32 fileAttributes(const QString &path) override;
    Handle createFile(const QString &path, Access access, Creation creation) override;
    bool readFile(Handle handle, int maxBytes, QByteArray &data) override;
    bool writeFile(Handle handle, const QByteArray &data) override;
    bool closeHandle(Handle handle) override;
    bool createProcess(const QString &program, const QString &commandLine) override;
    bool deleteFile(const QString &path) override;

    // The folder's file for a phone path.
    QString localPath(const QString &phonePath) const;

private:
    bool listed(const QString &key, const QString &phonePath) const;
    QVariant fault(const QString &key) const;

    QString m_folder;
    QHash<Handle, std::shared_ptr<QFile>> m_files;
    QHash<Handle, QString> m_paths;
    Handle m_next = 1;
};
