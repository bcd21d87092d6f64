// The encoding of encrypted procedures and data descriptions: a reversible encoding of a file's
// bytes behind a 64-byte header that carries the engine's marks (8C at offsets 21 and 56; 8A, or
// 8B for a data description, at 36 and 62), so that the workbench sees a file is encrypted.
// Header-only, so that the master-file reader uses the same code as the engine program.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zolva::engine {

inline constexpr std::size_t kEncryptedHeaderSize = 64;
inline constexpr std::string_view kEncryptedMagic{"ZOLVA ENCRYPTED\x1A", 16};
inline constexpr unsigned char kEncryptedMark = 0x8C;
inline constexpr unsigned char kProcedureMark = 0x8A;
inline constexpr unsigned char kDescriptionMark = 0x8B;

namespace encryption_detail {

inline std::uint32_t checksum(std::string_view bytes)
{
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// The bytes are combined with a stream made from their length, so that equal files of
// different lengths do not share their encoding.
inline void applyStream(std::string& bytes, std::size_t from, std::uint32_t length)
{
    std::uint32_t state = 0x5A17C3E9u ^ (length * 2654435761u);
    for (std::size_t i = from; i < bytes.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ (state & 0xFF));
    }
}

inline void putWord(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::uint32_t getWord(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]))
                 << (8 * i);
    return value;
}

}  // namespace encryption_detail

// True when the bytes begin with the header of an encrypted file.
inline bool isEncryptedText(std::string_view bytes)
{
    if (bytes.size() < kEncryptedHeaderSize || !bytes.starts_with(kEncryptedMagic))
        return false;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    return at(21) == kEncryptedMark && at(56) == kEncryptedMark && at(36) == at(62) &&
           (at(36) == kProcedureMark || at(36) == kDescriptionMark);
}

// The encrypted form of a file's bytes; description: a data description (else a procedure).
inline std::string encryptText(std::string_view plain, bool description)
{
    using namespace encryption_detail;
    std::string bytes(kEncryptedHeaderSize, '\0');
    bytes.replace(0, kEncryptedMagic.size(), kEncryptedMagic);
    const auto length = static_cast<std::uint32_t>(plain.size());
    putWord(bytes, 16, length);
    bytes[20] = 1;  // the version of the encoding
    bytes[21] = static_cast<char>(kEncryptedMark);
    putWord(bytes, 24, checksum(plain));
    bytes[36] = bytes[62] = static_cast<char>(description ? kDescriptionMark : kProcedureMark);
    bytes[56] = static_cast<char>(kEncryptedMark);
    bytes.append(plain);
    applyStream(bytes, kEncryptedHeaderSize, length);
    return bytes;
}

// The plain bytes of an encrypted file, or none when its header or its bytes are damaged.
inline std::optional<std::string> decryptText(std::string_view encrypted)
{
    using namespace encryption_detail;
    if (!isEncryptedText(encrypted) || encrypted[20] != 1)
        return std::nullopt;
    const std::uint32_t length = getWord(encrypted, 16);
    if (encrypted.size() - kEncryptedHeaderSize != length)
        return std::nullopt;
    std::string bytes(encrypted);
    applyStream(bytes, kEncryptedHeaderSize, length);
    bytes.erase(0, kEncryptedHeaderSize);
    if (checksum(bytes) != getWord(encrypted, 24))
        return std::nullopt;
    return bytes;
}

// What a reader of procedures and data descriptions works on: the bytes as they are, or the
// plain bytes of an encrypted file (none when it is damaged).
inline std::optional<std::string> readableText(std::string bytes)
{
    if (!isEncryptedText(bytes))
        return bytes;
    return decryptText(bytes);
}

}  // namespace zolva::engine
