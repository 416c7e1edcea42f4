#pragma once

#include "TestSupport.h"

#include <QProcess>
#include <QString>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

// While it lives, no file of this process can grow past bytes: writes beyond fail with EFBIG,
// as a full disk fails them with ENOSPC, and no mount is needed.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN); // else the kernel ends the process
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = rlim_t(bytes);
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isSet() const { return m_set; }
    // What a write past the limit reports.
    static QString errorText() { return QString::fromLocal8Bit(std::strerror(EFBIG)); }

private:
    rlimit m_previous{};
    void (*m_signal)(int) = SIG_DFL;
    bool m_set = false;
};

// A Zip archive of one deflated entry holding actualSize zero bytes while its headers declare
// declaredSize (Zip64 fields when that does not fit in 32 bits): how zip bombs look.
inline bool writeZipDeclaring(const QString &archive, const QString &name, qint64 declaredSize, qint64 actualSize)
{
    QProcess python;
    python.start(systemPython(), {QStringLiteral("-c"), QStringLiteral(R"(
import struct, sys, zlib
name, declared, actual = sys.argv[2].encode(), int(sys.argv[3]), int(sys.argv[4])
data = bytes(actual)
packer = zlib.compressobj(6, zlib.DEFLATED, -15)
packed = packer.compress(data) + packer.flush()
crc = zlib.crc32(data)
if declared >= 0xffffffff:
    size, packed_size, extra = 0xffffffff, 0xffffffff, struct.pack('<HHQQ', 1, 16, declared, len(packed))
else:
    size, packed_size, extra = declared, len(packed), b''
local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 45, 0, 8, 0, 0x21, crc, packed_size, size,
                    len(name), len(extra)) + name + extra
central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 45, 45, 0, 8, 0, 0x21, crc, packed_size, size,
                      len(name), len(extra), 0, 0, 0, 0, 0) + name + extra
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central), len(local) + len(packed), 0)
with open(sys.argv[1], 'wb') as f:
    f.write(local + packed + central + end)
)"), archive, name, QString::number(declaredSize), QString::number(actualSize)});
    return python.waitForFinished(Patience::ms(30000)) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}
