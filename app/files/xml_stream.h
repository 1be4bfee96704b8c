#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "files/track_set.h"

namespace tramor::files {

struct ReadableFile;
class Utf8Conversion;

// What a streaming reader is told of a document, in document order. Names
// are the names as written, prefix and all.
class XmlEvents {
  public:
    virtual ~XmlEvents() = default;
    // The element with its name and attributes. Returns whether its
    // children matter: those of an element parsed whole are then left out
    // (those of a long element may come all the same).
    virtual bool startElement(pugi::xml_node element) = 0;
    virtual void endElement(std::string_view name) = 0;
    // Text of the element last started or ended, entities replaced; a text
    // may come in several pieces.
    virtual void text(std::string_view piece) = 0;
};

// Reads an XML document as it streams by, in memory that does not grow with
// the document. Elements are parsed by pugixml a few hundred KiB of
// neighbours at a time and told as events: a run of elements of one name is
// cut after the last end tag of that name in the next 256 KiB, which the
// parse then proves balanced; failing that, the markup is followed to the
// end of the one element. An element that does not end within 256 KiB of
// its start is opened instead: only the elements around the others (a GPX
// file's "gpx", "trk" and "trkseg") are followed here. Refused with the
// place: a tag or text longer than 1 MiB, more than 256 elements open at
// once, an end tag that does not match. pugixml replaces no entities but
// XML's own, so no entity expands. A document in another encoding than
// UTF-8 is converted to UTF-8 as it streams by.
class XmlStream {
  public:
    explicit XmlStream(std::string path);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Reads the file (a regular file only) or the text into `events`; a
    // document that is not well-formed is Damaged, naming the file, the line
    // and the reason.
    ReadStatus readFile(XmlEvents& events);
    ReadStatus readText(std::string_view text, XmlEvents& events);

    // Called from an event: ends the reading with `status`.
    void stop(ReadStatus status);
    // Where the event being handled is in the document, in bytes.
    std::size_t offset() const;
    // The line of an offset (counted by reading the document again, for a message).
    std::size_t lineAt(std::size_t offset);
    // "path, line N" for the event being handled.
    std::string place();
    const std::string& path() const { return path_; }

  private:
    enum class Markup { StartTag, EmptyTag, EndTag, Doctype, Other };

    ReadStatus run(XmlEvents& events);
    void fill();
    void readConverted();
    std::size_t readMore();
    void takeEncoding();
    void keepFrom(std::size_t index);
    std::size_t markupEnd(std::size_t at, Markup& kind) const;
    std::size_t elementEnd(std::size_t at, std::size_t tagEnd) const;
    bool canReadMore(std::size_t limit) const;
    void step();
    void openElement(std::size_t end);
    void closeElement(std::size_t end);
    bool batchThrough(std::size_t tagEnd);
    void parseBatch();
    std::size_t parseAndTell(std::size_t from, std::size_t to);
    void tellNodes(pugi::xml_node node);
    bool tellStart(pugi::xml_node node);
    void damaged(std::size_t offset, const std::string& reason);

    std::string path_;
    XmlEvents* events_ = nullptr;
    const ReadableFile* file_ = nullptr;
    std::uintmax_t fileRead_ = 0;  // bytes of the file read so far
    std::string_view whole_;       // a text read from memory
    std::string_view text_;        // what is left of it
    std::unique_ptr<Utf8Conversion> conversion_;
    bool encodingKnown_ = false;
    // The UTF-8 bytes read and not yet taken: `base_` is the offset of the
    // first in the document, `pos_` where the markup is followed next and
    // `batch_` where the whole elements not yet parsed begin.
    std::string buffer_;
    std::size_t base_ = 0;
    std::size_t pos_ = 0;
    std::size_t batch_ = 0;
    bool end_ = false;
    bool rootSeen_ = false;
    std::vector<std::string> open_;
    // The copy of the buffer that the batch being told was parsed in, from
    // `copyBase_` in the document, and why the last parse failed.
    std::string copy_;
    std::size_t copyBase_ = 0;
    std::string parseError_;
    // Up to this offset a cut after a run of elements failed to parse.
    std::size_t exactUntil_ = 0;
    // The event being handled: a node of the batch being told or, without
    // one, the tag at `eventOffset_`.
    pugi::xml_node eventNode_;
    std::size_t eventOffset_ = 0;
    ReadStatus stopped_;
};

// Appends a piece of an element's text to what a reader collects (nothing
// when `into` is null), stopping the reading at a text longer than 1 MiB,
// which no file of `kind` ("GPX") holds.
void collectText(XmlStream& stream, std::string* into, std::string_view piece, const char* kind);

}  // namespace tramor::files
