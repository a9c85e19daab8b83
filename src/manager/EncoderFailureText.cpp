// What an encoder said before it failed, as one line a person can read: its progress bar,
// its tables and the terminal's control codes are left out.
#include "UpdateJob.h"

#include <cctype>

namespace {

// The text a terminal would show of one line: what follows the last carriage return, without
// escape sequences or other control characters, blanks run together.
std::string ShownText(const std::string& line) {
    std::string text = line;
    // A progress bar writes over itself with carriage returns: the last text stands.
    for (size_t cr = text.rfind('\r'); cr != std::string::npos; cr = text.rfind('\r')) {
        if (cr + 1 < text.size()) {
            text = text.substr(cr + 1);
            break;
        }
        text.erase(cr);
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0x1B) {
            const char kind = i + 1 < text.size() ? text[i + 1] : '\0';
            if (kind == '[') {
                // Control sequence: parameters, then one final byte.
                size_t j = i + 2;
                while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7E))
                    ++j;
                i = j;
            } else if (kind == ']') {
                // Operating-system command: to BEL or to ESC backslash.
                size_t j = i + 2;
                while (j < text.size() && text[j] != '\a' &&
                       !(text[j] == 0x1B && j + 1 < text.size() && text[j + 1] == '\\'))
                    ++j;
                i = j < text.size() && text[j] == 0x1B ? j + 1 : j;
            } else {
                ++i;
            }
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
            continue;
        }
        out += static_cast<char>(c);
    }
    std::string collapsed;
    for (char c : out) {
        if (c == ' ' && (collapsed.empty() || collapsed.back() == ' '))
            continue;
        collapsed += c;
    }
    while (!collapsed.empty() && collapsed.back() == ' ')
        collapsed.pop_back();
    return collapsed;
}

// Progress bars, their tables and rules carry no words worth a message.
bool IsProgressOrTable(const std::string& text) {
    if (text.find('|') != std::string::npos || text.find("%)") != std::string::npos)
        return true;
    int letters = 0;
    for (unsigned char c : text)
        if (std::isalpha(c) || c >= 0x80)
            ++letters;
    return letters < 3;
}

} // namespace

std::string EncoderFailureText(const std::vector<std::string>& lines, size_t maxLines,
                               size_t maxBytes) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        // A pipe's block may hold several lines that a carriage return alone separates.
        const std::string text = ShownText(line);
        if (!text.empty() && !IsProgressOrTable(text))
            kept.push_back(text);
    }
    std::string joined;
    for (size_t i = kept.size() > maxLines ? kept.size() - maxLines : 0; i < kept.size(); ++i) {
        if (!joined.empty())
            joined += ' ';
        joined += kept[i];
    }
    if (joined.size() > maxBytes) {
        size_t cut = maxBytes;
        // Never inside a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(joined[cut]) & 0xC0) == 0x80)
            --cut;
        joined = joined.substr(0, cut) + "...";
    }
    return joined;
}
