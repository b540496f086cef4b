// SPDX-License-Identifier: MIT
#pragma once

#include "platform/PrivateProfile.h"

#include <QString>

#include <optional>
#include <vector>

// Reads and writes single values of one INI file. Nothing is cached and no file is kept open,
// so a value written is what the next read returns (unless writes are held). Multi-line values
// travel through the one-line format with each line break (CR LF, LF or CR) written as "___LF___",
// which reads back as CR LF.
class CIniFile
{
public:
    explicit CIniFile(const QString &path);
    virtual ~CIniFile();

    QString GetString(const QString &section, const QString &key, const QString &defaultValue,
                      bool restoreLineBreaks) const;
    bool WriteString(const QString &section, const QString &key, const QString &value,
                     bool escapeLineBreaks);
    bool WriteInt(const QString &section, const QString &key, int value);

    // Saves value, or loads it with its current content as the default.
    void ExchangeString(bool save, const QString &section, const QString &key, QString &value,
                        bool lineBreaks);

    // From here to CommitWrites, writes are held in memory and then reach the file together in one
    // replace: a failure or a crash in between leaves the file as it was. Reads meanwhile see the
    // file, not the held writes.
    void HoldWrites();
    // Stores the held writes; false when the file could not be replaced.
    bool CommitWrites();

    const QString &GetPath() const { return m_strPath; }

    static QString EscapeLineBreaks(const QString &text);
    static QString RestoreLineBreaks(const QString &text);

private:
    QString m_strPath;
    std::optional<std::vector<CProfileEntry>> m_heldWrites;
};
