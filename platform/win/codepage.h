// OEM (code page 437) and ANSI (code page 1252) character sets, converted to
// each other and to UTF-8 (the encoding of Qt strings) with the Windows rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zolva::win {

// The character written for one that the target set lacks and that has no
// similar character there; Windows uses '?' for both code pages.
inline constexpr char kDefaultChar = '?';

// Conversions between the two single-byte sets map byte for byte: a line
// keeps its length. A character the target lacks becomes a similar one (an
// accented letter its base letter, a typographic quote a plain one) or
// kDefaultChar. NUL and 0x01-0x7F stay themselves.

// The Windows shapes: convert the zero-terminated src into dst, which may be
// src itself and must hold strlen(src) + 1 bytes. False when either is null.
bool AnsiToOem(const char* src, char* dst);
bool OemToAnsi(const char* src, char* dst);

// Convert exactly length bytes (NULs included) from src into dst, which may
// be src itself. False when either is null and length is not 0.
bool AnsiToOemBuff(const char* src, char* dst, std::size_t length);
bool OemToAnsiBuff(const char* src, char* dst, std::size_t length);

std::string ansiToOem(std::string_view ansi);
std::string oemToAnsi(std::string_view oem);
void ansiToOemInPlace(std::string& text);
void oemToAnsiInPlace(std::string& text);

// To UTF-8: every byte is one code point. From UTF-8: one byte per code
// point, unknown code points replaced as above, and each malformed sequence
// replaced by one kDefaultChar.
std::string oemToUtf8(std::string_view oem);
std::string utf8ToOem(std::string_view utf8);
std::string ansiToUtf8(std::string_view ansi);
std::string utf8ToAnsi(std::string_view utf8);

// Empty when both code pages were loaded through iconv; otherwise why not.
// Without them every byte above 0x7F converts to kDefaultChar.
const std::string& codePageError();

}  // namespace zolva::win
