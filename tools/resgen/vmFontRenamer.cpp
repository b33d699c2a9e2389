#include "tools/resgen/vmFontRenamer.h"

#include <algorithm>
#include <tuple>

namespace
{
constexpr std::size_t kOffsetTableBytes = 12;
constexpr std::size_t kDirectoryEntryBytes = 16;
constexpr std::uint32_t kChecksumMagic = 0xB1B0AFBA;

enum NameId : std::uint16_t
{
    kFamily = 1,
    kUniqueId = 3,
    kFullName = 4,
    kPostScriptName = 6,
    kTypographicFamily = 16,
    kTypographicSubfamily = 17,
};

std::uint32_t GetBe(const std::vector<std::uint8_t>& bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[at + i];
    return value;
}

void SetBe(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[at + i] = static_cast<std::uint8_t>(value);
}

void PutBe(std::vector<std::uint8_t>& bytes, std::uint32_t value, int count)
{
    bytes.resize(bytes.size() + count);
    SetBe(bytes, bytes.size() - count, value, count);
}

std::uint32_t TableChecksum(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t length)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; i += 4)
        for (std::size_t k = 0; k < 4; ++k)
            sum += (i + k < length ? bytes[at + i + k] : 0u) << (24 - 8 * k);
    return sum;
}

struct NameRecord
{
    std::uint16_t platform, encoding, language, nameId;
    std::vector<std::uint8_t> text;

    auto Key() const { return std::tie(platform, encoding, language, nameId); }
};

struct Table
{
    std::uint32_t tag;
    std::vector<std::uint8_t> data;
};

bool IsReplacedName(std::uint16_t nameId)
{
    return nameId == kFamily || nameId == kUniqueId || nameId == kFullName || nameId == kPostScriptName ||
           nameId == kTypographicFamily || nameId == kTypographicSubfamily;
}

std::vector<std::uint8_t> Encode(const std::string& text, bool utf16)
{
    std::vector<std::uint8_t> bytes;
    for (char c : text)
    {
        if (utf16)
            bytes.push_back(0);
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return bytes;
}

bool ReadNameRecords(const std::vector<std::uint8_t>& name, std::vector<NameRecord>& records)
{
    if (name.size() < 6)
        return false;
    const std::size_t count = GetBe(name, 2, 2), storage = GetBe(name, 4, 2);
    if (6 + count * 12 > name.size())
        return false;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = 6 + i * 12;
        NameRecord record{static_cast<std::uint16_t>(GetBe(name, at, 2)),
                          static_cast<std::uint16_t>(GetBe(name, at + 2, 2)),
                          static_cast<std::uint16_t>(GetBe(name, at + 4, 2)),
                          static_cast<std::uint16_t>(GetBe(name, at + 6, 2)),
                          {}};
        const std::size_t length = GetBe(name, at + 8, 2), offset = storage + GetBe(name, at + 10, 2);
        if (offset + length > name.size())
            return false;
        record.text.assign(name.begin() + offset, name.begin() + offset + length);
        records.push_back(std::move(record));
    }
    return true;
}

std::vector<std::uint8_t> WriteNameTable(std::vector<NameRecord> records)
{
    std::sort(records.begin(), records.end(),
              [](const NameRecord& a, const NameRecord& b) { return a.Key() < b.Key(); });
    std::vector<std::uint8_t> table, storage;
    PutBe(table, 0, 2);
    PutBe(table, static_cast<std::uint32_t>(records.size()), 2);
    PutBe(table, static_cast<std::uint32_t>(6 + records.size() * 12), 2);
    for (const NameRecord& record : records)
    {
        for (std::uint16_t field : {record.platform, record.encoding, record.language, record.nameId})
            PutBe(table, field, 2);
        PutBe(table, static_cast<std::uint32_t>(record.text.size()), 2);
        PutBe(table, static_cast<std::uint32_t>(storage.size()), 2);
        storage.insert(storage.end(), record.text.begin(), record.text.end());
    }
    table.insert(table.end(), storage.begin(), storage.end());
    return table;
}

std::vector<NameRecord> RenamedRecords(std::vector<NameRecord> records, const std::string& family)
{
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const NameRecord& r) { return IsReplacedName(r.nameId); }),
                  records.end());
    std::string postScript = family;
    postScript.erase(std::remove(postScript.begin(), postScript.end(), ' '), postScript.end());
    const std::pair<NameId, std::string> names[] = {{kFamily, family},
                                                    {kUniqueId, "Virmol: " + family},
                                                    {kFullName, family},
                                                    {kPostScriptName, postScript}};
    for (const auto& [nameId, text] : names)
    {
        records.push_back({1, 0, 0, nameId, Encode(text, false)});    // Macintosh, Roman, English
        records.push_back({3, 1, 0x409, nameId, Encode(text, true)}); // Windows, Unicode BMP, English (US)
    }
    return records;
}

bool ReadTables(const std::vector<std::uint8_t>& font, std::vector<Table>& tables)
{
    if (font.size() < kOffsetTableBytes)
        return false;
    const std::size_t count = GetBe(font, 4, 2);
    if (kOffsetTableBytes + count * kDirectoryEntryBytes > font.size())
        return false;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = kOffsetTableBytes + i * kDirectoryEntryBytes;
        const std::size_t offset = GetBe(font, at + 8, 4), length = GetBe(font, at + 12, 4);
        if (offset + length > font.size())
            return false;
        tables.push_back({GetBe(font, at, 4), {font.begin() + offset, font.begin() + offset + length}});
    }
    return true;
}

std::uint32_t Tag(const char* text)
{
    return static_cast<std::uint32_t>(text[0]) << 24 | static_cast<std::uint32_t>(text[1]) << 16 |
           static_cast<std::uint32_t>(text[2]) << 8 | static_cast<std::uint32_t>(text[3]);
}

// Lays the tables out one after another (each padded to four bytes) behind a new directory, then sets the
// head table's adjustment so that the whole file sums to the format's magic number. The offset table
// (version, table count, search fields) is the original's: a rename changes no table count.
std::vector<std::uint8_t> WriteFont(const std::vector<std::uint8_t>& original, std::vector<Table> tables)
{
    std::vector<std::uint8_t> font(original.begin(), original.begin() + kOffsetTableBytes);
    std::size_t offset = kOffsetTableBytes + tables.size() * kDirectoryEntryBytes;
    std::size_t headOffset = 0;
    for (Table& table : tables)
    {
        if (table.tag == Tag("head") && table.data.size() >= 12)
            SetBe(table.data, 8, 0, 4);
        if (table.tag == Tag("head"))
            headOffset = offset;
        PutBe(font, table.tag, 4);
        PutBe(font, TableChecksum(table.data, 0, table.data.size()), 4);
        PutBe(font, static_cast<std::uint32_t>(offset), 4);
        PutBe(font, static_cast<std::uint32_t>(table.data.size()), 4);
        offset += (table.data.size() + 3) / 4 * 4;
    }
    for (const Table& table : tables)
    {
        font.insert(font.end(), table.data.begin(), table.data.end());
        font.resize((font.size() + 3) / 4 * 4, 0);
    }
    if (headOffset != 0)
        SetBe(font, headOffset + 8, kChecksumMagic - TableChecksum(font, 0, font.size()), 4);
    return font;
}
} // namespace

bool RenameTrueTypeFamily(const std::vector<std::uint8_t>& font, const std::string& family,
                          std::vector<std::uint8_t>& renamed, std::string& error)
{
    std::vector<Table> tables;
    if (!ReadTables(font, tables))
    {
        error = "not a TrueType font (table directory out of bounds)";
        return false;
    }
    const auto name =
        std::find_if(tables.begin(), tables.end(), [](const Table& t) { return t.tag == Tag("name"); });
    std::vector<NameRecord> records;
    if (name == tables.end() || !ReadNameRecords(name->data, records))
    {
        error = "no readable name table";
        return false;
    }
    name->data = WriteNameTable(RenamedRecords(std::move(records), family));
    renamed = WriteFont(font, std::move(tables));
    return true;
}
