// The grid benchmark: 32,766 records of 20 columns opened, scrolled to the
// end and paged back 300 pages in a CTable view, beside a plain QTableView
// over a model that holds the same records in memory; and the heap each
// keeps for 1,000 to 32,766 records.
#include "shell/ctable.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using zolva::shell::CTable;

using namespace zolva::grid;

namespace {

// A record is 20 fields of 10 bytes, 200 bytes in all. The writer, the column offsets and the
// plain model all compute positions from these constants, so a new width needs changing only here,
// as long as the text still fits.
constexpr int kColumns = 20;
constexpr int kField = 10;
constexpr int kRecordSize = kColumns * kField;
constexpr int kRecords = 32766;
constexpr int kPagesBack = 300;

// The records as a data file would give them: field c of record r.
void makeRecord(std::int32_t r, std::byte* out)
{
    char* text = reinterpret_cast<char*>(out);
    // Clearing the record first gives the byte after each text's terminator a fixed value: a
    // letter and seven digits plus the zero take 9 of the 10 bytes.
    std::memset(text, 0, kRecordSize);
    // Record 1, column 2 holds 31 + 14 = 45, written as "C0000045". Values depend only on record
    // and column, so each way of loading shows the same cells.
    for (int c = 0; c < kColumns; ++c)
        std::snprintf(text + c * kField, kField, "%c%07d", 'A' + c, (r * 31 + c * 7) % 10000000);
}

// Both figures are needed: malloc serves large blocks, such as the plain model's buffer, from
// separate mappings that the first figure leaves out.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The grid's owner: answers fetches from the file.
class BenchTable : public CTable {
public:
    BenchTable()
    {
        // The columns lie end to end, so column 19 starts at byte 190, just where makeRecord
        // writes it.
        for (int c = 0; c < kColumns; ++c) {
            ColumnDescriptor& d = columns_[std::size_t(c)];
            d.type = kColumnText;
            d.access = kColumnReadOnly;
            d.width = kField;
            d.shown = 1;
            d.offset = std::int16_t(c * kField);
            d.length = kField;
            std::snprintf(d.title, sizeof d.title, "FIELD%02d", c);
        }
        m_tableDef.recordSize = kRecordSize;
        m_tableDef.columnCount = kColumns;
        // The definition points into this object's own array, so a table must stay where it was
        // built; openGrid therefore makes it on the heap and passes only the pointer on.
        m_tableDef.columns = columns_.data();
        m_tableDef.recordLimit = kRecords;
        m_tableDef.bufferSize = 65535;
    }
    Arg OnFetchRecords(Arg first, Arg end, Arg buffer, Arg) override
    {
        // The end is exclusive and the records are packed without gaps. A fetch of 3 to 6 writes
        // records 3, 4 and 5, the last one 400 bytes into the buffer, which must have room for all
        // 600.
        for (Arg r = first; r < end; ++r)
            makeRecord(std::int32_t(r), reinterpret_cast<std::byte*>(buffer) + (r - first) * kRecordSize);
        return 0;
    }

private:
    std::array<ColumnDescriptor, kColumns> columns_{};
};

// The plain model: every record copied into memory, shown as text.
class PlainModel : public QAbstractTableModel {
public:
    // The whole data set is built here, so its cost falls within the plain view's opening time,
    // and the model keeps 200 bytes for each record.
    explicit PlainModel(int records) : data_(std::size_t(records) * kRecordSize), records_(records)
    {
        for (int r = 0; r < records; ++r)
            makeRecord(r, data_.data() + std::size_t(r) * kRecordSize);
    }
    int rowCount(const QModelIndex& = {}) const override { return records_; }
    int columnCount(const QModelIndex& = {}) const override { return kColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Other roles get an empty value, which leaves font, alignment and colours to the view's
        // defaults.
        if (role != Qt::DisplayRole)
            return {};
        // Row 2, column 3 is found at byte 2 * 200 + 3 * 10 = 430. The length is bounded by the
        // field width, so a field without a zero byte would not run into its neighbour.
        const char* field = reinterpret_cast<const char*>(data_.data()) + std::size_t(index.row()) * kRecordSize +
                            std::size_t(index.column()) * kField;
        return QString::fromLatin1(field, int(strnlen(field, kField)));
    }

private:
    std::vector<std::byte> data_;
    int records_;
};

// The main thread's CPU time in milliseconds: steadier than the wall clock
// on a shared machine (the offscreen painting runs on this thread).
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Times a step: CPU milliseconds of the main thread.
class Clock {
public:
    void restart() { start_ = cpuMs(); }
    double elapsed() const { return cpuMs() - start_; }

private:
    // The clock runs from its construction, so a step can be timed without calling restart()
    // first.
    double start_ = cpuMs();
};

struct Times {
    double open = 0, end = 0, back = 0;
    int pages = 0;
};

// repaint() draws at once instead of queueing, and the event loop then handles what the step left
// pending. Without both, part of a step's work would be counted in a later step or not at all.
void paint(QTableView* view)
{
    view->viewport()->repaint();
    QApplication::processEvents();
}

// Restarts the caller's clock for each of its two steps, so the caller must read its opening time
// before the call. The open member of the result stays 0.
Times scroll(QTableView* view, Clock& clock)
{
    Times t;
    clock.restart();
    view->scrollToBottom();
    paint(view);
    t.end = clock.elapsed();
    clock.restart();
    QScrollBar* bar = view->verticalScrollBar();
    // Paging starts from the end reached above and stops at the top if that comes before 300
    // pages, as it can with few records. The count made is kept for the average.
    while (bar->value() > bar->minimum() && t.pages < kPagesBack) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        paint(view);
        ++t.pages;
    }
    t.back = clock.elapsed();
    return t;
}

// How records reach the grid: counted and fetched through 20, or each added
// (the browser's batches) with redraw off.
enum class Load { Fetch, Add };

std::unique_ptr<BenchTable> openGrid(int records, Load load)
{
    auto table = std::make_unique<BenchTable>();
    table->Create(0x10000000, QRect(0, 0, 1000, 700), nullptr, 1);
    table->SetTableDef();
    if (load == Load::Fetch) {
        CellBlock block;
        // A single message announces the number of records; their contents come later through
        // OnFetchRecords.
        sendGridMessage(table->gridWindow(), msg::AddRecord, std::uintptr_t(records), CTable::Arg(&block));
    } else {
        // One buffer is refilled for every record, so this way of loading relies on AddRecord
        // being done with the bytes when it returns.
        std::vector<std::byte> record(kRecordSize);
        table->SetRedraw(false);
        for (int r = 0; r < records; ++r) {
            makeRecord(r, record.data());
            table->AddRecord(record.data());
        }
        table->SetRedraw(true);
    }
    table->show();
    // Showing and painting belong to opening, as they do in openPlain, so both times run to the
    // first painted cells.
    paint(qobject_cast<QTableView*>(table->gridWindow()));
    return table;
}

std::unique_ptr<QTableView> openPlain(int records, std::unique_ptr<PlainModel>& model)
{
    // The view does not own its model. The caller holds it and must destroy the view first, which
    // main gets by declaring the model before the view.
    model = std::make_unique<PlainModel>(records);
    auto view = std::make_unique<QTableView>();
    view->resize(1000, 700);
    // The grid's font, row height, column width and no record heading, so both show the same cells.
    view->setFont(stockFixedFont());
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(QFontMetrics(stockFixedFont()).height() + 4);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setDefaultSectionSize(
        QFontMetrics(stockFixedFont()).horizontalAdvance(QLatin1Char('0')) * kField + 8);
    view->setModel(model.get());
    view->show();
    paint(view.get());
    return view;
}

void printTimes(const char* name, const Times& t)
{
    // The divisor is at least 1, so a view that could not page back prints 0 rather than dividing
    // by zero.
    std::printf("%-22s open %8.1f ms   to the end %7.1f ms   back %4d pages %8.1f ms (%.2f ms a page)\n", name, t.open,
                t.end, t.pages, t.back, t.back / std::max(1, t.pages));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TABLEINSTALL();
    // Text that is not a number gives 0 and is raised to 1, so there is always a round to fill the
    // best times.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    // Times: the best of the rounds.
    Times best[3];
    const char* names[3] = {"grid (fetch via 20)", "grid (AddRecord each)", "plain QTableView"};
    for (int round = 0; round < rounds; ++round) {
        for (int kind = 0; kind < 3; ++kind) {
            Clock clock;
            Times t;
            std::unique_ptr<BenchTable> grid;
            std::unique_ptr<PlainModel> model;
            std::unique_ptr<QTableView> plain;
            QTableView* view;
            if (kind < 2) {
                grid = openGrid(kRecords, kind == 0 ? Load::Fetch : Load::Add);
                view = qobject_cast<QTableView*>(grid->gridWindow());
            } else {
                plain = openPlain(kRecords, model);
                view = plain.get();
            }
            // Read before scroll() restarts the clock; only the other three members are copied
            // from its result, because its open is 0.
            t.open = clock.elapsed();
            const Times s = scroll(view, clock);
            t.end = s.end;
            t.back = s.back;
            t.pages = s.pages;
            Times& b = best[kind];
            // Rounds are compared by their total, so the three printed times come from one and the
            // same round. The first round is always taken, since the zeros in best would otherwise
            // win every comparison.
            if (round == 0 || t.open + t.end + t.back < b.open + b.end + b.back)
                b = t;
        }
    }
    std::printf("%d records of %d columns, best of %d rounds, CPU time of the main thread\n", kRecords, kColumns,
                rounds);
    for (int kind = 0; kind < 3; ++kind)
        printTimes(names[kind], best[kind]);
    const double plainTotal = best[2].open + best[2].end + best[2].back;
    for (int kind = 0; kind < 2; ++kind)
        std::printf("%s / plain: x%.2f\n", names[kind],
                    (best[kind].open + best[kind].end + best[kind].back) / plainTotal);

    // Memory: the heap a view keeps open, after scrolling through it.
    std::printf("\nheap kept by an open view, after scrolling to the end and back (KiB)\n");
    std::printf("%8s %14s %14s %14s\n", "records", "grid fetch", "grid add", "plain");
    // The plain model's data alone is 200,000 bytes, about 195 KiB, for 1,000 records and about
    // 6,400 KiB for 32,766, which gives a floor for the last column.
    for (int records : {1000, 10000, 32766}) {
        std::size_t kept[3];
        for (int kind = 0; kind < 3; ++kind) {
            malloc_trim(0);
            const std::size_t before = heapInUse();
            std::unique_ptr<BenchTable> grid;
            std::unique_ptr<PlainModel> model;
            std::unique_ptr<QTableView> plain;
            // Needed only as an argument to scroll(); the times are dropped in this part.
            Clock clock;
            if (kind < 2) {
                grid = openGrid(records, kind == 0 ? Load::Fetch : Load::Add);
                scroll(qobject_cast<QTableView*>(grid->gridWindow()), clock);
            } else {
                plain = openPlain(records, model);
                scroll(plain.get(), clock);
            }
            // Measured while the view and its model are still alive; they go at the end of this
            // pass, before the next kind takes its own starting figure.
            kept[kind] = (heapInUse() - before) / 1024;
        }
        std::printf("%8d %14zu %14zu %14zu\n", records, kept[0], kept[1], kept[2]);
    }
    return 0;
}
