// Headings as the rich-text control holds them: a heading's elements turned into lines with
// one font index per character (marks applied), and the control's content block read back
// into the heading's text and its elements.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/richedit/text_block.h"
#include "request/request_model.h"

namespace zolva::request {

// The lines a heading may hold in the editor; kMaxLineChars (text_block.h) limits a line.
inline constexpr int kHeadingMaxLines = 57;

struct HeadingLines {
    std::vector<std::string> lines;  // code page 1252 bytes, as in the block
    std::vector<richedit::LineFormat> formats;
};

// The lines and line formats of the elements. The font records the elements need are found
// in fonts or added to it (index 0 is the default record and stays first). Lines past
// kHeadingMaxLines are dropped, characters past kMaxLineChars cut.
HeadingLines BuildHeadingLines(const CHeadingElementList& elements, std::vector<richedit::FontRecord>& fonts);

// The font record of an element: its style bits, the field bit for a field element, its size,
// colour and face.
richedit::FontRecord FontRecordOf(const CHeadingElement& element);
// A record as a logical font at pixelsPerInch (vertical); strike-out is not carried back.
LogFont LogFontOf(const richedit::FontRecord& font, int pixelsPerInch);
// A logical font and colour at pixelsPerInch as the record the control applies.
richedit::FontRecord FontRecordOf(const LogFont& font, std::uint32_t colour, int pixelsPerInch);

// Reads a content block: its lines, the text (lines joined by CR LF) and, when the block is
// formatted, its elements (appended to elements); without the marker line one text element a
// line in the default font. Never reads past the block.
void ReadHeadingBlock(std::span<const std::uint8_t> block, int pixelsPerInch, QStringList& lines, QString& text,
                      CHeadingElementList& elements);

// The field name of a selected text: a less-than sign with only blanks before it, the name
// up to the first blank with only blanks after that; a prefix operator ("AVE.") is dropped.
// False when the text is not one field reference.
bool FieldNameOfSelection(const QString& selected, QString& name);

}  // namespace zolva::request
