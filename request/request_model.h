// The report painter's model of one TABLE request: the verb commands with their fields, the BY
// and ACROSS fields with their break clauses, the headings split into styled elements, the
// WHERE and IF lines and the ON TABLE phrases, on the style sheet that belongs to the request.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "request/for_rows.h"
#include "request/style_records.h"
#include "shell/field_list.h"

class CReportItem;  // a column item of the canvas; never owned here

namespace zolva::request {

using shell::CFileFieldList;
using shell::CObject;
using shell::CPainterObList;
using shell::CZolField;
using shell::CZolFieldList;
using shell::DeleteObListContents;

// The style part of every request entry.
class CEntryStyle : public CObject {
public:
    CFontColor dataFont;
    CReportItem* columnItem = nullptr;  // set when the model is rebuilt from the canvas
    std::int16_t sequence = 0;          // the column's place key from the style sheet
    CFontColor titleFont;
    CBackColor dataBack;
    CBackColor titleBack;
};

class CEntryBase : public CEntryStyle {
public:
    std::int16_t hasTitle = 0;
    QString title;  // the AS title without its quotes; commas separate title lines
};

class CFieldEntry : public CEntryBase {
public:
    CZolField* field = nullptr;  // the field of the data description; not owned
    std::int16_t notPrinted = 0;
};

// One field of a verb command.
class CVerbField : public CFieldEntry {
public:
    QString format;  // a reformat, or a COMPUTE format that differs from the field's own
    std::int16_t listedForTotal = 0;
    QString prefix;  // "SUM", "PCT.CNT" ...; empty when none
};

// One styled element of one heading line.
class CHeadingElement : public CObject {
public:
    CHeadingElement(std::int16_t line, std::int16_t item, const QString& mark, const QString& text, bool isField);
    CHeadingElement(const LogFont& font, std::uint32_t textColor, std::int16_t size, std::int16_t hGrid,
                    std::int16_t vGrid, std::uint32_t backColor, std::int16_t line, std::int16_t item,
                    const QString& mark, const QString& text, bool isField);

    std::int16_t GetLine() const { return line; }
    std::int16_t GetItem() const { return item; }
    const QString& GetMark() const { return mark; }
    const QString& GetText() const { return text; }
    bool IsField() const { return isField != 0; }
    LogFont GetFont() const { return font; }
    std::uint32_t GetTextColor() const { return textColor; }

    LogFont font;
    std::uint32_t textColor = 0;
    std::int16_t size = 10;
    std::int16_t hGrid = 0;
    std::int16_t vGrid = 0;
    std::uint32_t backColor = kWhite;
    std::int16_t line = 0;
    std::int16_t item = 0;
    QString mark;  // "<+n", "<-n" or "<n" of a mark element
    QString text;  // a text element's text or a field element's token as written
    std::int16_t isField = 0;
};

// Lists that destroy what they hold.
template <typename T>
class COwningList : public CPainterObList {
public:
    COwningList() = default;
    ~COwningList() override { DeleteObListContents(this); }
    T* Item(int index) const { return static_cast<T*>(GetAt(index + 1)); }
    void Append(T* item) { AddTail(item); }
};

using CHeadingElementList = COwningList<CHeadingElement>;

// One HEADING, FOOTING, SUBHEAD, SUBFOOT or subtotal statement.
class CHeadingText : public CObject {
public:
    enum : std::int16_t { kOuterLevels = 1, kOwnText = 2, kRecompute = 4, kMultiLines = 8 };
    std::int16_t flags = 0;
    QString text;       // the lines without quotes joined by "\r\n", or a subtotal's caption
    QString condition;  // "WHEN ..." or empty
    CHeadingElementList elements;
};

using CHeadingTextList = COwningList<CHeadingText>;

class CHeadingBlock {
public:
    CFontColor font;
    CHeadingTextList texts;
    CBackColor back;
};

class CRecapEntry : public CObject {
public:
    QString format;
    CZolField* field = nullptr;
    QString condition;
};

class CRecapBlock {
public:
    CFontColor font;
    COwningList<CRecapEntry> entries;
    CBackColor back;
};

class CBreakOption {
public:
    enum : std::int16_t { kRepage = 1 };
    std::int16_t flags = 0;
    std::int16_t present = 0;
    QString condition;
};

// One BY or ACROSS field.
class CSortField : public CFieldEntry {
public:
    CHeadingBlock subheads;
    CHeadingBlock subfoots;
    CHeadingBlock subtotals;
    CRecapBlock recaps;
    CBreakOption underline;
    CBreakOption skipLine;
    CBreakOption pageBreak;
    std::int16_t isAcross = 0;
    std::int16_t ascending = 1;
    std::int16_t merged = 0;  // repeats the previous verb command's BY field
    std::int16_t limit = 0;
    std::int16_t groupsOf = 0;
};

// The FOR field of a verb command with its rows, in request order; the canvas's FOR column
// takes the rows over when it is built.
class CForField : public CFieldEntry {
public:
    std::unique_ptr<CForRowArray> rows;
};

// One verb command with its phrases. The group does not destroy its FOR field.
class CVerbGroup : public CObject {
public:
    COwningList<CVerbField> verbFields;
    COwningList<CSortField> sortFields;
    CForField* forField = nullptr;
    std::int16_t aggregate = 0;
};

// One WHERE or IF selection line.
class CConditionLine : public CObject {
public:
    enum : std::int16_t { kWhere = 0, kIf = 1 };
    CConditionLine(std::int16_t kind, const QString& text) : kind(kind), text(text) {}
    CConditionLine(const CConditionLine& other) : CObject(), kind(other.kind), text(other.text) {}
    std::int16_t kind = kWhere;
    QString text;  // the whole phrase with its leading "WHERE ", "WHERE IF " or "IF "
};

using CConditionList = COwningList<CConditionLine>;

// The HOLD format words and codes.
int GetHoldFormatCode(const QString& word);  // exact case; -1 when none
QString GetHoldFormatWord(int code);         // empty when no row has it
QString GetHoldKindWord(int kind);           // HOLD, PCHOLD, SAVE, SAVB for 1-4

// The ON TABLE output phrase.
class CHoldSpec {
public:
    enum : std::int16_t { kNone = 0, kHold = 1, kPcHold = 2, kSave = 3, kSavb = 4 };
    void Reset();
    // The ON TABLE line the request writer puts into the request; empty when there is none.
    QString GetRequestText() const;

    std::int16_t kind = kNone;
    std::int16_t format = 0;
    QString name;
    std::int16_t append = 0;
};

// A report image of the style sheet, in the request's page units.
class CReportImage : public CObject {
public:
    CReportImage(const QString& fileName, float x, float y, float width, float height)
        : fileName_(fileName),
          x_(x),
          y_(y),
          width_(width),
          height_(height)
    {
    }
    const QString& GetFileName() const { return fileName_; }
    float GetX() const { return x_; }
    float GetY() const { return y_; }
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }

private:
    QString fileName_;
    float x_, y_, width_, height_;
};

// The page settings of a request, a painter's canvas or the program's default: the paper (a row
// of the painter's paper table), orientation, squeeze and the four margins in the units.
struct CPageSettings {
    std::int16_t paper = 0;
    bool landscape = false;
    bool squeeze = true;
    std::int16_t units = 0;  // 0 inches, 1 centimetres, 2 points
    float topMargin = 0.5f;
    float bottomMargin = 0.5f;
    float leftMargin = 0.5f;
    float rightMargin = 0.5f;
};

}  // namespace zolva::request
