// wsprintfA: the Windows formatter, written out here because its rules are
// not printf's: 'l' means 32 bits (a Windows long), there are no floating
// point conversions, and the output stops at 1024 bytes including the NUL.
//
// Conversions: %c %C %d %i %u %x %X %p %s %S and %%, with the flags '-'
// (left-align), '0' (zero padding) and '#' (0x prefix for hex), a width, a
// precision (".n": at most n characters of a string, at least n digits of a
// number) and the size prefixes 'h' (16 bits; narrow for strings and
// characters) and 'l' (32 bits; UTF-16 for strings and characters). An
// unknown conversion character is copied to the output.
#include <windows.h>

#include <cstdarg>
#include <cstring>

#include "call_faults.h"

namespace {

constexpr size_t kMaxOutput = 1024;  // bytes, including the terminating NUL

class Output {
public:
    explicit Output(char* buffer) : m_buffer(buffer) {}
    void Put(char c)
    {
        if (m_count < kMaxOutput - 1) m_buffer[m_count++] = c;
    }
    void Repeat(char c, int times)
    {
        for (int i = 0; i < times; ++i) Put(c);
    }
    int Finish()
    {
        m_buffer[m_count] = '\0';
        return static_cast<int>(m_count);
    }

private:
    char* m_buffer;
    size_t m_count = 0;
};

struct Conversion {
    bool leftAlign = false;
    bool zeroPad = false;
    bool alternate = false;
    int width = 0;
    int precision = -1;  // none
    char size = 0;       // 0, 'h' or 'l'
};

// Writes `body` (already converted) padded to the width. `prefix` (sign or
// "0x") goes before zero padding, as printf does it.
void Emit(Output& out, const Conversion& conversion, const char* prefix, const char* body, int bodyLength)
{
    const int prefixLength = static_cast<int>(std::strlen(prefix));
    const int padding = conversion.width > prefixLength + bodyLength ? conversion.width - prefixLength - bodyLength : 0;
    if (!conversion.leftAlign && !conversion.zeroPad) out.Repeat(' ', padding);
    for (int i = 0; i < prefixLength; ++i) out.Put(prefix[i]);
    if (!conversion.leftAlign && conversion.zeroPad) out.Repeat('0', padding);
    for (int i = 0; i < bodyLength; ++i) out.Put(body[i]);
    if (conversion.leftAlign) out.Repeat(' ', padding);
}

void EmitNumber(Output& out, const Conversion& conversion, uint64_t magnitude, bool negative, unsigned base, bool upper,
                const char* prefix)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = digits[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    char body[64];
    int length = 0;
    const int minimum = conversion.precision > 0 ? (conversion.precision < 40 ? conversion.precision : 40) : 0;
    for (int i = count; i < minimum; ++i) body[length++] = '0';
    while (count > 0) body[length++] = reversed[--count];
    Emit(out, conversion, negative ? "-" : prefix, body, length);
}

// A string of 16-bit units (a %ls argument): characters outside ASCII become '?'.
void EmitWide(Output& out, const Conversion& conversion, const uint16_t* text)
{
    char narrow[kMaxOutput];
    int length = 0;
    const int limit = conversion.precision >= 0 ? conversion.precision : static_cast<int>(kMaxOutput) - 1;
    for (; text[length] != 0 && length < limit && length < static_cast<int>(kMaxOutput) - 1; ++length)
        narrow[length] = text[length] < 0x80 ? static_cast<char>(text[length]) : '?';
    Emit(out, conversion, "", narrow, length);
}

}  // namespace

extern "C" int __cdecl wsprintfA(LPSTR buffer, LPCSTR format, ...)
{
    NoteCall("wsprintfA");
    if (!buffer) return 0;
    Output out(buffer);
    if (!format) return out.Finish();
    va_list args;
    va_start(args, format);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out.Put(*p);
            continue;
        }
        ++p;
        Conversion conversion;
        for (;; ++p) {
            if (*p == '-')
                conversion.leftAlign = true;
            else if (*p == '0')
                conversion.zeroPad = true;
            else if (*p == '#')
                conversion.alternate = true;
            else
                break;
        }
        while (*p >= '0' && *p <= '9') {
            if (conversion.width < 10000) conversion.width = conversion.width * 10 + (*p - '0');
            ++p;
        }
        if (*p == '.') {
            conversion.precision = 0;
            for (++p; *p >= '0' && *p <= '9'; ++p)
                if (conversion.precision < 10000) conversion.precision = conversion.precision * 10 + (*p - '0');
        }
        if (*p == 'l' || *p == 'h') conversion.size = *p++;
        if (*p == '\0') break;  // a lone '%' at the end prints nothing

        switch (*p) {
        case 'd':
        case 'i': {
            // Windows int and long are both 32 bits; 'h' narrows to 16.
            int32_t value = va_arg(args, int32_t);
            if (conversion.size == 'h') value = static_cast<int16_t>(value);
            const bool negative = value < 0;
            const uint64_t magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(static_cast<int64_t>(value))
                                                : static_cast<uint64_t>(value);
            EmitNumber(out, conversion, magnitude, negative, 10, false, "");
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint32_t value = va_arg(args, uint32_t);
            if (conversion.size == 'h') value = static_cast<uint16_t>(value);
            const bool hex = *p != 'u';
            const char* prefix = (hex && conversion.alternate && value != 0) ? (*p == 'X' ? "0X" : "0x") : "";
            EmitNumber(out, conversion, value, false, hex ? 16 : 10, *p == 'X', prefix);
            break;
        }
        case 'p': {
            // A pointer as upper-case hex, all digits of its width.
            Conversion pointerSpec = conversion;
            pointerSpec.precision = static_cast<int>(sizeof(void*) * 2);
            const uintptr_t value = reinterpret_cast<uintptr_t>(va_arg(args, void*));
            EmitNumber(out, pointerSpec, value, false, 16, true, "");
            break;
        }
        case 'c':
        case 'C': {
            // Characters arrive promoted to int; 'l' (or %C) means a UTF-16 unit.
            const int value = va_arg(args, int);
            const bool wide = conversion.size == 'l' || (*p == 'C' && conversion.size != 'h');
            char c = static_cast<char>(value);
            if (wide) c = (value & 0xFFFF) < 0x80 ? static_cast<char>(value & 0x7F) : '?';
            Emit(out, conversion, "", &c, 1);
            break;
        }
        case 's':
        case 'S': {
            const bool wide = conversion.size == 'l' || (*p == 'S' && conversion.size != 'h');
            if (wide) {
                const uint16_t* text = va_arg(args, const uint16_t*);
                static const uint16_t kNullWide[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
                EmitWide(out, conversion, text ? text : kNullWide);
            } else {
                const char* text = va_arg(args, const char*);
                if (!text) text = "(null)";
                // Never read past the precision: the string need not end there.
                size_t length = 0;
                const size_t limit = conversion.precision >= 0 ? static_cast<size_t>(conversion.precision) : SIZE_MAX;
                while (length < limit && text[length]) ++length;
                Conversion stringSpec = conversion;
                stringSpec.zeroPad = false;
                Emit(out, stringSpec, "", text, static_cast<int>(length < kMaxOutput ? length : kMaxOutput));
            }
            break;
        }
        default:
            // "%%" and unknown conversions print the character itself.
            out.Put(*p);
            break;
        }
    }
    va_end(args);
    return out.Finish();
}
