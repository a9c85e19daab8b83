/*
 * Parses and renders the handler box: the four-character type lies 8 bytes into the payload and a
 * name ending in NUL starts at byte 24.
 */
#include "Mp4HandlerBox.h"

#include <cstring>

bool TMp4HandlerBox::Parse(const uint8_t* payload, size_t length) {
    error_.clear();
    HandlerType.clear();
    Name.clear();
    if (length < 24) {
        error_ = "handler box cut short";
        return false;
    }
    HandlerType.assign(reinterpret_cast<const char*>(payload + 8), 4);
    const char* name = reinterpret_cast<const char*>(payload + 24);
    size_t room = length - 24;
    // strnlen keeps a name with no terminator inside the payload.
    Name.assign(name, strnlen(name, room));
    return true;
}

std::string TMp4HandlerBox::Render() const {
    std::string body(8, '\0');
    std::string type = HandlerType.substr(0, 4);
    // A short type is padded with spaces, so "so" is written as "so" followed by two spaces.
    type.resize(4, ' ');
    body += type;
    body += std::string(12, '\0');
    body += Name;
    body.push_back('\0');
    return TMp4BoxHeader::Render("hdlr", body.size()) + body;
}
