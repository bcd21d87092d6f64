// The painter's clipboard benchmark: 500 column items copied into the item archive and pasted
// back into a canvas, timed end to end against the 100 ms goal.
#include "painter/column_items.h"
#include "painter/item_archive.h"
#include "painter/report_canvas.h"
#include "shell/field_list.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace zolva::painter;
using zolva::shell::CZolField;

// The least canvas the items need: fields to bind, no layout.
class BenchCanvas : public CReportCanvas {
public:
    CPrinterDC& GetPrinterDC() override { return dc; }
    bool ShowsTestData() const override { return false; }
    void RequestRecalc() override {}
    void Repaint() override {}
    void RepaintPanes() override {}
    int GetReportHGrid() const override { return 0; }
    int GetReportVGrid() const override { return 0; }
    int GetColumnTotalMode() const override { return 1; }
    void SetColumnTotalMode(int) override {}
    bool ShowsRowTotals() const override { return false; }
    void SetShowRowTotals(bool) override {}
    int GetRowTotalGroup() const override { return 1; }
    int GetLayoutMode() const override { return 0; }
    bool SingleLineVerbTitles() const override { return false; }
    bool UsesCustomPlacement() const override { return false; }
    bool InCurrentAcrossGroup(const CColumnItem&) const override { return false; }
    bool ShowPrinterColors() const override { return true; }
    bool ShowBoundaries() const override { return false; }
    bool HeadingCenter() const override { return false; }
    bool FootingCenter() const override { return false; }
    bool FootingBottom() const override { return false; }
    QString DataDescriptionName() const override { return QStringLiteral("BENCH"); }
    std::vector<CColumnItem*> Columns() const override { return {}; }
    bool IsSuspended() const override { return true; }
    bool IsZooming() const override { return false; }
    void SelectItem(CReportItem*) override {}
    void ForgetItem(CReportItem*) override {}
    int PageBodyWidth() const override { return 600; }
    CReportItem* DraggedItem() const override { return nullptr; }
    // Finds this canvas's own field equal in value to the one read, so an item copied from one
    // canvas can be bound to the other's object. The first match wins, the flag is ignored, and
    // the pointer stays owned by fields; null means no match.
    CZolField* MatchField(const CZolField& read, bool) override
    {
        for (const auto& f : fields) {
            if (*f == read)
                return f.get();
        }
        return nullptr;
    }
    void TakeFocus() override {}
    CPrinterDC dc;
    // Owns the fields that main hands to the items as plain pointers, so entries must not be
    // removed while items use them.
    std::vector<std::unique_ptr<CZolField>> fields;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kItems = 500;
    // Declared before items and copies, so both canvases are destroyed after the items that were
    // given pointers to them.
    BenchCanvas source, target;
    // Both canvases get equal but separate fields. Odd numbers are D12.2 and even ones A12: FIELD7
    // is D12.2, FIELD8 is A12.
    for (BenchCanvas* canvas : {&source, &target}) {
        for (int i = 0; i < 50; ++i)
            canvas->fields.push_back(std::make_unique<CZolField>(
                QStringLiteral("FIELD%1").arg(i), QString(), i % 2 ? QStringLiteral("D12.2") : QStringLiteral("A12"),
                QString(), i % 2 ? 3 : 6, 0));
    }
    const LOGFONT font = PrinterFont(QStringLiteral("Courier"), 10);
    std::vector<std::unique_ptr<CColumnItem>> items;
    for (int i = 0; i < kItems; ++i) {
        // The 50 fields are used in turn: item 73 takes FIELD23.
        CZolField* field = source.fields[static_cast<std::size_t>(i % 50)].get();
        // Every fifth item is a By item with a subhead and a subtotal, which makes 100 of them
        // beside 400 Sum items. Their field numbers are multiples of 5, odd and even, so both
        // formats occur among them.
        if (i % 5 == 0) {
            auto by = std::make_unique<CByItem>(&source, field, font, 0, kWhiteColor);
            by->AddSubhead();
            by->AddSubtotal(false);
            items.push_back(std::move(by));
        } else {
            items.push_back(std::make_unique<CSumItem>(&source, field, font, 0, kWhiteColor));
        }
    }
    // Started only now, so that making the fields, the font and the items is not part of the time.
    const auto start = std::chrono::steady_clock::now();
    std::size_t bytes = 0;
    int pasted = 0;
    // Keeps the pasted items alive until the clock has been read, so their destruction is not
    // timed.
    std::vector<std::unique_ptr<CColumnItem>> copies;
    for (const auto& item : items) {
        const QByteArray block = BuildClipboardBlock(QStringLiteral("BENCH"), *item);
        bytes += static_cast<std::size_t>(block.size());
        QString why;
        // A null result is just not counted; the loop goes on and the missing item shows in the
        // total.
        if (std::unique_ptr<CColumnItem> copy = ReadClipboardItem(block, target, &why)) {
            copies.push_back(std::move(copy));
            ++pasted;
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // "met" needs both the time and all 500 items, while the exit status looks at the items alone:
    // 120 ms with 500 pasted prints "missed" and still returns 0.
    std::printf("copy and paste of %d column items: %.1f ms (%zu archive bytes, %d pasted); goal under 100 ms: %s\n",
                kItems, ms, bytes, pasted, ms < 100.0 && pasted == kItems ? "met" : "missed");
    return pasted == kItems ? 0 : 1;
}
