/*
 * Converts between UTF-16 and UTF-8 one character at a time, and builds on that a byte-exact
 * mapping between file names and UTF-16. Utf8ToUtf16 checks each sequence with IsLegalUtf8Sequence
 * before decoding it, and both converters write the source and target pointers back on every exit,
 * so a caller can resume after making more room. FileNameBytesToUtf16 sends each well-formed
 * sequence through Utf8ToUtf16 and escapes every other byte. Utf16ToFileNameBytes turns escapes
 * back into bytes and sends the rest through Utf16ToUtf8 in strict mode. It then converts its
 * result back to confirm that it reads as the same text.
 */
#include "QKFramework/Utilities/Storage/ConvertUtf.h"

namespace QK
{

namespace
{

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxBmp = 0xFFFF;
constexpr char32_t kMaxUtf16 = 0x10FFFF;
constexpr char32_t kHighFirst = 0xD800;
constexpr char32_t kHighLast = 0xDBFF;
constexpr char32_t kLowFirst = 0xDC00;
constexpr char32_t kLowLast = 0xDFFF;
// The escape of a byte of a file name that is not UTF-8: U+DC00 plus the byte.
constexpr char16_t kEscapeBase = 0xDC00;

// Lead-byte marks indexed by sequence length: 110xxxxx for 2 bytes, 1110xxxx for 3, 11110xxx for
// 4; a 1-byte character is its own value, so entries 0 and 1 add nothing.
constexpr unsigned char kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

// What the reference subtracts after adding up a sequence of 1 to 6 bytes, 6 bits each.
constexpr char32_t kOffsetsFromUtf8[6] = {0x00000000, 0x00003080, 0x000E2080,
                                          0x03C82080, 0xFA082080, 0x82082080};

// Counts the continuation bytes a lead announces from its high bits. ASCII and a stray
// continuation byte count 0. The 5- and 6-byte forms of 0xF8 and up are counted too, and
// IsLegalUtf8Sequence then refuses them by length.
int TrailingBytes(unsigned char lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Whether unit lies in the escapes' range; it is one only where a character starts, not as
// the second half of a surrogate pair.
constexpr bool IsEscapeUnit(char16_t unit)
{
    // U+DC00 to U+DC7F are not escapes: a byte below 0x80 is always a one-byte sequence, so it is
    // never escaped.
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
}

} // namespace

// Example: D83D DE00 joins as ((0x3D) << 10) + 0x200 + 0x10000 = 0x1F600 and is written as F0 9F
// 98 80.
UtfResult Utf16ToUtf8(const char16_t** sourceStart, const char16_t* sourceEnd, char** targetStart,
                      char* targetEnd, UtfMode mode)
{
    UtfResult result = UtfOk;
    const char16_t* source = *sourceStart;
    char* target = *targetStart;
    const bool strict = mode == UtfMode::Strict;
    while (source < sourceEnd)
    {
        const char16_t* start = source;
        char32_t ch = *source++;
        if (ch >= kHighFirst && ch <= kHighLast)
        {
            // A high surrogate as the last unit may be completed by the next chunk, so it is left
            // unread with UtfSourceExhausted rather than called illegal.
            if (source == sourceEnd)
            {
                source = start;
                result = UtfSourceExhausted;
                break;
            }
            const char32_t low = *source;
            // In lenient mode a high surrogate without its low half falls through and is written
            // in its own 3-byte form, e.g. U+D800 as ED A0 80.
            if (low >= kLowFirst && low <= kLowLast)
            {
                ch = ((ch - kHighFirst) << 10) + (low - kLowFirst) + 0x10000;
                ++source;
            }
            else if (strict)
            {
                source = start;
                result = UtfSourceIllegal;
                break;
            }
        }
        else if (strict && ch >= kLowFirst && ch <= kLowLast)
        {
            source = start;
            result = UtfSourceIllegal;
            break;
        }

        int bytes;
        if (ch < 0x80)
            bytes = 1;
        else if (ch < 0x800)
            bytes = 2;
        else if (ch < 0x10000)
            bytes = 3;
        else if (ch <= kMaxUtf16)
            bytes = 4;
        else
        {
            bytes = 3;
            ch = kReplacement;
        }
        // Room is checked before any byte is written, so a character is never written in part;
        // source goes back to its first unit, so a retry with more room begins at it.
        if (targetEnd - target < bytes)
        {
            source = start;
            result = UtfTargetExhausted;
            break;
        }
        // Fills from the last byte back, six bits at a time, leaving the top bits in ch for the
        // lead; e.g. U+00E9 gives A9 and then C0 | 3 = C3.
        for (int i = bytes - 1; i > 0; --i)
        {
            target[i] = static_cast<char>(0x80 | (ch & 0x3F));
            ch >>= 6;
        }
        target[0] = static_cast<char>(kFirstByteMark[bytes] | ch);
        target += bytes;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

UtfResult Utf8ToUtf16(const char** sourceStart, const char* sourceEnd, char16_t** targetStart,
                      char16_t* targetEnd, UtfMode mode)
{
    UtfResult result = UtfOk;
    const unsigned char* source = reinterpret_cast<const unsigned char*>(*sourceStart);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(sourceEnd);
    char16_t* target = *targetStart;
    const bool strict = mode == UtfMode::Strict;
    while (source < end)
    {
        const int extra = TrailingBytes(*source);
        // The lead plus its extra bytes must all lie before end; a sequence cut off at end leaves
        // source at its lead, so the caller can add the rest and call again.
        if (extra >= end - source)
        {
            result = UtfSourceExhausted;
            break;
        }
        if (!IsLegalUtf8Sequence(source, extra + 1))
        {
            result = UtfSourceIllegal;
            break;
        }
        char32_t ch = 0;
        // Adds the bytes 6 bits apart, marker bits included, then subtracts what those bits added:
        // C3 A9 gives 0x30C0 + 0xA9 = 0x3169, less 0x3080 = 0xE9.
        for (int i = 0; i <= extra; ++i)
            ch = (ch << 6) + source[i];
        ch -= kOffsetsFromUtf8[extra];

        // This first check covers one unit; a character above U+FFFF needs a second unit, which is
        // checked separately.
        if (target >= targetEnd)
        {
            result = UtfTargetExhausted;
            break;
        }
        if (ch <= kMaxBmp)
        {
            if (ch >= kHighFirst && ch <= kLowLast)
            {
                if (strict)
                {
                    result = UtfSourceIllegal;
                    break;
                }
                *target++ = static_cast<char16_t>(kReplacement);
            }
            else
                *target++ = static_cast<char16_t>(ch);
        }
        else if (ch > kMaxUtf16)
        {
            if (strict)
            {
                result = UtfSourceIllegal;
                break;
            }
            *target++ = static_cast<char16_t>(kReplacement);
        }
        else
        {
            if (targetEnd - target < 2)
            {
                result = UtfTargetExhausted;
                break;
            }
            // The rest splits into 10 high and 10 low bits: 0x1F600 leaves 0xF600, written as D83D
            // DE00.
            ch -= 0x10000;
            *target++ = static_cast<char16_t>((ch >> 10) + kHighFirst);
            *target++ = static_cast<char16_t>((ch & 0x3FF) + kLowFirst);
        }
        // Source advances only after the units are written, so every break above leaves it at the
        // sequence's lead.
        source += extra + 1;
    }
    *sourceStart = reinterpret_cast<const char*>(source);
    *targetStart = target;
    return result;
}

bool IsLegalUtf8Sequence(const unsigned char* bytes, int length)
{
    // Checks that each trailing byte is 0x80 to 0xBF, then limits the second byte for four leads.
    // E0 needs A0 or more (no overlong 3-byte form) and ED at most 9F (no surrogates). F0 needs 90
    // or more (no overlong 4-byte form) and F4 at most 8F (nothing above U+10FFFF).
    if (length < 1 || length > 4)
        return false;
    for (int i = 1; i < length; ++i)
    {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return false;
    }
    const unsigned char lead = bytes[0];
    if (length >= 2)
    {
        const unsigned char second = bytes[1];
        switch (lead)
        {
        case 0xE0:
            if (second < 0xA0)
                return false;
            break;
        case 0xED:
            if (second > 0x9F)
                return false;
            break;
        case 0xF0:
            if (second < 0x90)
                return false;
            break;
        case 0xF4:
            if (second > 0x8F)
                return false;
            break;
        default:
            break;
        }
    }
    // 0x80 to 0xBF cannot lead, and C0 and C1 could only start overlong 2-byte forms; F5 and up
    // would lie above U+10FFFF.
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    return lead < 0xF5;
}

std::u16string FileNameBytesToUtf16(const char* bytes, std::size_t count)
{
    std::u16string text;
    text.reserve(count);
    const char* source = bytes;
    const char* const end = bytes + count;
    while (source < end)
    {
        // One character at a time, so that a byte that starts no well-formed sequence costs
        // only itself and the text after it still reads as text.
        const auto lead = static_cast<unsigned char>(*source);
        const int length = TrailingBytes(lead) + 1;
        if (length <= end - source && IsLegalUtf8Sequence(reinterpret_cast<const unsigned char*>(source), length))
        {
            char16_t units[2];
            char16_t* target = units;
            const char* next = source;
            // Two units hold any code point up to U+10FFFF. If the converter refuses the sequence,
            // its lead byte is escaped like any other.
            if (Utf8ToUtf16(&next, source + length, &target, units + 2, UtfMode::Strict) == UtfOk)
            {
                text.append(units, static_cast<std::size_t>(target - units));
                source = next;
                continue;
            }
        }
        // Example: bytes 66 FF 6F give 'f', U+DCFF, 'o'; a lead such as E2 whose sequence is cut
        // short is escaped alone, and the bytes after it are read afresh.
        text.push_back(static_cast<char16_t>(kEscapeBase + lead));
        ++source;
    }
    return text;
}

bool IsEscapedByteAt(const char16_t* text, std::size_t i)
{
    // A high surrogate before text[i] makes it the low half of a pair: U+10080 is D800 DC80, whose
    // second unit lies in the escape range yet stands for no byte.
    return IsEscapeUnit(text[i]) && !(i > 0 && text[i - 1] >= kHighFirst && text[i - 1] <= kHighLast);
}

bool Utf16ToFileNameBytes(const char16_t* text, std::size_t count, std::string& bytes)
{
    bytes.clear();
    // No unit yields more than 3 bytes: a pair gives 4 for 2 units, and an escape gives 1.
    bytes.reserve(count * 3);
    std::size_t i = 0;
    while (i < count)
    {
        const char16_t unit = text[i];
        if (IsEscapeUnit(unit))
        {
            bytes.push_back(static_cast<char>(unit - kEscapeBase));
            ++i;
            continue;
        }
        // A high surrogate takes the next unit along; the converter joins them when that unit is a
        // low surrogate and refuses them otherwise. So a pair whose second half lies in the escape
        // range converts as one character, never as a byte.
        const std::size_t units = (unit >= kHighFirst && unit <= kHighLast && i + 1 < count) ? 2 : 1;
        char buffer[4];
        char* target = buffer;
        const char16_t* source = text + i;
        // Strict: any other lone surrogate has no bytes.
        if (Utf16ToUtf8(&source, text + i + units, &target, buffer + sizeof buffer, UtfMode::Strict) != UtfOk)
        {
            // bytes is emptied on failure, so the caller never sees a partial name.
            bytes.clear();
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(target - buffer));
        i += units;
    }
    // The round trip catches escapes that spell UTF-8 together: DCC3 DCA9 gives bytes C3 A9, which
    // read back as U+00E9, not as the two escapes.
    if (FileNameBytesToUtf16(bytes.data(), bytes.size()).compare(0, std::u16string::npos, text, count) != 0)
    {
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace QK
