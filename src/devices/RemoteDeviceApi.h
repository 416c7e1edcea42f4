#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// The desktop's remote API to a Windows Mobile phone, as typed operations: a connection, the
// phone's files and starting a program on it. Paths on the phone are absolute with "\".
// The backend is the simulated phone when the setting simulatedPhoneFolder names a folder;
// otherwise no such phone is reachable on this platform.
class RemoteDeviceApi
{
public:
    using Handle = qint64;
    static constexpr Handle invalidHandle = -1;
    static constexpr quint32 noFile = 0xFFFFFFFFu; // the attributes of a file that is not there
    enum class Access { Read, Write };
    enum class Creation { CreateAlways, CreateNew, OpenExisting };
    // Reads and writes go in blocks of this size.
    static constexpr int blockSize = 4097;

    virtual ~RemoteDeviceApi() = default;

    // CeRapiInitEx and the wait for its event: false when the event did not come in waitMs
    // or its result code says failure.
    virtual bool initEx(int waitMs) = 0;
    virtual bool init() = 0;
    virtual void uninit() = 0;
    virtual quint32 fileAttributes(const QString &path) = 0;
    bool fileExists(const QString &path) { return fileAttributes(path) != noFile; }
    virtual Handle createFile(const QString &path, Access access, Creation creation) = 0;
    // Up to maxBytes into data (empty at the end of the file); false when the read failed.
    virtual bool readFile(Handle handle, int maxBytes, QByteArray &data) = 0;
    virtual bool writeFile(Handle handle, const QByteArray &data) = 0;
    virtual bool closeHandle(Handle handle) = 0;
    virtual bool createProcess(const QString &program, const QString &commandLine) = 0;
    virtual bool deleteFile(const QString &path) = 0;

    // A line for the log when this backend can never reach a phone; empty for a real one.
    virtual QString unreachableLine() const { return {}; }

    // The backend the settings choose.
    static std::unique_ptr<RemoteDeviceApi> create();

    // Copies a PC file to the phone in blocks; tell gets what the user is shown on failure.
    bool copyFileToDevice(const QString &pcPath, const QString &phonePath, bool overwrite,
                          const std::function<void(const QString &)> &tell);
    // Copies a phone file to the PC, replacing what is there.
    bool copyFileFromDevice(const QString &pcPath, const QString &phonePath,
                            const std::function<void(const QString &)> &tell);
};

// The folder of the simulated phones (setting simulatedPhoneFolder); empty when none is set.
QString simulatedPhoneFolder();
