// SPDX-License-Identifier: MIT
#include "platform/VersionInfo.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader takes a path; a memory file keeps the disk out of every run.
    static const int fd = memfd_create("version", MFD_CLOEXEC);
    static const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0
        || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();

    CVersionInfo info;
    info.Load(path);
    for (int i = 0; i < CVersionInfo::FieldCount; ++i)
        (void)info.GetString(i).size();
    return 0;
}
