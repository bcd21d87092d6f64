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

    // The number formats of the style sheet writer.
    static void AppendFixed(QString& text, double value, int decimals);
    static void AppendInteger(QString& text, std::int16_t value);

protected:
    QString name_;
};

}  // namespace zolva::request
