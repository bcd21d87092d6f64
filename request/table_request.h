// The request of one painter window: its lines and, once parsed, the model of the request on
// the style sheet that belongs to it.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

#include "request/request_model.h"
#include "request/request_text.h"
#include "request/style_sheet.h"

namespace zolva::qnparse {
class RequestTree;
}
namespace zolva::schema {
class CMASTERFILE;
}

namespace zolva::request {

class CTableRequest : public CReportStyleSheet {
public:
    // The page blocks, in their order.
    enum : int { kTableHeading = 0, kTableFooting = 1, kPageHeading = 2, kPageFooting = 3 };
    // The break styles, in their order.
    enum : int { kSubhead = 0, kSubfoot = 1, kSubtotal = 2, kRecap = 3, kUnderline = 4, kSkipLine = 5 };
    // The text cursors.
    enum : int { kComputeCursor = 0, kRecapCursor = 1, kWhenCursor = 2, kWhereCursor = 3, kGeneralCursor = 4 };
    // Column-total modes.
    enum : std::int16_t { kColumnTotal = 0, kListedColumnTotal = 1, kNoTotal = 2 };
    // Print modes.
    enum : std::int16_t { kOffline = 0, kOnline = 1, kPrintNotGiven = 2, kReportOut = 3 };

    // Keeps a copy of the lines, every line shorter than 80 characters padded with blanks to 80;
    // the caller's lines are never changed. The field list is the painter window's.
    CTableRequest(const QStringList& lines, CFileFieldList* fieldList);
    ~CTableRequest() override;
    CTableRequest(const CTableRequest&) = delete;
    CTableRequest& operator=(const CTableRequest&) = delete;

    // Reads the request into the model, showing the painter's warning for what it refuses;
    // nonzero on success. A request is parsed once: a second call answers 0.
    int ParseTableRequest();

    // Parses the request's style sheet for the engine's printer and reads its styles into the
    // model (page blocks, break styles, heading elements, columns, images); 1 when read, 0 when
    // the engine refused the sheet (the model is then unchanged; GetParseError says why).
    int LoadStyleSheet();
    // The styles of a column by its reference (kind 0 printed, 2 BY, 3 verb, 4 row total);
    // true when the DATA node found carries that reference itself.
    bool ReadColumnStyle(CEntryStyle& entry, std::int16_t kind, std::int16_t number) const;
    void ReadBlockStyle(CFontColor& font, CBackColor& back, std::int16_t type, std::int16_t by) const;
    void ReadElementStyles(std::int16_t by, std::int16_t type, CHeadingElementList& elements,
                           CStyleSelector& selector) const;

    const QStringList& GetLines() const { return lines_; }
    const QString& GetFileName() const { return fileName_; }
    std::int16_t GetPrintMode() const { return printMode_; }
    const QString& GetReportOutName() const { return reportOutName_; }
    const QString& GetReportOutExtension() const { return reportOutExtension_; }
    std::int16_t GetSqueezeSetting() const { return squeeze_; }
    std::int16_t GetPageNumbers() const { return pageNumbers_; }
    bool IsHeadingCenter() const { return headingCenter_ != 0; }
    bool IsFootingCenter() const { return footingCenter_ != 0; }
    bool IsFootingBottom() const { return footingBottom_ != 0; }
    int GetLastFieldPosition() const { return lastField_; }
    // The data description's fields were read again: this many lead the field list now.
    void SetLastFieldPosition(int count) { lastField_ = count; }
    bool HasAggregateVerb() const { return aggregateSeen_ != 0; }
    bool HasPerLevelSubtotal() const { return perLevelSubtotal_ != 0; }
    bool HasRowTotal() const { return rowTotal_ != 0; }
    bool HasListedTotals() const { return listedTotals_ != 0; }
    bool EndsWithRun() const { return endsWithRun_ != 0; }
    std::int16_t GetColumnTotalMode() const { return columnTotalMode_; }
    CFileFieldList* GetFieldList() const { return fieldList_; }

    std::array<CHeadingBlock, 4> pageBlocks;
    CEntryStyle rowTotalStyle;
    std::array<CFontColor, 6> breakFonts;
    std::array<CBackColor, 6> breakBacks;
    COwningList<CReportImage> images;
    COwningList<CVerbGroup> verbGroups;
    CConditionList conditions;
    CHoldSpec output;
    CPageSettings pageSettings;

    // The FOR fields of the groups (a group does not destroy its own).
    std::vector<std::unique_ptr<CForField>> forFields;

private:
    friend class RequestWalk;

    QStringList lines_;
    CFileFieldList* fieldList_ = nullptr;
    std::array<TextCursor, 5> cursors_{};
    QString fileName_;
    std::int16_t parsed_ = 0;
    std::int16_t singularSeen_ = 0;
    std::int16_t aggregateSeen_ = 0;
    std::int16_t perLevelSubtotal_ = 0;
    std::int16_t rowTotal_ = 0;
    std::int16_t listedTotals_ = 0;
    std::int16_t headingCenter_ = 0;
    std::int16_t footingCenter_ = 0;
    std::int16_t footingBottom_ = 0;
    std::int16_t endsWithRun_ = 0;
    std::int16_t columnTotalMode_ = kNoTotal;
    int lastField_ = 0;
    std::unique_ptr<schema::CMASTERFILE> masterFile_;
    std::int16_t printMode_ = kPrintNotGiven;
    QString reportOutName_;
    QString reportOutExtension_;
    std::int16_t squeeze_ = 1;
    std::int16_t pageNumbers_ = 3;
};

}  // namespace zolva::request
