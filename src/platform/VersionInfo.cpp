// SPDX-License-Identifier: MIT
#include "platform/VersionInfo.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include <elf.h>

namespace {

// Indexed by the enum in CVersionInfo, so both must keep the same order. Each name carries its
// backslash because Load appends it straight to the language and code page digits.
const char *const FieldNames[CVersionInfo::FieldCount] = {
    "\\CompanyName",     "\\FileDescription", "\\FileVersion",    "\\InternalName",
    "\\LegalCopyright",  "\\OriginalFileName", "\\ProductName",   "\\ProductVersion",
    "\\Comments",        "\\LegalTrademarks", "\\PrivateBuild",   "\\SpecialBuild",
};

// A version section larger than this is not ours; it also bounds what a hostile file can make
// us allocate.
constexpr quint64 MaxSectionSize = 64 * 1024;

// Copies raw file bytes into out, so T must be a plain structure laid out as in the file. A short
// read counts as failure, though out may then be partly overwritten.
template <typename T>
bool ReadAt(QFile &file, quint64 offset, T &out)
{
    if (!file.seek(static_cast<qint64>(offset)))
        return false;
    return file.read(reinterpret_cast<char *>(&out), sizeof(T)) == qint64(sizeof(T));
}

// Only files in the machine's own byte order are read; anything else has no version section
// we could have written.
template <typename Ehdr, typename Shdr>
std::optional<QByteArray> FindSection(QFile &file, const char *wanted)
{
    Ehdr header;
    // Section headers are addressed below in steps of sizeof(Shdr), which holds only if the file
    // uses that same entry size.
    if (!ReadAt(file, 0, header) || header.e_shentsize != sizeof(Shdr))
        return std::nullopt;
    const quint64 fileSize = static_cast<quint64>(file.size());
    quint64 count = header.e_shnum;
    quint64 stringIndex = header.e_shstrndx;
    Shdr first;
    if (header.e_shoff == 0 || !ReadAt(file, header.e_shoff, first))
        return std::nullopt;
    // Extended numbering keeps the real values in the first section header.
    if (count == 0)
        count = first.sh_size;
    if (stringIndex == SHN_XINDEX)
        stringIndex = first.sh_link;
    // Dividing the file size, rather than multiplying count, cannot overflow. It also bounds the
    // loop below: 40 headers of 64 bytes need a file of at least 2560 bytes.
    if (count == 0 || stringIndex >= count || count > fileSize / sizeof(Shdr))
        return std::nullopt;

    Shdr names;
    // The offset is checked before it is subtracted from the file size, so the unsigned difference
    // cannot wrap. A SHT_NOBITS section occupies no bytes in the file, so there would be nothing
    // to read.
    if (!ReadAt(file, header.e_shoff + stringIndex * sizeof(Shdr), names) ||
        names.sh_type == SHT_NOBITS || names.sh_offset > fileSize ||
        names.sh_size > fileSize - names.sh_offset)
        return std::nullopt;
    if (!file.seek(static_cast<qint64>(names.sh_offset)))
        return std::nullopt;
    const QByteArray nameTable = file.read(static_cast<qint64>(names.sh_size));
    if (nameTable.size() != qint64(names.sh_size))
        return std::nullopt;

    const std::size_t wantedLength = std::strlen(wanted);
    for (quint64 i = 0; i < count; ++i) {
        Shdr section;
        if (!ReadAt(file, header.e_shoff + i * sizeof(Shdr), section))
            return std::nullopt;
        const quint64 nameOffset = section.sh_name;
        // The name and its terminator must both lie inside the table. With a 100-byte table and a
        // 16-character name, offset 83 is the last one accepted, and the comparison then reads
        // bytes 83 to 99.
        if (nameOffset + wantedLength >= quint64(nameTable.size()))
            continue;
        // The extra byte compares the terminating NUL, so a longer name that merely starts with
        // the wanted one does not match.
        if (std::memcmp(nameTable.constData() + nameOffset, wanted, wantedLength + 1) != 0)
            continue;
        // The first section with the wanted name decides the result: if it is unusable the search
        // ends instead of trying a later one.
        if (section.sh_type == SHT_NOBITS || section.sh_size > MaxSectionSize ||
            section.sh_offset > fileSize || section.sh_size > fileSize - section.sh_offset)
            return std::nullopt;
        if (!file.seek(static_cast<qint64>(section.sh_offset)))
            return std::nullopt;
        QByteArray data = file.read(static_cast<qint64>(section.sh_size));
        if (data.size() != qint64(section.sh_size))
            return std::nullopt;
        return data;
    }
    return std::nullopt;
}

std::optional<QByteArray> ReadVersionSection(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    unsigned char ident[EI_NIDENT];
    // The identification bytes have the same layout in both ELF classes, so they can be read
    // before the header type is chosen. FindSection seeks back to 0 and reads the whole header
    // again.
    if (file.read(reinterpret_cast<char *>(ident), EI_NIDENT) != EI_NIDENT ||
        std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    const unsigned char ownOrder =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
    if (ident[EI_DATA] != ownOrder)
        return std::nullopt;
    if (ident[EI_CLASS] == ELFCLASS64)
        return FindSection<Elf64_Ehdr, Elf64_Shdr>(file, CORVANE_VERSION_SECTION);
    if (ident[EI_CLASS] == ELFCLASS32)
        return FindSection<Elf32_Ehdr, Elf32_Shdr>(file, CORVANE_VERSION_SECTION);
    return std::nullopt;
}

// Pairs up to the first empty name; a value cut off by the end of the section is dropped.
std::map<std::string, QString> ParsePairs(const QByteArray &data)
{
    std::map<std::string, QString> pairs;
    qsizetype pos = 0;
    while (pos < data.size()) {
        // For "A", NUL, "x", NUL, NUL the name ends at 1 and the value at 3. The next round starts
        // at 4, finds an empty name there and stops.
        const qsizetype nameEnd = data.indexOf('\0', pos);
        if (nameEnd < 0 || nameEnd == pos)
            break;
        const qsizetype valueEnd = data.indexOf('\0', nameEnd + 1);
        if (valueEnd < 0)
            break;
        std::string name(data.constData() + pos, std::size_t(nameEnd - pos));
        QString value = QString::fromUtf8(data.constData() + nameEnd + 1, valueEnd - nameEnd - 1);
        // emplace keeps the existing entry, so the first of two pairs with the same name wins.
        pairs.emplace(std::move(name), std::move(value));
        pos = valueEnd + 1;
    }
    return pairs;
}

// The first entry of the table: eight hexadecimal digits, language then code page.
bool ParseTranslation(const QString &table, unsigned &language, unsigned &codePage)
{
    const QString first = table.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    // The length is checked separately because toUInt would also accept fewer digits. Eight
    // hexadecimal digits always fit its 32 bits.
    if (first.size() != 8)
        return false;
    bool ok = false;
    const uint value = first.toUInt(&ok, 16);
    if (!ok)
        return false;
    // "041103a4" splits into language 0x0411 and code page 0x03a4.
    language = value >> 16;
    codePage = value & 0xFFFF;
    return true;
}

} // namespace

// Every path through here overwrites all fields, so loading a second file leaves no strings from
// the one before.
void CVersionInfo::Load(const QString &path)
{
    for (int i = 0; i < FieldCount; ++i)
        SetString(i, QString());

    const auto fillAll = [this] {
        for (int i = 0; i < FieldCount; ++i)
            SetString(i, QStringLiteral("-"));
    };

    const std::optional<QByteArray> section = ReadVersionSection(path);
    if (!section) {
        fillAll();
        return;
    }
    const std::map<std::string, QString> pairs = ParsePairs(*section);
    const auto translation = pairs.find("\\VarFileInfo\\Translation");
    unsigned language = 0;
    unsigned codePage = 0;
    // The language and code page are part of every string's name, so without them no field can be
    // looked up.
    if (translation == pairs.end() || !ParseTranslation(translation->second, language, codePage)) {
        fillAll();
        return;
    }

    for (int i = 0; i < FieldCount; ++i) {
        char query[128];
        // The digits are written in lower case and padded to four, and the lookup is
        // case-sensitive, so the section's names must be spelled the same way. The longest query,
        // the one for OriginalFileName, has 41 characters and fits the buffer.
        std::snprintf(query, sizeof(query), "%s%04x%04x%s", "\\StringFileInfo\\", language,
                      codePage, FieldNames[i]);
        const auto found = pairs.find(query);
        // Only a missing name becomes "-"; a value present but empty stays empty.
        SetString(i, found != pairs.end() ? found->second : QStringLiteral("-"));
    }
}

QString CVersionInfo::GetFileVersion() const
{
    return m_strings[FileVersion];
}

QString CVersionInfo::GetString(int index) const
{
    if (index < 0 || index >= FieldCount)
        return QString();
    return m_strings[index];
}

void CVersionInfo::SetString(int index, const QString &value)
{
    if (index < 0 || index >= FieldCount)
        return;
    m_strings[index] = value;
}
