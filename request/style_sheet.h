// The style sheet that belongs to a painted request: its name, the engine's parse of it and the
// printer it was parsed for; the page settings of the parse; the writing of the sheet's file.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "platform/records/style_records.h"
#include "request/style_records.h"
#include "shell/field_list.h"

namespace zolva::request {

using shell::CObject;

class CReportStyleSheet : public CObject {
public:
    CReportStyleSheet();
    ~CReportStyleSheet() override;
    CReportStyleSheet(const CReportStyleSheet&) = delete;
    CReportStyleSheet& operator=(const CReportStyleSheet&) = delete;

    // Releases the parse and asks the engine for its printer's names (a printer without a
    // driver is "PRINTER").
    void RefreshPrinterNames();
    // A new parse of the sheet of that name for the engine's printer; 1 when the engine
    // reports no error. The parse stays in both cases, until the next one.
    int ParseStyleSheetFile(const QString& name);
    void FreeParse();
    bool HasParse() const { return parse_ != nullptr; }
    const engine::style::SSSHEET* GetParse() const { return parse_; }
    // The engine's reason when the last parse failed ("" when it did not).
    QString GetParseError() const;
    const QString& GetDeviceName() const { return device_; }
    const QString& GetDriverName() const { return driver_; }
    const QString& GetPortName() const { return port_; }

    // The page block of the parse: units (1 inches; the engine's other codes 0 points, 2
    // centimetres; 1 without a parse), squeeze, orientation, paper index, margins in points.
    std::int16_t GetUnits() const { return parse_ != nullptr ? parse_->units : 1; }
    std::int16_t GetSqueeze() const { return parse_ != nullptr ? parse_->squeeze : 0; }
    std::int16_t GetOrientation() const { return parse_ != nullptr ? parse_->orientation : 0; }
    std::int16_t GetPageSize() const { return parse_ != nullptr ? parse_->pageSize : 0; }
    std::int16_t GetTopMargin() const { return parse_ != nullptr ? parse_->topMargin : 0; }
    std::int16_t GetBottomMargin() const { return parse_ != nullptr ? parse_->bottomMargin : 0; }
    std::int16_t GetLeftMargin() const { return parse_ != nullptr ? parse_->leftMargin : 0; }
    std::int16_t GetRightMargin() const { return parse_ != nullptr ? parse_->rightMargin : 0; }

    // Points in page units: 0 inches, 1 centimetres, any other points.
    static float PointsToPageUnits(float points, std::int16_t units);

    // The style sheet's name without extension; empty when the request names none.
    const QString& GetName() const { return name_; }
    void SetName(const QString& name) { name_ = name; }

    // Writes the text to the sheet's file: "temp.sty" in the directory for an empty name; the
    // name with ".sty" in the first directory of the engine's search path for the name zolshell
    // in any case, in the directory when that cannot be written; else the name with ".sty" in
    // the directory. One separator joins directory and file. Written to a temporary file and
    // renamed over the old one, in the OEM character set, lines ending in CR LF. 1 written, 0
    // not (nothing is changed then).
    int SaveStyleSheet(const QString& text, const QString& directory);

    // The number formats of the style sheet writer.
    static void AppendFixed(QString& text, double value, int decimals);
    static void AppendInteger(QString& text, std::int16_t value);

protected:
    QString name_;
    engine::style::SSSHEET* parse_ = nullptr;
    QString device_, driver_, port_;
};

// A query for the best style node of a thing of the request, on a style sheet's parse.
class CStyleSelector {
public:
    explicit CStyleSelector(const CReportStyleSheet* sheet, std::int16_t type = -1);
    // Every selector word any, then TYPE.
    void Reset(std::int16_t type);
    std::int16_t& Word(int index) { return query_.selector[index]; }
    void SetColumnReference(std::int16_t kind, std::int16_t number);
    // The node found: the best match, or the sheet's root with its defaults.
    const engine::style::SSNODE* FindNode() const;

    void ReadFontColor(CFontColor& font) const;
    void ReadFontColorSize(LogFont& font, std::uint32_t& color, std::int16_t& size) const;
    void ReadStyle(CFontColor& font, CBackColor& back) const;
    void ReadGridBackground(CBackColor& back) const;

private:
    const CReportStyleSheet* sheet_;
    engine::style::SSNODE query_{};
};

}  // namespace zolva::request
