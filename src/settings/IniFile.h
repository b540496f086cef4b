#pragma once

#include <QString>

// Reads and writes single values of one INI file. Nothing is cached and no file is kept open,
// so a value written is what the next read returns. Multi-line values travel through the
// one-line format with each CR LF written as "___LF___".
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

    const QString &GetPath() const { return m_strPath; }

    static QString EscapeLineBreaks(const QString &text);
    static QString RestoreLineBreaks(const QString &text);

private:
    QString m_strPath;
};
