#include "StringRecord.h"

#include "DbBytes.h"
#include "TextCodec.h"

#include <array>
#include <cstring>

std::string_view TStringRecord::LocationBody(std::string_view path) {
    // A drive letter and its colon are two ASCII bytes; only text that starts otherwise
    // needs decoding.
    if (path.size() >= 2 && static_cast<unsigned char>(path[0]) < 0x80 &&
        static_cast<unsigned char>(path[1]) < 0x80)
        return path.substr(2);
    // Drop two characters, not two bytes, so a malformed first letter cannot
    // leave half a UTF-8 sequence behind.
    size_t pos = 0;
    for (int i = 0; i < 2 && pos < path.size(); ++i)
        DecodeUtf8(path, pos);
    return path.substr(pos);
}

std::string TStringRecord::LocationText(std::string_view path) {
    std::string out(LocationBody(path));
    for (char& c : out)
        if (c == '\\')
            c = ':';
    return out;
}

namespace {

// The fixed bytes every string record starts with; the lengths and the type are
// filled in for each.
constexpr auto FixedBytes = [] {
    std::array<char, TStringRecord::FixedLength> r{};
    using F = TStringRecord::Field;
    for (size_t i = 0; i < 4; ++i)
        r[i] = TStringRecord::Tag[i];
    r[F::HeaderLength + 3] = static_cast<char>(TStringRecord::HeaderLength);
    r[F::Position + 3] = 2;
    r[F::Encoding] = 1; // UTF-8
    return r;
}();

} // namespace

size_t TStringRecord::Write(char* rec, int32_t type,
                            std::initializer_list<std::string_view> parts) {
    using namespace DbBytes;
    // Copied whole rather than cleared and set field by field: fifty thousand records
    // make a database of ten thousand tracks.
    std::memcpy(rec, FixedBytes.data(), FixedLength);
    // The program's text is UTF-8 already, so the bytes go in as they are.
    char* text = rec + FixedLength;
    char* end = text;
    for (std::string_view part : parts)
        end += part.copy(end, part.size());
    // Without a branch per byte: a branch on each backslash is mispredicted often
    // enough to cost more than the copy.
    if (type == stLocation)
        for (char* c = text; c != end; ++c)
            *c = *c == '\\' ? ':' : *c;
    const auto n = static_cast<uint32_t>(end - text);
    Put32(rec, Field::TotalLength, FixedLength + n);
    Put32(rec, Field::Type, static_cast<uint32_t>(type));
    Put32(rec, Field::TextLength, n);
    return FixedLength + n;
}

std::string TStringRecord::Build(int32_t type, std::string_view text) {
    const std::string_view body = type == stLocation ? LocationBody(text) : text;
    return DbBytes::Built(FixedLength + body.size(), [&](char* rec) { Write(rec, type, {body}); });
}

std::optional<TStringRecord::TFields> TStringRecord::Parse(std::string_view bytes) {
    using namespace DbBytes;
    if (!HasRecord(bytes, Tag, FixedLength))
        return std::nullopt;
    const uint32_t n = Get32(bytes, Field::TextLength);
    if (n > bytes.size() - FixedLength)
        return std::nullopt;
    return TFields{static_cast<int32_t>(Get32(bytes, Field::Type)),
                   std::string(bytes.substr(Field::Text, n))};
}
