// Any bytes as an XML document, read by the streaming reader and by pugixml
// whole: when pugixml takes the document, the streaming reader must tell the
// same elements, attributes and texts in the same order, or refuse it only
// for the limits it documents (nesting, tag and text lengths).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/xml_stream.h"

namespace {

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The events as lines: "<name a=v", ">name" at the end, "|text".
class Recorder : public tramor::files::XmlEvents {
  public:
    bool startElement(pugi::xml_node element) override {
        start(element);
        return true;
    }
    void endElement(std::string_view name) override {
        flushText();
        lines.push_back(">" + std::string(name));
    }
    void text(std::string_view piece) override { pending_ += piece; }

    void start(pugi::xml_node element) {
        flushText();
        std::string line = "<" + std::string(element.name());
        for (const pugi::xml_attribute attribute : element.attributes()) {
            line += " " + std::string(attribute.name()) + "=" + attribute.value();
        }
        lines.push_back(line);
    }
    void flushText() {
        if (!isBlank(pending_)) {
            lines.push_back("|" + pending_);
        }
        pending_.clear();
    }

    std::vector<std::string> lines;

  private:
    std::string pending_;
};

void walk(pugi::xml_node node, Recorder& reference) {
    for (; node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element) {
            reference.start(node);
            walk(node.first_child(), reference);
            reference.endElement(node.name());
        } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            reference.text(node.value());
        }
    }
}

// Refusals the streaming reader documents where pugixml reads on.
bool documentedLimit(const std::string& detail) {
    return detail.find("nested deeper than") != std::string::npos ||
           detail.find("1 MiB") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Documents in other encodings are converted differently on purpose.
    if (text.find("encoding") != std::string_view::npos ||
        (size >= 2 && (data[0] == 0xFE || data[0] == 0xFF || data[0] == 0 || data[1] == 0))) {
        return 0;
    }
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size(), pugi::parse_default,
                              pugi::encoding_utf8)) {
        return 0;
    }
    Recorder reference;
    walk(document.first_child(), reference);
    reference.flushText();

    tramor::files::XmlStream stream("fuzz.xml");
    Recorder streamed;
    const tramor::files::ReadStatus status = stream.readText(text, streamed);
    streamed.flushText();
    if (!status.ok()) {
        if (!documentedLimit(status.detail)) {
            std::abort();
        }
        return 0;
    }
    if (streamed.lines != reference.lines) {
        std::abort();
    }
    return 0;
}
