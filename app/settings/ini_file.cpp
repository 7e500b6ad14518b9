/*
 * Keeps an INI file as a list of lines, each remembering its exact text, so comments, blank lines
 * and unrecognised lines survive a rewrite; it also binds that list to a preferences backend.
 * IniDocument parses bytes into header, entry and other lines and looks keys up case-insensitively
 * within the first section of a name. It edits lines in place. IniPrefBackend rereads the whole
 * file for each access and rewrites it for each change, except between beginBatch and endBatch.
 * There, one loaded document collects every read and write and is saved once at the outermost end.
 * Binary values are stored as hexadecimal followed by a checksum byte.
 */
#include "ini_file.h"

#include "common/env.h"

namespace tavrin {

namespace {

// Only spaces and tabs count as blanks for trimming.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// A value with blanks at either end, or one quoted at both ends, is written
// inside double quotes, which the reader strips again.
bool needsQuotes(const std::string& v) {
    // Example: the value "x" with its quotes is written as ""x"". The reader trims it, strips one
    // pair of quotes and gets "x" back. An empty value or a lone quote character needs nothing.
    if (v.empty()) return false;
    if (isBlank(v.front()) || isBlank(v.back())) return true;
    return v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'');
}

std::string unquote(const std::string& v) {
    // Strips one pair of matching quotes, double or single, and only from a value of at least two
    // characters.
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\''))
        return v.substr(1, v.size() - 2);
    return v;
}

// Refuses names that parse would not read back as the same section or key. These are names with
// blanks at either end (parse trims them) and a section holding ']' (the header ends at the first
// one). Also refused are a key holding '=' (the first one splits key from value) and keys starting
// with '[' or ';', which parse takes for a header or a comment.
bool validName(const std::string& n, bool section) {
    if (n.empty() || n.size() > 255) return false;
    if (n != trim(n)) return false;
    for (char c : n) {
        if (c == '\r' || c == '\n' || c == '\0') return false;
        if (section && c == ']') return false;
        if (!section && c == '=') return false;
    }
    if (!section && (n[0] == '[' || n[0] == ';')) return false;
    return true;
}

// Both letter cases are accepted, so decodeIniBlock also reads lower-case hex, although
// encodeIniBlock writes upper case.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

IniDocument IniDocument::parse(const std::vector<uint8_t>& bytes) {
    IniDocument doc;
    size_t pos = 0;
    // A last line without a newline is still read. A file ending in a newline yields no empty
    // extra line, because pos steps past the end.
    while (pos < bytes.size()) {
        size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\n') ++end;
        std::string text(reinterpret_cast<const char*>(bytes.data()) + pos, end - pos);
        pos = end + 1;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // A NUL ends the line's meaning, as it would for the C string reader.
        text = text.substr(0, text.find('\0'));

        Line line;
        line.text = text;
        std::string t = trim(text);
        // A '[' line without any ']' is kept as plain text, neither a header nor an entry.
        if (!t.empty() && t[0] == '[') {
            size_t close = t.find(']');
            if (close != std::string::npos) {
                line.kind = Line::Kind::Section;
                line.name = trim(t.substr(1, close - 1));
            }
        } else if (!t.empty() && t[0] != ';') {
            size_t eq = t.find('=');
            if (eq != std::string::npos) {
                std::string key = trim(t.substr(0, eq));
                if (!key.empty()) {
                    line.kind = Line::Kind::Entry;
                    line.name = key;
                    // Example: the line `Name =  " a "` gives the key Name and the value ` a `,
                    // with blanks kept inside the quotes.
                    line.value = unquote(trim(t.substr(eq + 1)));
                }
            }
        }
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

// Every line is written with CRLF, whatever ending it had when read.
std::vector<uint8_t> IniDocument::serialize() const {
    std::vector<uint8_t> out;
    for (const Line& l : lines_) {
        out.insert(out.end(), l.text.begin(), l.text.end());
        out.push_back('\r');
        out.push_back('\n');
    }
    return out;
}

// Only the first header of a name counts, so later duplicates are invisible to get, set and
// entries.
size_t IniDocument::findSection(const std::string& section) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Kind::Section && equalsNoCase(lines_[i].name, section))
            return i;
    return std::string::npos;
}

// Returns the index of the next header, or lines_.size(). The range from header+1 up to that index
// is the section's body.
size_t IniDocument::sectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Kind::Section) ++i;
    return i;
}

std::optional<std::string> IniDocument::get(const std::string& section,
                                            const std::string& key) const {
    size_t h = findSection(section);
    if (h == std::string::npos) return std::nullopt;
    size_t end = sectionEnd(h);
    for (size_t i = h + 1; i < end; ++i)
        if (lines_[i].kind == Line::Kind::Entry && equalsNoCase(lines_[i].name, key))
            return lines_[i].value;
    return std::nullopt;
}

bool IniDocument::set(const std::string& section, const std::string& key,
                      const std::string& value) {
    if (!validName(section, true) || !validName(key, false)) return false;
    Line entry;
    entry.kind = Line::Kind::Entry;
    entry.name = key;
    // A line cannot hold a line break; such characters become blanks.
    entry.value = value.substr(0, value.find('\0'));
    for (char& c : entry.value)
        if (c == '\r' || c == '\n') c = ' ';
    // For an existing key this text is rebuilt below with the key's stored spelling.
    entry.text = key + "=" + (needsQuotes(entry.value) ? "\"" + entry.value + "\"" : entry.value);

    size_t h = findSection(section);
    if (h == std::string::npos) {
        // A new section goes at the end of the file, after a blank line unless the file already
        // ends in one.
        if (!lines_.empty() && !trim(lines_.back().text).empty()) lines_.push_back(Line{});
        Line header;
        header.kind = Line::Kind::Section;
        header.name = section;
        header.text = "[" + section + "]";
        lines_.push_back(header);
        lines_.push_back(entry);
        return true;
    }
    size_t end = sectionEnd(h);
    // Starts at the header, so a section without entries gets the new one right after its header.
    // Otherwise it follows the last entry, leaving trailing comments and blank lines after it.
    size_t lastEntry = h;
    for (size_t i = h + 1; i < end; ++i) {
        if (lines_[i].kind != Line::Kind::Entry) continue;
        if (equalsNoCase(lines_[i].name, key)) {
            entry.name = lines_[i].name;
            // Keeps the key's case as stored: a stored StartX stays StartX even when set is called
            // with startx.
            entry.text = entry.name + entry.text.substr(key.size());
            lines_[i] = entry;
            return true;
        }
        lastEntry = i;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1), entry);
    return true;
}

bool IniDocument::removeSection(const std::string& section) {
    bool removed = false;
    // Repeats the search so that every duplicate section of that name is removed.
    for (size_t h; (h = findSection(section)) != std::string::npos;) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(h),
                     lines_.begin() + static_cast<std::ptrdiff_t>(sectionEnd(h)));
        removed = true;
    }
    return removed;
}

std::vector<std::string> IniDocument::sections() const {
    std::vector<std::string> out;
    for (const Line& l : lines_) {
        if (l.kind != Line::Kind::Section) continue;
        bool seen = false;
        // Each name is reported once, in the spelling of its first header.
        for (const auto& s : out) seen = seen || equalsNoCase(s, l.name);
        if (!seen) out.push_back(l.name);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> IniDocument::entries(
    const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> out;
    size_t h = findSection(section);
    if (h == std::string::npos) return out;
    size_t end = sectionEnd(h);
    for (size_t i = h + 1; i < end; ++i) {
        if (lines_[i].kind != Line::Kind::Entry) continue;
        bool seen = false;
        // The first entry of a key wins, matching what get returns.
        for (const auto& e : out) seen = seen || equalsNoCase(e.first, lines_[i].name);
        if (!seen) out.emplace_back(lines_[i].name, lines_[i].value);
    }
    return out;
}

// Writes two upper-case hex digits per byte, then one checksum byte: the low eight bits of the
// byte sum. Example: {0x01, 0xFF} sums to 0x100 and becomes "01FF00"; no bytes give "00".
std::string encodeIniBlock(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(size * 2 + 2);
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
        sum += data[i];
    }
    out.push_back(digits[(sum >> 4) & 15]);
    out.push_back(digits[sum & 15]);
    return out;
}

bool decodeIniBlock(const std::string& text, std::vector<uint8_t>& out, size_t maxBytes) {
    // The length must be even and include at least the checksum pair. The byte count is checked
    // against maxBytes before anything is allocated.
    if (text.size() < 2 || text.size() % 2 != 0) return false;
    size_t n = text.size() / 2 - 1;
    if (n > maxBytes) return false;
    std::vector<uint8_t> bytes(n);
    unsigned sum = 0;
    for (size_t i = 0; i <= n; ++i) {
        int hi = hexValue(text[2 * i]), lo = hexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        uint8_t b = static_cast<uint8_t>(hi * 16 + lo);
        if (i < n) {
            bytes[i] = b;
            sum += b;
        } else if ((sum & 0xFF) != b) {
            return false;
        }
    }
    // out changes only when every digit and the checksum are valid.
    out = std::move(bytes);
    return true;
}

IniDocument IniPrefBackend::load(bool& readable) const {
    std::vector<uint8_t> bytes;
    FileSystem* fs = env().fs ? env().fs : &realFileSystem();
    FileSystem::ReadResult rr = fs->readAll(path_, bytes);
    // A missing file reads as empty but writable. A read error, or a file over kMaxIniFileBytes,
    // counts as unreadable and gives an empty document.
    readable = rr == FileSystem::ReadResult::NotFound ||
               (rr == FileSystem::ReadResult::Ok && bytes.size() <= kMaxIniFileBytes);
    if (rr != FileSystem::ReadResult::Ok || !readable) return IniDocument{};
    return IniDocument::parse(bytes);
}

// Outside a batch each call rereads the file into scratch_, so the returned reference holds only
// until the next call.
const IniDocument& IniPrefBackend::current() {
    if (batchDepth_ > 0) return batchDoc_;
    bool readable = true;
    scratch_ = load(readable);
    return scratch_;
}

bool IniPrefBackend::save(const IniDocument& doc) {
    std::vector<uint8_t> bytes = doc.serialize();
    FileSystem* fs = env().fs ? env().fs : &realFileSystem();
    return fs->writeAtomic(path_, bytes.data(), bytes.size());
}

bool IniPrefBackend::store(const std::string& section, const std::string& key,
                           const std::string& value) {
    if (batchDepth_ > 0) {
        if (!batchDoc_.set(section, key, value)) return false;
        dirty_ = true;
        return true;
    }
    bool readable = true;
    IniDocument doc = load(readable);
    // An unreadable file is never overwritten by a document holding only this entry.
    return readable && doc.set(section, key, value) && save(doc);
}

bool IniPrefBackend::readText(const std::string& section, const std::string& key,
                              std::string& out, size_t maxBytes) {
    auto v = current().get(section, key);
    // A value longer than maxBytes fails and leaves out unchanged.
    if (!v || v->size() > maxBytes) return false;
    out = *v;
    return true;
}

bool IniPrefBackend::writeText(const std::string& section, const std::string& key,
                               const std::string& text) {
    return store(section, key, text);
}

BinaryReadResult IniPrefBackend::readBinary(const std::string& section, const std::string& key,
                                            std::vector<uint8_t>& out, size_t maxBytes) {
    auto v = current().get(section, key);
    // A malformed block, a wrong checksum and too many bytes all read as NotFound.
    if (!v || !decodeIniBlock(*v, out, maxBytes)) return BinaryReadResult::NotFound;
    return BinaryReadResult::Ok;
}

bool IniPrefBackend::writeBinary(const std::string& section, const std::string& key,
                                 const uint8_t* data, size_t size) {
    return store(section, key, encodeIniBlock(data, size));
}

std::vector<std::string> IniPrefBackend::sections() { return current().sections(); }

std::vector<PrefValue> IniPrefBackend::values(const std::string& section) {
    std::vector<PrefValue> out;
    for (auto& e : current().entries(section)) {
        PrefValue v;
        v.name = e.first;
        v.text = e.second;
        out.push_back(std::move(v));
    }
    return out;
}

bool IniPrefBackend::deleteSection(const std::string& section) {
    if (batchDepth_ > 0) {
        // Inside a batch the call always succeeds, and dirty is set only when something was
        // removed.
        dirty_ = batchDoc_.removeSection(section) || dirty_;
        return true;
    }
    bool readable = true;
    IniDocument doc = load(readable);
    if (!readable) return false;
    // A section that is not there means success without writing.
    return !doc.removeSection(section) || save(doc);
}

void IniPrefBackend::beginBatch() {
    // Only the outermost beginBatch loads the file; nested calls just count.
    if (batchDepth_++ == 0) {
        batchDoc_ = load(batchReadable_);
        dirty_ = false;
    }
}

bool IniPrefBackend::endBatch() {
    if (batchDepth_ == 0) return true;
    // Only the outermost endBatch saves. Inner calls, and a call without a batch, return true.
    if (--batchDepth_ > 0) return true;
    // Changes made over a file that could not be read are not written.
    bool ok = !dirty_ || (batchReadable_ && save(batchDoc_));
    // Clearing the batch document makes the next batch start from a fresh load.
    batchDoc_ = IniDocument{};
    dirty_ = false;
    return ok;
}

}  // namespace tavrin
