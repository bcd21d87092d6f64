// The style sheet's name and the writing of its file.
#include "request/style_sheet.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

#include "platform/engineif/czolva.h"

namespace zolva::request {

CReportStyleSheet::CReportStyleSheet() = default;
CReportStyleSheet::~CReportStyleSheet() = default;

void CReportStyleSheet::AppendFixed(QString& text, double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    text += QString::fromLatin1(buffer);
}

void CReportStyleSheet::AppendInteger(QString& text, std::int16_t value)
{
    text += QString::number(value);
}

}  // namespace zolva::request
