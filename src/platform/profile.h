#pragma once
// Profile files: the INI text of skins and version files.
//
//   [Section]        section and key names match ignoring the case of A to Z
//   key = value      blanks around names and values do not count
//   key="  value  "  one pair of matching quotes (" or ') around a value is
//                    removed on reading, which keeps its blanks
//   ; comment        kept when the file is rewritten, never read as a key
//
// A name that appears twice answers with its first occurrence; a section that
// appears twice reads as one. Lines that are none of the above are kept as
// they stand. Line ends may be LF or CR LF; a file's own line ends are kept
// when it is rewritten.
//
// Use a Profile to read or write many values of one file; the Read.../
// Write... functions at the end load the file on every call.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellum {

// Passed as buffer_size: no limit on the length of a value read.
inline constexpr size_t kProfileNoLimit = std::numeric_limits<size_t>::max();

// Larger files are refused rather than read into memory; a skin with every
// text at its longest is about 1 MiB.
inline constexpr size_t kMaxProfileFileBytes = size_t{16} << 20;

enum class ProfileLoad { Loaded, Missing, Unreadable };

class Profile {
public:
    Profile();

    // Replaces the content with the file's. Missing leaves the profile empty;
    // Unreadable (no permission, not a regular file, larger than
    // kMaxProfileFileBytes) too, with the reason in *error.
    ProfileLoad Load(const std::string& path, std::string* error = nullptr);

    // Writes the whole profile to path through a temporary file, so the old
    // file stays intact unless the new one is complete.
    bool Save(const std::string& path, std::string* error = nullptr) const;

    // Replaces the content with text; any bytes are accepted.
    void Parse(std::string_view text);
    // The file text: every line ends with a line end.
    std::string Text() const;

    bool HasSection(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;

    // The value of key in section, or fallback (without its trailing spaces)
    // when there is no such key. A caller with a fixed buffer of buffer_size
    // bytes gets at most buffer_size - 1 bytes, the rest cut off.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view fallback = {},
                          size_t buffer_size = kProfileNoLimit) const;

    // The value as a decimal integer (ParseProfileInt), or fallback when the
    // key is missing or its value empty.
    int GetInt(std::string_view section, std::string_view key, int fallback) const;

    // Names in file order, each once, in the spelling of its first occurrence.
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;

    // Sets key in section, creating both when missing: a new section goes to
    // the end of the file, a new key after the last key of its section. The
    // value is quoted when it would otherwise not read back as written
    // (outer blanks, outer matching quotes). Gives false and changes nothing
    // when a name or the value cannot be stored: line breaks anywhere, outer
    // blanks in a name, and a key that is empty, holds "=" or starts with
    // "[" or ";".
    bool SetString(std::string_view section, std::string_view key, std::string_view value);

    // Each gives true when something was removed.
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);

private:
    enum class LineKind { Other, Key };
    struct Line {
        std::string raw; // as in the file, without its line end
        LineKind kind = LineKind::Other;
        std::string name;   // key spelling
        std::string folded; // key name folded for matching
        std::string value;  // value as written, blanks trimmed
    };
    struct Section {
        bool has_header = false; // only the lines before the first header lack one
        std::string raw_header;
        std::string name;
        std::string folded;
        std::vector<Line> lines;
        std::unordered_map<std::string, size_t> first_key; // folded name -> line
        size_t last_key_line = 0; // one past the last key line; 0 when none
        void Reindex();
    };

    const Line* FindKey(std::string_view section, std::string_view key) const;
    std::vector<size_t> SectionsNamed(const std::string& folded) const;
    void ReindexSections();
    std::string LineEnd() const { return crlf_ ? "\r" : ""; }

    std::vector<Section> sections_;
    std::unordered_map<std::string, std::vector<size_t>> sections_by_name_;
    bool crlf_ = false;
    bool bom_ = false;
};

// A decimal integer at the start of text after blanks, with an optional sign;
// 0 when there is none, clamped to the range of int.
int ParseProfileInt(std::string_view text);

// One-call forms. Reading a missing or unreadable file answers as an empty
// one. Writing creates the file when missing, refuses to touch a file it
// cannot read, and leaves a file alone when nothing changes.
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback = {},
                              size_t buffer_size = kProfileNoLimit);
int ReadProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int fallback);
std::vector<std::string> ReadProfileSectionNames(const std::string& path);
std::vector<std::string> ReadProfileKeyNames(const std::string& path, std::string_view section);
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value, std::string* error = nullptr);
bool DeleteProfileKey(const std::string& path, std::string_view section, std::string_view key,
                      std::string* error = nullptr);
bool DeleteProfileSection(const std::string& path, std::string_view section,
                          std::string* error = nullptr);

} // namespace vellum
