// The request parse benchmark: 10,000 TABLE requests read by the painter (its grammar, the field
// list from the engine's parse of the master file, the walk into the model) beside the engine's
// own parse of the same text (REQCTL). It prints both times and their ratio.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/work_pool.h"
#include "engine/entry_points.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_terminal.h"
#include "platform/ui/message_box.h"
#include "request/table_request.h"

namespace {

using namespace zolva::engine;

// The first line of each request must end in the file name after a space, because the engine loop
// cuts the name from there. The requests are used in turn, so 10,000 rounds run each of the four
// 2,500 times.
const std::vector<std::vector<std::string>> kRequests{
    {"TABLE FILE SALES", "SUM UNITS AND REVENUE", "BY REGION SUB-TOTAL", "BY CITY SKIP-LINE", "BY PRODUCT", "END"},
    {"TABLE FILE SALES", "HEADING CENTER", "\"Sales by <REGION\"", "PRINT SALE_DATE PRODUCT UNITS UNIT_PRICE",
     "BY REGION NOPRINT", "BY STORE_CODE", "WHERE UNITS GT 2;", "END"},
    {"TABLE FILE LEDGER", "SUM AMOUNT QUANTITY AVE.AMOUNT", "BY BRANCH", "ACROSS ACCOUNT", "ON TABLE ROW-TOTAL",
     "ON TABLE COLUMN-TOTAL", "END"},
    {"TABLE FILE SALES", "SUM AVE.UNIT_PRICE AS 'Average,Price' MIN.UNIT_PRICE MAX.UNIT_PRICE CNT.PRODUCT",
     "BY CATEGORY", "END"},
};

// Keeps byte copies of the engine's blocks so that every parse can start from the same state. take
// appends to the list and is meant to be called once; restore writes into the live blocks, so
// their addresses do not change.
struct Snapshot {
    std::vector<std::pair<int, std::vector<std::byte>>> blocks;
    void take()
    {
        for (const SlotMapEntry& entry : engineSlotMap()) {
            const std::byte* block = slotBlock(engineSlots(), entry.slot);
            // Slots without a block are passed over, and the work pool is left out because
            // rtPoolReset handles it before each parse.
            if (block && entry.slot != kWorkPoolSlot)
                blocks.emplace_back(entry.slot, std::vector<std::byte>(block, block + entry.size));
        }
    }
    void restore() const
    {
        for (const auto& [slot, bytes] : blocks)
            std::copy(bytes.begin(), bytes.end(), slotBlock(engineSlots(), slot));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    setenv("ZOLPATH", ZOLVA_EXAMPLES, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    int boxes = 0;
    // Counts the boxes of both loops, although the total is printed on the painter's line.
    zolva::ui::setMessageBoxHandler([&boxes](const zolva::ui::MessageBoxRequest&) {
        ++boxes;
        return zolva::ui::IDOK;
    });
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;

    // Converted beforehand so that the painter's time holds no string conversion.
    std::vector<QStringList> texts;
    for (const auto& request : kRequests) {
        QStringList lines;
        for (const auto& line : request)
            lines << QString::fromStdString(line);
        texts.push_back(lines);
    }

    auto start = std::chrono::steady_clock::now();
    int painted = 0;
    for (int i = 0; i < count; ++i) {
        // A new field list for every request, so none is carried over from the round before.
        zolva::shell::CFileFieldList fields;
        zolva::request::CTableRequest request(texts[static_cast<size_t>(i) % texts.size()], &fields);
        painted += request.ParseTableRequest();
    }
    const double painter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Taken after the painter's loop, so the engine's rounds start from the blocks as that loop
    // left them.
    Snapshot pristine;
    pristine.take();
    setTerminalDestination(TerminalKind::memory);
    int parsed = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        pristine.restore();
        rtPoolReset();
        // A copy, because setRequestText takes the lines by move and kRequests must stay whole for
        // later rounds.
        std::vector<std::string> lines = kRequests[static_cast<size_t>(i) % kRequests.size()];
        const std::string& first = lines.front();
        // For "TABLE FILE SALES" the last space is at 10, so the name is the text from 11 on.
        engineBlock<FLDTAB>().setFileName(first.substr(first.rfind(' ') + 1));
        engineBlock<OUTKND>().setOutputKind(OUTKND::kScreen);
        // Read before the move below, after which first must not be used. For SALES it is 16, the
        // end of the first line, whose file name has just been set by hand.
        const size_t column = first.size();
        setRequestText(std::move(lines), 0, column);
        REQCTL();
        // A request counts as parsed when REQCTL leaves the error byte at 0.
        parsed += engineBlock<REQSTS>().errorByte() == 0 ? 1 : 0;
    }
    const double engine = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    closeTerminalDestination();

    std::printf("painter: %d of %d requests read in %.3f s (%d boxes)\n", painted, count, painter, boxes);
    std::printf("engine:  %d of %d requests parsed in %.3f s\n", parsed, count, engine);
    std::printf("ratio painter/engine: %.2f\n", engine > 0 ? painter / engine : 0.0);
    // Success depends only on every request being read by both sides; the times and the ratio do
    // not affect it.
    return painted == count && parsed == count ? 0 : 1;
}
