#include "files/xml_stream.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "files/file_io.h"
#include "form/ascii_case.h"

namespace tramor::files {

namespace {

constexpr std::size_t kReadBytes = std::size_t{128} << 10;
// No tag or text is longer.
constexpr std::size_t kMaxElementBytes = std::size_t{1} << 20;
// Whole elements are parsed together up to about this many bytes; an
// element longer than that is opened: its children are parsed instead.
constexpr std::size_t kBatchBytes = std::size_t{256} << 10;
// What is read ahead of the markup. A tag or text that needs more is read
// further, up to kMaxElementBytes.
constexpr std::size_t kAheadBytes = kBatchBytes;
constexpr std::size_t kMaxOpenElements = 256;
constexpr unsigned kFragmentOptions = pugi::parse_default | pugi::parse_fragment;
constexpr std::size_t npos = std::string::npos;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The encoding the document's first bytes name when it is not UTF-8: by a
// byte order mark of UTF-16, by the shape of "<?" in UTF-16, or by the
// declaration's "encoding". Empty for UTF-8 and its ASCII subset.
std::string declaredEncoding(std::string_view start) {
    if (start.starts_with("\xFE\xFF") || start.starts_with("\xFF\xFE")) {
        return "UTF-16";
    }
    if (start.starts_with(std::string_view("\0<\0?", 4))) {
        return "UTF-16BE";
    }
    if (start.starts_with(std::string_view("<\0?\0", 4))) {
        return "UTF-16LE";
    }
    if (!start.starts_with("<?xml")) {
        return {};
    }
    const std::string_view declaration = start.substr(0, start.find("?>"));
    const std::size_t name = declaration.find("encoding");
    const std::size_t open = declaration.find_first_of("\"'", name);
    if (name == npos || open == npos) {
        return {};
    }
    const std::size_t close = declaration.find(declaration[open], open + 1);
    const std::string encoding =
        form::asciiLowerCase(declaration.substr(open + 1, close - open - 1));
    const bool utf8 =
        encoding == "utf-8" || encoding == "utf8" || encoding == "us-ascii" || encoding == "ascii";
    return utf8 ? std::string() : encoding;
}

}  // namespace

// Converts a document in another encoding to UTF-8 as it streams by.
class Utf8Conversion {
  public:
    explicit Utf8Conversion(const std::string& encoding)
        : encoding_(encoding), cd_(iconv_open("UTF-8", encoding.c_str())) {}
    ~Utf8Conversion() {
        if (known()) {
            iconv_close(cd_);
        }
    }
    Utf8Conversion(const Utf8Conversion&) = delete;
    Utf8Conversion& operator=(const Utf8Conversion&) = delete;

    bool known() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Appends the UTF-8 of `raw` to `out`; a character cut at the end of
    // `raw` waits for the next piece. Returns why the bytes cannot be converted.
    std::string convert(std::string_view raw, bool last, std::string& out) {
        pending_.append(raw);
        char* in = pending_.data();
        std::size_t inLeft = pending_.size();
        while (inLeft > 0) {
            const std::size_t old = out.size();
            out.resize(old + inLeft * 3 + 16);
            char* into = out.data() + old;
            std::size_t room = out.size() - old;
            const std::size_t done = iconv(cd_, &in, &inLeft, &into, &room);
            out.resize(static_cast<std::size_t>(into - out.data()));
            if (done != static_cast<std::size_t>(-1) || errno == E2BIG) {
                continue;
            }
            if (errno == EINVAL && !last) {
                break;
            }
            return "the text holds bytes that are not " + encoding_;
        }
        pending_.erase(0, pending_.size() - inLeft);
        return {};
    }

  private:
    std::string encoding_;
    iconv_t cd_;
    std::string pending_;
};

namespace {

// Where `tag` last starts in the text, looking back from "<" to "<".
std::size_t lastOf(std::string_view text, std::string_view tag) {
    for (std::size_t end = text.size(); end != 0;) {
        const void* found = memrchr(text.data(), '<', end);
        if (found == nullptr) {
            break;
        }
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (text.substr(at, tag.size()) == tag) {
            return at;
        }
        end = at;
    }
    return npos;
}

// Where the next markup starts, the end of the text when none does.
std::size_t nextMarkup(std::string_view text, std::size_t from) {
    const std::size_t at = text.find('<', from);
    return at == npos ? text.size() : at;
}

std::size_t skipTo(std::string_view text, std::size_t from, std::string_view end) {
    const std::size_t at = text.find(end, from);
    return at == npos ? npos : at + end.size();
}

}  // namespace

XmlStream::XmlStream(std::string path) : path_(std::move(path)) {}

XmlStream::~XmlStream() = default;

ReadStatus XmlStream::readFile(XmlEvents& events) {
    const ReadableFile file(path_);
    if (!file.exists) {
        return {ReadStatus::Kind::Missing, path_ + " does not exist."};
    }
    if (!file.ok()) {
        return {ReadStatus::Kind::Unusable, file.error};
    }
    file_ = &file;
    const ReadStatus status = run(events);
    file_ = nullptr;
    return status;
}

ReadStatus XmlStream::readText(std::string_view text, XmlEvents& events) {
    text_ = whole_ = text;
    return run(events);
}

void XmlStream::stop(ReadStatus status) {
    if (stopped_.ok()) {
        stopped_ = std::move(status);
    }
}

std::size_t XmlStream::offset() const {
    if (!eventNode_) {
        return eventOffset_;
    }
    // The batch is parsed in place in its copy: names and texts point into it.
    const char* at =
        eventNode_.type() == pugi::node_element ? eventNode_.name() : eventNode_.value();
    const bool inCopy = at >= copy_.data() && at < copy_.data() + copy_.size();
    return inCopy ? copyBase_ + static_cast<std::size_t>(at - copy_.data()) : eventOffset_;
}

std::string XmlStream::place() {
    return path_ + ", line " + std::to_string(lineAt(offset()));
}

std::size_t XmlStream::lineAt(std::size_t offset) {
    // Lines are counted only for a message: the document is read again up
    // to the offset, converted as it was.
    std::size_t lines = 1;
    XmlStream again(path_);
    again.file_ = nullptr;
    std::optional<ReadableFile> file;
    if (file_ != nullptr) {
        file.emplace(path_);
        again.file_ = &*file;
    } else {
        again.text_ = whole_;
    }
    while (again.base_ + again.buffer_.size() < offset && !again.end_) {
        again.keepFrom(again.buffer_.size());
        again.readConverted();
        lines += static_cast<std::size_t>(std::count(
            again.buffer_.begin(),
            again.buffer_.begin() +
                static_cast<std::ptrdiff_t>(std::min(again.buffer_.size(), offset - again.base_)),
            '\n'));
    }
    return lines;
}

void XmlStream::damaged(std::size_t offset, const std::string& reason) {
    stop({ReadStatus::Kind::Damaged,
          path_ + ", line " + std::to_string(lineAt(offset)) + ": " + reason + "."});
}

ReadStatus XmlStream::run(XmlEvents& events) {
    events_ = &events;
    // Room for the usual window at once: growing the buffer step by step
    // would move it into fresh pages each time, and fresh pages cost.
    buffer_.reserve(kAheadBytes + 2 * kBatchBytes + kReadBytes);
    copy_.reserve(2 * kBatchBytes);
    fill();
    if (buffer_.starts_with(kUtf8Mark)) {
        pos_ = batch_ = kUtf8Mark.size();
    }
    while (stopped_.ok() && (pos_ < buffer_.size() || !end_)) {
        if (buffer_.size() - pos_ < kAheadBytes && !end_) {
            fill();
        } else {
            step();
        }
    }
    if (stopped_.ok()) {
        parseBatch();
    }
    if (stopped_.ok() && !open_.empty()) {
        damaged(base_ + buffer_.size(), "the document ends before </" + open_.back() + ">");
    }
    if (stopped_.ok() && !rootSeen_) {
        damaged(base_ + buffer_.size(), "the document holds no element");
    }
    return stopped_;
}

// Drops what was taken and reads until kAheadBytes are ahead.
void XmlStream::fill() {
    keepFrom(batch_);
    while (stopped_.ok() && !end_ && buffer_.size() - pos_ < kAheadBytes) {
        readConverted();
    }
}

// Reads the next bytes, in UTF-8.
void XmlStream::readConverted() {
    const std::size_t old = buffer_.size();
    end_ = readMore() == 0;
    if (!encodingKnown_) {
        takeEncoding();
    } else if (conversion_) {
        const std::string raw = buffer_.substr(old);
        buffer_.resize(old);
        if (std::string wrong = conversion_->convert(raw, end_, buffer_); !wrong.empty()) {
            damaged(base_ + buffer_.size(), wrong);
        }
    }
}

// Appends the next bytes of the document as read; how many.
std::size_t XmlStream::readMore() {
    const std::size_t old = buffer_.size();
    if (file_ == nullptr) {
        const std::size_t take = std::min(kReadBytes, text_.size());
        buffer_.append(text_.substr(0, take));
        text_.remove_prefix(take);
        return take;
    }
    // No more room than the rest of the file needs: fresh memory costs a
    // page fault for each page touched, which a small file should not pay.
    const std::uintmax_t rest = file_->size > fileRead_ ? file_->size - fileRead_ : 0;
    std::size_t got =
        static_cast<std::size_t>(std::clamp<std::uintmax_t>(rest + 1, 4096, kReadBytes));
    buffer_.resize(old + got);
    const std::string error =
        readChunk(path_, *file_, reinterpret_cast<std::uint8_t*>(buffer_.data() + old), got);
    buffer_.resize(old + got);
    fileRead_ += got;
    if (!error.empty()) {
        stop({ReadStatus::Kind::Unusable, error});
        return 0;
    }
    return got;
}

// Looks at the first bytes read: a document in another encoding is
// converted from then on, these bytes first.
void XmlStream::takeEncoding() {
    encodingKnown_ = true;
    const std::string encoding = declaredEncoding(buffer_);
    if (encoding.empty()) {
        return;
    }
    conversion_ = std::make_unique<Utf8Conversion>(encoding);
    if (!conversion_->known()) {
        stop({ReadStatus::Kind::Unusable,
              path_ + " is written in the encoding \"" + encoding + "\", which is not known."});
        return;
    }
    const std::string raw = std::move(buffer_);
    buffer_.clear();
    if (std::string wrong = conversion_->convert(raw, end_, buffer_); !wrong.empty()) {
        damaged(base_ + buffer_.size(), wrong);
    }
}

void XmlStream::keepFrom(std::size_t index) {
    buffer_.erase(0, index);
    base_ += index;
    pos_ -= std::min(pos_, index);
    batch_ -= std::min(batch_, index);
}

// The end of the markup at `at` ("<" there), npos when it does not end in
// what is held.
std::size_t XmlStream::markupEnd(std::size_t at, Markup& kind) const {
    const std::string_view text(buffer_);
    const std::string_view start = text.substr(at, 9);
    kind = Markup::Other;
    if (start.starts_with("<!--")) {
        return skipTo(text, at + 4, "-->");
    }
    if (start.starts_with("<![CDATA[")) {
        return skipTo(text, at + 9, "]]>");
    }
    if (start.starts_with("<?")) {
        return skipTo(text, at + 2, "?>");
    }
    if (start.starts_with("<!")) {
        // A document type, whose internal subset in brackets may hold ">".
        kind = Markup::Doctype;
        int brackets = 0;
        for (std::size_t i = at + 2; i < text.size(); ++i) {
            brackets += text[i] == '[' ? 1 : text[i] == ']' ? -1 : 0;
            if (text[i] == '>' && brackets <= 0) {
                return i + 1;
            }
        }
        return npos;
    }
    if (start.starts_with("</")) {
        kind = Markup::EndTag;
        return skipTo(text, at + 2, ">");
    }
    // A start tag ends at the first ">" outside its quoted attribute values.
    const char* const data = text.data();
    for (std::size_t i = at + 1; i < text.size();) {
        i += std::strcspn(data + i, "\"'>");
        if (i >= text.size()) {
            break;
        }
        const char c = text[i];
        if (c == '>') {
            kind = text[i - 1] == '/' ? Markup::EmptyTag : Markup::StartTag;
            return i + 1;
        }
        if (c == '\0') {
            ++i;
            continue;
        }
        const void* close = std::memchr(data + i + 1, c, text.size() - i - 1);
        if (close == nullptr) {
            break;
        }
        i = static_cast<std::size_t>(static_cast<const char*>(close) - data) + 1;
    }
    return npos;
}

// The end of the element whose start tag spans `at` to `tagEnd`, npos when
// it does not end within kBatchBytes of what is held.
std::size_t XmlStream::elementEnd(std::size_t at, std::size_t tagEnd) const {
    const std::string_view text =
        std::string_view(buffer_).substr(0, std::min(buffer_.size(), at + kBatchBytes));
    int depth = 1;
    for (std::size_t i = nextMarkup(text, tagEnd); i < text.size(); i = nextMarkup(text, i)) {
        Markup kind = Markup::Other;
        const std::size_t end = markupEnd(i, kind);
        if (end == npos || end > text.size()) {
            return npos;
        }
        depth += kind == Markup::StartTag ? 1 : kind == Markup::EndTag ? -1 : 0;
        if (depth == 0) {
            return end;
        }
        i = end;
    }
    return npos;
}

// Whether the document goes on beyond what is held and what starts at
// `pos_` may still end within `limit` bytes.
bool XmlStream::canReadMore(std::size_t limit) const {
    return !end_ && stopped_.ok() && buffer_.size() - pos_ < limit;
}

// Follows the markup at `pos_` one step: whole elements join the batch, the
// elements around them are told here. When what is held does not tell, the
// step reads further and is taken again.
void XmlStream::step() {
    const std::string_view text(buffer_);
    if (text[pos_] != '<') {
        const std::size_t next = text.find('<', pos_);
        if (next == npos && canReadMore(kMaxElementBytes)) {
            readConverted();
            return;
        }
        if (next == npos && !end_) {
            const void* zero = std::memchr(text.data() + pos_, '\0', text.size() - pos_);
            damaged(zero == nullptr ? base_ + pos_
                                    : base_ + static_cast<std::size_t>(
                                                  static_cast<const char*>(zero) - text.data()),
                    zero == nullptr ? "a text longer than 1 MiB"
                                    : "a NUL byte, which no XML text holds");
        }
        pos_ = next == npos ? text.size() : next;
        return;
    }
    Markup kind = Markup::Other;
    const std::size_t end = markupEnd(pos_, kind);
    if (end == npos && canReadMore(kMaxElementBytes)) {
        readConverted();
        return;
    }
    if (end == npos) {
        damaged(base_ + pos_, end_ ? "the document ends inside a tag" : "a tag longer than 1 MiB");
        return;
    }
    switch (kind) {
        case Markup::Other:
        case Markup::EmptyTag:
            pos_ = end;
            break;
        case Markup::Doctype:
            parseBatch();
            pos_ = batch_ = end;
            return;
        case Markup::EndTag:
            parseBatch();
            closeElement(end);
            return;
        case Markup::StartTag:
            if (batchThrough(end)) {
                return;
            }
            if (const std::size_t whole = elementEnd(pos_, end); whole != npos) {
                pos_ = whole;
                break;
            }
            if (canReadMore(kBatchBytes)) {
                readConverted();
                return;
            }
            parseBatch();
            openElement(end);
            return;
    }
    if (pos_ - batch_ >= kBatchBytes) {
        parseBatch();
    }
}

// An element too long to be parsed whole: its start tag is told now.
void XmlStream::openElement(std::size_t end) {
    if (!stopped_.ok()) {
        return;
    }
    if (open_.size() >= kMaxOpenElements) {
        damaged(base_ + pos_, "elements nested deeper than " + std::to_string(kMaxOpenElements));
        return;
    }
    std::string tag = buffer_.substr(pos_, end - pos_);
    tag.insert(tag.size() - 1, "/");
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(tag.data(), tag.size(), kFragmentOptions, pugi::encoding_utf8);
    const pugi::xml_node element = document.first_child();
    if (!result || element.type() != pugi::node_element) {
        damaged(base_ + pos_, result ? "a start tag that cannot be read" : result.description());
        return;
    }
    rootSeen_ = true;
    eventNode_ = {};
    eventOffset_ = base_ + pos_;
    open_.emplace_back(element.name());
    pos_ = batch_ = end;
    static_cast<void>(events_->startElement(element));
}

void XmlStream::closeElement(std::size_t end) {
    if (!stopped_.ok()) {
        return;
    }
    const std::string_view tag = std::string_view(buffer_).substr(pos_ + 2, end - pos_ - 3);
    const std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n"));
    if (open_.empty()) {
        damaged(base_ + pos_, "the end tag </" + std::string(name) + "> has no start tag");
        return;
    }
    if (name != open_.back()) {
        damaged(base_ + pos_,
                "the end tag </" + std::string(name) + "> does not match <" + open_.back() + ">");
        return;
    }
    eventNode_ = {};
    eventOffset_ = base_ + pos_;
    pos_ = batch_ = end;
    events_->endElement(open_.back());
    open_.pop_back();
}

// Parses the whole elements gathered so far and tells them.
void XmlStream::parseBatch() {
    if (batch_ == pos_ || !stopped_.ok()) {
        return;
    }
    if (const std::size_t failed = parseAndTell(batch_, pos_); failed != npos) {
        damaged(base_ + failed, parseError_);
        return;
    }
    batch_ = pos_;
}

// The start tag at `pos_` begins a run of elements: the batch is cut after
// the last end tag of their name within reach, where the parse fails, or
// before where it failed. False when no such cut parses.
bool XmlStream::batchThrough(std::size_t tagEnd) {
    if (base_ + pos_ < exactUntil_) {
        return false;
    }
    const std::string_view text(buffer_);
    const std::string_view tag = text.substr(pos_ + 1, tagEnd - pos_ - 1);
    const std::string closing =
        "</" + std::string(tag.substr(0, tag.find_first_of(" \t\r\n/>"))) + ">";
    std::size_t reach = std::min(text.size(), pos_ + kBatchBytes);
    for (int attempt = 0; attempt < 2 && stopped_.ok(); ++attempt) {
        const std::size_t found = lastOf(text.substr(0, reach), closing);
        if (found == npos || found < tagEnd) {
            break;
        }
        const std::size_t cut = found + closing.size();
        const std::size_t failed = parseAndTell(batch_, cut);
        if (failed == npos) {
            pos_ = batch_ = cut;
            return true;
        }
        // The markup is followed element by element up to the failure at
        // least, rather than parsed again at each element before it.
        exactUntil_ = std::max(exactUntil_, base_ + failed);
        reach = failed;
    }
    return false;
}

// Parses [from, to) of the buffer and tells its nodes; returns npos, or
// where the text is not a run of whole elements (nothing told, the reason
// in parseError_).
std::size_t XmlStream::parseAndTell(std::size_t from, std::size_t to) {
    copy_.assign(buffer_, from, to - from);
    copyBase_ = base_ + from;
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer_inplace(
        copy_.data(), copy_.size(), kFragmentOptions, pugi::encoding_utf8);
    if (!result) {
        parseError_ = result.description();
        return from + static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
    }
    eventOffset_ = copyBase_;
    tellNodes(document.first_child());
    eventNode_ = {};
    return npos;
}

void XmlStream::tellNodes(pugi::xml_node node) {
    while (node && stopped_.ok()) {
        if (tellStart(node) && node.first_child()) {
            node = node.first_child();
            continue;
        }
        if (node.type() == pugi::node_element) {
            events_->endElement(node.name());
        }
        while (!node.next_sibling()) {
            node = node.parent();
            if (node.type() != pugi::node_element) {
                return;
            }
            events_->endElement(node.name());
        }
        node = node.next_sibling();
    }
}

// Tells the start of an element or a text; true for an element whose
// children are wanted.
bool XmlStream::tellStart(pugi::xml_node node) {
    const pugi::xml_node_type type = node.type();
    if (type != pugi::node_element && type != pugi::node_pcdata && type != pugi::node_cdata) {
        return false;
    }
    eventNode_ = node;
    if (type != pugi::node_element) {
        events_->text(node.value());
        return false;
    }
    rootSeen_ = true;
    return events_->startElement(node);
}

void collectText(XmlStream& stream, std::string* into, std::string_view piece, const char* kind) {
    // No text of a point or name is longer in a real file.
    constexpr std::size_t kMaxTextBytes = std::size_t{1} << 20;
    if (into == nullptr) {
        return;
    }
    if (into->size() + piece.size() > kMaxTextBytes) {
        stream.stop(
            {ReadStatus::Kind::Damaged,
             stream.place() + ": a text longer than 1 MiB, which no " + kind + " file holds."});
        return;
    }
    into->append(piece);
}

}  // namespace tramor::files
