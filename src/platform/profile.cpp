/*
 * Reads and writes INI-style profile text while keeping every line it does not change byte for
 * byte. Parse splits the text into sections, each holding its raw lines, and builds two indexes:
 * sections_by_name_ maps a folded section name to every section index with that name, and each
 * section's first_key maps a folded key to its first line. Getters go through FindKey over those
 * indexes. Setters edit lines in place and must keep both indexes in step, so any call that shifts
 * sections or lines rebuilds or adjusts them. Text joins the raw lines back together. The one-call
 * functions at the end load a fresh Profile each time, and EditProfileFile writes only when the
 * text changed.
 */
#include "platform/profile.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace vellum {

namespace {

// Only a leading UTF-8 mark is recognised; Parse records it in bom_ and Text writes it back.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// '\n' is not a blank because Parse has already split on it; '\r' is, so the CR of a CR LF line
// never enters a name or value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folding is per byte through FoldAscii, so names match only where those bytes fold alike.
std::string Fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = FoldAscii(c);
    return out;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

bool HasOuterBlank(std::string_view s) {
    return !s.empty() && (IsBlank(s.front()) || IsBlank(s.back()));
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

bool HasOuterQuotes(std::string_view s) {
    // Needs two characters, so a lone quote is kept, and both ends must be the same quote: "'a'"
    // strips to a, but a value opened with " and closed with ' stays as written.
    return s.size() >= 2 && IsQuote(s.front()) && s.back() == s.front();
}

std::string_view StripQuotes(std::string_view s) {
    return HasOuterQuotes(s) ? s.substr(1, s.size() - 2) : s;
}

// What a value must be written as to read back unchanged.
std::string EncodeValue(std::string_view value) {
    // For example " x" is stored as "\" x\"", and a value that is itself quoted gains a second
    // pair. StripQuotes removes exactly one pair on reading, so both come back unchanged.
    if (HasOuterBlank(value) || HasOuterQuotes(value))
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

std::string FitBuffer(std::string_view s, size_t buffer_size) {
    // Leaves room for a terminating byte: buffer_size 5 gives at most 4 bytes, and 0 gives
    // nothing.
    if (buffer_size == 0)
        return {};
    return std::string(s.substr(0, std::min(s.size(), buffer_size - 1)));
}

struct ParsedLine {
    enum Kind { Other, Header, Key } kind = Other;
    std::string_view name;
    std::string_view value;
};

ParsedLine ClassifyLine(std::string_view raw) {
    std::string_view t = Trim(raw);
    if (t.empty() || t.front() == ';')
        return {};
    // rfind takes the last ']', so "[a]b] ; c" names the section "a]b". A '[' line with no ']'
    // falls through as an Other line and stays in the current section.
    if (t.front() == '[') {
        size_t close = t.rfind(']');
        if (close == std::string_view::npos)
            return {};
        return {ParsedLine::Header, Trim(t.substr(1, close - 1)), {}};
    }
    // Only the first '=' splits, so "k = a=b" has the value "a=b".
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return {};
    std::string_view name = Trim(t.substr(0, eq));
    if (name.empty())
        return {};
    return {ParsedLine::Key, name, Trim(t.substr(eq + 1))};
}

bool IsStorableSection(std::string_view section) {
    return !HasLineBreak(section) && !HasOuterBlank(section);
}

// These rules keep a written key from reading back as a header, a comment or a shorter name.
bool IsStorableKey(std::string_view key) {
    return !key.empty() && !HasLineBreak(key) && !HasOuterBlank(key) &&
           key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';';
}

void SetError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

ProfileLoad ReadProfileFile(const std::string& path, std::string* text, std::string* error) {
    text->clear();
    // Non-blocking, so that a FIFO planted under the name cannot hang us
    // before fstat tells us it is no regular file.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return ProfileLoad::Missing;
        SetError(error, "cannot open " + path + ": " + std::strerror(errno));
        return ProfileLoad::Unreadable;
    }
    struct stat st;
    ProfileLoad result = ProfileLoad::Loaded;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError(error, path + " is not a regular file");
        result = ProfileLoad::Unreadable;
    } else if (static_cast<unsigned long long>(st.st_size) > kMaxProfileFileBytes) {
        SetError(error, path + " is too large for a profile file");
        result = ProfileLoad::Unreadable;
    } else {
        // st_size is only a first guess. A file that reports 0 bytes still gets read, because the
        // loop below grows the buffer.
        text->resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // The file may change size while we read; read what is there, but
        // never past the limit.
        while (true) {
            // The buffer grows in 4096-byte steps but never past kMaxProfileFileBytes + 1. Filling
            // that last extra byte proves the file is over the limit. For a 0-byte guess the first
            // step is 4096.
            if (got == text->size()) {
                if (text->size() > kMaxProfileFileBytes) {
                    SetError(error, path + " is too large for a profile file");
                    result = ProfileLoad::Unreadable;
                    break;
                }
                text->resize(std::min(text->size() + 4096, kMaxProfileFileBytes + 1));
            }
            ssize_t n = read(fd, text->data() + got, text->size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                SetError(error, "cannot read " + path + ": " + std::strerror(errno));
                result = ProfileLoad::Unreadable;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        text->resize(got);
    }
    close(fd);
    // Every failure hands back empty text, so Load parses an empty profile.
    if (result != ProfileLoad::Loaded)
        text->clear();
    return result;
}

// Loads path (an absent file reads as empty), lets edit change it and
// writes it back when its text changed.
template <typename Edit>
bool EditProfileFile(const std::string& path, std::string* error, Edit edit) {
    std::string original;
    ProfileLoad load = ReadProfileFile(path, &original, error);
    if (load == ProfileLoad::Unreadable)
        return false;
    Profile profile;
    profile.Parse(original);
    if (!edit(profile)) {
        SetError(error, "the name or value cannot be stored in a profile file");
        return false;
    }
    std::string text = profile.Text();
    // An edit that changes nothing, such as deleting from a missing file, writes nothing and
    // creates no file.
    if (text == original)
        return true;
    return ReplaceFileContents(path, text, error);
}

} // namespace

// emplace leaves an existing entry alone, so a key that appears twice answers with its first line.
// last_key_line is one past the last key line, which is where SetString inserts new keys.
void Profile::Section::Reindex() {
    first_key.clear();
    last_key_line = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != LineKind::Key)
            continue;
        first_key.emplace(lines[i].folded, i);
        last_key_line = i + 1;
    }
}

Profile::Profile() {
    // sections_[0] is always the headerless part before the first header; Parse recreates it and
    // DeleteSection never removes it.
    sections_.emplace_back();
}

ProfileLoad Profile::Load(const std::string& path, std::string* error) {
    std::string text;
    ProfileLoad result = ReadProfileFile(path, &text, error);
    // Parsing even after a failure leaves the profile empty rather than holding the previous
    // content.
    Parse(text);
    return result;
}

bool Profile::Save(const std::string& path, std::string* error) const {
    return ReplaceFileContents(path, Text(), error);
}

void Profile::Parse(std::string_view text) {
    sections_.clear();
    sections_.emplace_back();
    bom_ = text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (bom_)
        text.remove_prefix(kByteOrderMark.size());
    size_t first_end = text.find('\n');
    // Judged only by the first line: its ending decides what LineEnd adds to lines this profile
    // creates.
    crlf_ = first_end != std::string_view::npos && first_end > 0 && text[first_end - 1] == '\r';

    while (!text.empty()) {
        size_t end = text.find('\n');
        // raw keeps its trailing '\r' on CR LF lines, and Text adds only '\n', so untouched lines
        // are written back as they were.
        std::string_view raw = text.substr(0, end);
        // A final line without '\n' is still read, and Text will end it with '\n'.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        ParsedLine parsed = ClassifyLine(raw);
        if (parsed.kind == ParsedLine::Header) {
            Section& section = sections_.emplace_back();
            section.has_header = true;
            section.raw_header = std::string(raw);
            section.name = std::string(parsed.name);
            section.folded = Fold(parsed.name);
            continue;
        }
        // Comments, blank lines and unparsable lines are kept as Other lines so that Text can
        // reproduce them.
        Line& line = sections_.back().lines.emplace_back();
        line.raw = std::string(raw);
        if (parsed.kind == ParsedLine::Key) {
            line.kind = LineKind::Key;
            line.name = std::string(parsed.name);
            line.folded = Fold(parsed.name);
            line.value = std::string(parsed.value);
        }
    }
    for (Section& section : sections_)
        section.Reindex();
    ReindexSections();
}

std::string Profile::Text() const {
    std::string out;
    if (bom_)
        out += kByteOrderMark;
    for (const Section& section : sections_) {
        if (section.has_header) {
            out += section.raw_header;
            out += '\n';
        }
        for (const Line& line : section.lines) {
            out += line.raw;
            out += '\n';
        }
    }
    return out;
}

// Must run after any change to the positions in sections_, because sections_by_name_ stores
// indices.
void Profile::ReindexSections() {
    sections_by_name_.clear();
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].has_header)
            sections_by_name_[sections_[i].folded].push_back(i);
}

std::vector<size_t> Profile::SectionsNamed(const std::string& folded) const {
    auto it = sections_by_name_.find(folded);
    return it == sections_by_name_.end() ? std::vector<size_t>() : it->second;
}

const Profile::Line* Profile::FindKey(std::string_view section, std::string_view key) const {
    auto it = sections_by_name_.find(Fold(section));
    if (it == sections_by_name_.end())
        return nullptr;
    std::string folded_key = Fold(key);
    // Sections are tried in file order, so a key in an earlier section of the same name wins over
    // a later one.
    for (size_t index : it->second) {
        const Section& s = sections_[index];
        if (auto found = s.first_key.find(folded_key); found != s.first_key.end())
            return &s.lines[found->second];
    }
    return nullptr;
}

bool Profile::HasSection(std::string_view section) const {
    return sections_by_name_.count(Fold(section)) != 0;
}

bool Profile::HasKey(std::string_view section, std::string_view key) const {
    return FindKey(section, key) != nullptr;
}

std::string Profile::GetString(std::string_view section, std::string_view key,
                               std::string_view fallback, size_t buffer_size) const {
    if (const Line* line = FindKey(section, key))
        return FitBuffer(StripQuotes(line->value), buffer_size);
    // Only spaces are removed from the fallback; tabs stay.
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.remove_suffix(1);
    return FitBuffer(fallback, buffer_size);
}

int Profile::GetInt(std::string_view section, std::string_view key, int fallback) const {
    const Line* line = FindKey(section, key);
    if (!line)
        return fallback;
    std::string_view value = StripQuotes(line->value);
    // A value of "" or a bare pair of quotes counts as empty and gives the fallback; other text
    // goes through ParseProfileInt, so "abc" gives 0.
    return value.empty() ? fallback : ParseProfileInt(value);
}

std::vector<std::string> Profile::SectionNames() const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const Section& section : sections_)
        if (section.has_header && !section.name.empty() && seen.insert(section.folded).second)
            names.push_back(section.name);
    return names;
}

std::vector<std::string> Profile::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (size_t index : SectionsNamed(Fold(section)))
        for (const Line& line : sections_[index].lines)
            if (line.kind == LineKind::Key && seen.insert(line.folded).second)
                names.push_back(line.name);
    return names;
}

bool Profile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    if (!IsStorableSection(section) || !IsStorableKey(key) || HasLineBreak(value))
        return false;
    std::string folded_section = Fold(section);
    std::string folded_key = Fold(key);
    std::string encoded = EncodeValue(value);

    auto named = sections_by_name_.find(folded_section);
    if (named != sections_by_name_.end()) {
        for (size_t index : named->second) {
            Section& s = sections_[index];
            if (auto found = s.first_key.find(folded_key); found != s.first_key.end()) {
                Line& line = s.lines[found->second];
                // Only raw and value change; name keeps its old spelling and the line stays at its
                // place in the file.
                line.raw = line.name + "=" + encoded + LineEnd();
                line.value = std::move(encoded);
                return true;
            }
        }
    }

    size_t index;
    if (named != sections_by_name_.end()) {
        // A missing key goes into the first section of that name. If that section has no keys,
        // last_key_line is 0 and the key goes before its comments.
        index = named->second.front();
    } else {
        index = sections_.size();
        Section& s = sections_.emplace_back();
        s.has_header = true;
        // raw_header and raw get "\r" in CR LF files so that, with the '\n' Text adds, new lines
        // match the file's own.
        s.raw_header = "[" + std::string(section) + "]" + LineEnd();
        s.name = std::string(section);
        s.folded = folded_section;
        sections_by_name_[folded_section].push_back(index);
    }
    // Only non-key lines follow the insertion point, so the key index of
    // the section stays valid.
    Section& s = sections_[index];
    Line line;
    line.raw = std::string(key) + "=" + encoded + LineEnd();
    line.kind = LineKind::Key;
    line.name = std::string(key);
    line.folded = folded_key;
    line.value = std::move(encoded);
    size_t at = s.last_key_line;
    s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    s.first_key.emplace(std::move(folded_key), at);
    s.last_key_line = at + 1;
    return true;
}

bool Profile::DeleteKey(std::string_view section, std::string_view key) {
    std::string folded_key = Fold(key);
    bool removed = false;
    for (size_t index : SectionsNamed(Fold(section))) {
        Section& s = sections_[index];
        size_t before = s.lines.size();
        std::erase_if(s.lines, [&](const Line& line) {
            return line.kind == LineKind::Key && line.folded == folded_key;
        });
        if (s.lines.size() != before) {
            s.Reindex();
            removed = true;
        }
    }
    return removed;
}

bool Profile::DeleteSection(std::string_view section) {
    std::string folded = Fold(section);
    size_t before = sections_.size();
    // Removes every section of that name but never sections_[0], which has no header. The
    // remaining indices shift, hence the rebuild.
    std::erase_if(sections_, [&](const Section& s) { return s.has_header && s.folded == folded; });
    if (sections_.size() == before)
        return false;
    ReindexSections();
    return true;
}

int ParseProfileInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Capping at 2^32 stops overflow on long digit runs and is still outside int. For example,
    // "99999999999" caps at 4294967296 and is then clamped to INT_MAX, and "-7x" gives -7.
    constexpr long long kLimit = 1LL << 32; // beyond int either way; stop growing
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback, size_t buffer_size) {
    Profile profile;
    // The load result is ignored, so a missing or unreadable file answers like an empty one.
    profile.Load(path);
    return profile.GetString(section, key, fallback, buffer_size);
}

int ReadProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int fallback) {
    Profile profile;
    profile.Load(path);
    return profile.GetInt(section, key, fallback);
}

std::vector<std::string> ReadProfileSectionNames(const std::string& path) {
    Profile profile;
    profile.Load(path);
    return profile.SectionNames();
}

std::vector<std::string> ReadProfileKeyNames(const std::string& path, std::string_view section) {
    Profile profile;
    profile.Load(path);
    return profile.KeyNames(section);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value, std::string* error) {
    return EditProfileFile(path, error,
                           [&](Profile& p) { return p.SetString(section, key, value); });
}

bool DeleteProfileKey(const std::string& path, std::string_view section, std::string_view key,
                      std::string* error) {
    return EditProfileFile(path, error, [&](Profile& p) {
        // The edit always reports success, so a key or section that is not there is no failure.
        p.DeleteKey(section, key);
        return true;
    });
}

bool DeleteProfileSection(const std::string& path, std::string_view section, std::string* error) {
    return EditProfileFile(path, error, [&](Profile& p) {
        p.DeleteSection(section);
        return true;
    });
}

} // namespace vellum
