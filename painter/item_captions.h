// The sample texts a report item shows in its three rows: the field-name captions (<ARegion ...)
// and the test values, converted by the engine root library's FSIZE and ZVV so that they look
// exactly as the engine prints them.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace zolva::painter {

// The root library's two entries as the captions call them.
class CaptionEngine {
public:
    virtual ~CaptionEngine();
    // Both entries can be called; otherwise why not.
    virtual bool HasEntries(QString* why) const = 0;
    virtual void Fsize(const char* format8, std::int16_t* type, std::int16_t* internalLength, std::int16_t* formatWidth,
                       std::int16_t* displayLength, std::int16_t* decimals) = 0;
    // The display text of the value in the format (without its parentheses), at most capacity
    // characters; answers the length written.
    virtual int Zvv(const void* value, const char* format, char* text, int capacity) = 0;
};

// The engine's root library loaded in this process (through CZOLVA).
CaptionEngine& RootCaptionEngine();
// The engine the captions use; the root library unless another is set. Answers the one it
// replaces; null puts the root library back.
CaptionEngine* SetCaptionEngine(CaptionEngine* engine);
CaptionEngine& CurrentCaptionEngine();

using CaptionTriple = std::array<QString, 3>;

// <A, <B, <C and the name with every upper-case letter after the first made lower case.
CaptionTriple FieldNameCaptions(const QString& fieldName);

// The format's size as FSIZE answers it; type 0 when the text is no format or the library
// cannot be used.
struct FormatSize {
    std::int16_t type = 0;
    std::int16_t internalLength = 0;
    std::int16_t length = 0;
    std::int16_t decimals = -1;
};
FormatSize SizeOfFormat(const QString& format);

// Numeric display: not alphanumeric and no date bits (a format FSIZE leaves alone is not numeric).
bool IsNumericFormat(const QString& format);

// The three test values of the format; the field-name captions of fieldName when the root
// library lacks an entry (told once, by TestCaptionNotice, and the entry is never called).
CaptionTriple TestDataCaptions(const QString& format, const QString& fieldName);

// Why the test values are field names; empty while the library serves them.
QString TestCaptionNotice();

}  // namespace zolva::painter
