// The light check of a field's USAGE and ACTUAL format texts (D12.2C, I8YYMD, A10, P8.2 ...):
// type letter, width, decimals, edit options and date format, or the reason it is malformed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zolva::schema {

struct FormatInfo {
    char type = 0;            // upper-case type letter: A I F D P (USAGE); A Z I F D P (ACTUAL)
    int width = 0;            // display width (USAGE) or stored length (ACTUAL)
    int decimals = 0;         // digits after the point; 0 when none are given
    std::string editOptions;  // upper-case edit option letters as written (USAGE of I F D P)
    std::string dateFormat;   // upper-case date components as written, e.g. YYMD (USAGE of A and I)

    bool operator==(const FormatInfo&) const = default;
};

struct FormatCheck {
    bool ok = false;
    FormatInfo info;              // valid when ok
    std::size_t errorOffset = 0;  // index of the offending character in the text
    std::string error;            // short upper-case reason when not ok
};

// USAGE: An, In, Fw.d, Dw.d, Pw.d with edit options after the width (D12.2C, I5S) or, for A and
// I, a date format whose digits fill the width (I8YYMD, A6MDY). Letters in either case.
FormatCheck checkUsage(std::string_view text);

// ACTUAL: An (text), Zw.d (zoned digits), I1/I2/I4/I8 (binary), F4, D8, Pn.d (packed, n bytes).
FormatCheck checkActual(std::string_view text);

}  // namespace zolva::schema
