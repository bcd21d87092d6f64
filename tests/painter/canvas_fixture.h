// What the canvas tests share: a request parsed on the sample application with its canvas built
// and laid out, and the parts an item has of a kind.
#pragma once

#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

#include "painter/column_items.h"
#include "painter/report_wnd.h"
#include "tests/request/request_fixture.h"

namespace zolva::painter::test {

struct CanvasOf {
    explicit CanvasOf(const QString& text, int repetitions = 1) : parsed(text)
    {
        if (parsed.result != 1)
            return;
        canvas = std::make_unique<CReportWnd>(parsed.request.get());
        canvas->noStyle = true;
        canvas->BuildCanvasFromRequest();
        canvas->SetRepetitions(repetitions);
        canvas->FlushRecalc();
        if (canvas->LayoutCount() == 0)
            canvas->Recalc();
    }
    bool ok() const { return canvas != nullptr; }
    // The column of the field, the first one when there are several.
    CColumnItem* column(const char* name) const
    {
        for (CColumnItem* c : canvas->DefaultColumns())
            if (c->GetFieldName() == QLatin1String(name))
                return c;
        return nullptr;
    }
    QString written() const
    {
        QString text;
        canvas->WriteTableRequest(text);
        return text;
    }
    request::test::ParsedRequest parsed;
    std::unique_ptr<CReportWnd> canvas;
};

// The parts the item draws, of one kind or of every kind (kAnyKind), in index order.
inline constexpr int kAnyKind = 1000;
inline std::vector<const CItemPart*> drawnBy(const CReportWnd& canvas, const CReportItem* item, int kind = kAnyKind)
{
    std::vector<const CItemPart*> out;
    for (const auto& part : canvas.Parts())
        if (part->owner == item && (kind == kAnyKind || part->captionIndex == kind))
            out.push_back(part.get());
    return out;
}

inline std::vector<const CItemPart*> heldBy(const CReportWnd& canvas, const CReportItem* item, int kind = kAnyKind)
{
    std::vector<const CItemPart*> out;
    for (const auto& part : canvas.Parts())
        if (part->Holder() == item && (kind == kAnyKind || part->captionIndex == kind))
            out.push_back(part.get());
    return out;
}

inline int countKind(const CReportWnd& canvas, int kind)
{
    return static_cast<int>(std::count_if(canvas.Parts().begin(), canvas.Parts().end(),
                                          [kind](const auto& part) { return part->captionIndex == kind; }));
}

}  // namespace zolva::painter::test
