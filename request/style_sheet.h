// The style sheet that belongs to a painted request: its name, the engine's parse of it and the
// printer it was parsed for; the page settings of the parse; the writing of the sheet's file.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "shell/field_list.h"

namespace zolva::request {

class CReportStyleSheet : public CObject {
public:
    CReportStyleSheet();
    ~CReportStyleSheet() override;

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
};

}  // namespace zolva::request
