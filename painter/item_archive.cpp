// The report-item archive, its class records and the clipboard block.
#include "painter/item_archive.h"

#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/report_canvas.h"
#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"
#include "shell/field_list.h"

#include <QBuffer>
#include <QDataStream>
#include <QMimeData>

#include <algorithm>
#include <cstring>

namespace zolva::painter {
namespace {

// Stores report items in a tagged binary archive, reads them back, and wraps one item in a
// clipboard block with a short header. Classes and objects draw their numbers from one counter, so
// reading must take numbers in exactly the order writing did. Each object made while reading stays
// in unadopted_ until an owner calls Adopt, and the archive's destructor deletes what is left,
// which is how a failed read cleans up. A separate static table hands out tokens for editor
// windows while a drag move is on.
constexpr std::uint16_t kNullTag = 0;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
// The high bit marks a reference to a class already read. kNewClassTag has that bit too, so it
// must be tested first.
constexpr std::uint16_t kClassTag = 0x8000;
// The highest number allowed gives the class tag 0xFFFE, so no class reference can equal
// kNewClassTag, and object numbers stay below 0x8000.
constexpr int kMaxIndex = 0x7FFE;
constexpr int kMaxClassName = 64;
// Nine bytes of zero-terminated name, two of item kind and four of archive length.
constexpr int kHeaderBytes = 15;
constexpr int kMaxDepth = 8;

template <typename T>
std::function<CReportItem*()> Make()
{
    return [] { return static_cast<CReportItem*>(new T()); };
}

// The base names form the chain IsKindOf climbs, and an empty one ends it. The two classes without
// a maker are no report items; ReadList and ReadField create them. A new item class needs a row
// here before it can be read.
const std::vector<ArchiveClass>& Classes()
{
    static const std::vector<ArchiveClass> classes = {
        {"CReportItem", "", Make<CReportItem>()},
        {"CColumnItem", "CReportItem", Make<CColumnItem>()},
        {"CColumnTitleItem", "CReportItem", Make<CColumnTitleItem>()},
        {"CPrintItem", "CColumnItem", Make<CPrintItem>()},
        {"CSumItem", "CColumnItem", Make<CSumItem>()},
        {"CByItem", "CColumnItem", Make<CByItem>()},
        {"CSubControlBreakItemList", "", nullptr},
        {"CAcrossItem", "CColumnItem", Make<CAcrossItem>()},
        {"CPageHeadItem", "CReportItem", Make<CPageHeadItem>()},
        {"CPageFootItem", "CReportItem", Make<CPageFootItem>()},
        {"CSubheadItem", "CReportItem", Make<CSubheadItem>()},
        {"CSubfootItem", "CReportItem", Make<CSubfootItem>()},
        {"CSubtotalItem", "CReportItem", Make<CSubtotalItem>()},
        {"CRecapItem", "CReportItem", Make<CRecapItem>()},
        {"CUnderlineItem", "CReportItem", Make<CUnderlineItem>()},
        {"CSkiplineItem", "CReportItem", Make<CSkiplineItem>()},
        {"CPagebreakItem", "CReportItem", Make<CPagebreakItem>()},
        {"CRowTotalItem", "CColumnItem", Make<CRowTotalItem>()},
        {"CZolField", "", nullptr},
    };
    return classes;
}

// Token 0 means no window, so numbering starts at 1. The window pointers are not owned.
struct DragTable {
    std::uint32_t next = 1;
    std::map<std::uint32_t, QWidget*> windows;
    bool moving = false;
};
DragTable& dragTable()
{
    static DragTable table;
    return table;
}

}  // namespace

QString ClipboardMimeType()
{
    return QStringLiteral("application/x-zolva-") + QLatin1String(kClipboardFormatName);
}

const ArchiveClass* FindArchiveClass(const std::string& name)
{
    for (const ArchiveClass& c : Classes()) {
        if (name == c.name)
            return &c;
    }
    return nullptr;
}

// Climbs the table from the class to its bases: CSumItem is asked about as CSumItem, then
// CColumnItem, then CReportItem. A name the table lacks is of no kind, not even its own.
bool IsKindOf(const std::string& className, const std::string& required)
{
    for (const ArchiveClass* c = FindArchiveClass(className); c != nullptr; c = FindArchiveClass(c->base)) {
        if (required == c->name)
            return true;
        if (*c->base == '\0')
            break;
    }
    return false;
}

// Hands out one static slot by reference, so callers both read and assign it; it is null until
// set. LoadingByColumn works the same way.
CColumnItem*& LoadingColumn()
{
    static CColumnItem* column = nullptr;
    return column;
}

CByItem*& LoadingByColumn()
{
    static CByItem* column = nullptr;
    return column;
}

// Ending the move forgets the unclaimed tokens but leaves the windows alone. The counter is not
// reset, so a token from an earlier drag does not match a window of the next one.
void SetDragMoveState(bool moving)
{
    dragTable().moving = moving;
    if (!moving)
        dragTable().windows.clear();
}

bool DragMoveState()
{
    return dragTable().moving;
}

std::uint32_t EditorWindowToken(QWidget* window)
{
    if (window == nullptr || !dragTable().moving)
        return 0;
    const std::uint32_t token = dragTable().next++;
    dragTable().windows[token] = window;
    return token;
}

// A token works once: taking the window removes its entry, and a second call gives null.
QWidget* TakeEditorWindow(std::uint32_t token)
{
    if (token == 0 || !dragTable().moving)
        return nullptr;
    const auto found = dragTable().windows.find(token);
    if (found == dragTable().windows.end())
        return nullptr;
    QWidget* window = found->second;
    dragTable().windows.erase(found);
    return window;
}

// ---- CArchive

CArchive::CArchive() : storing_(true) {}

CArchive::CArchive(QByteArray bytes) : storing_(false), bytes_(std::move(bytes)) {}

CArchive::~CArchive()
{
    // What a failed read made and nobody took, latest first.
    for (auto it = unadopted_.rbegin(); it != unadopted_.rend(); ++it) {
        // The list holds bare void pointers, so the recorded class name decides the type to delete
        // through. Whatever is not a field or a break list was stored as a CReportItem pointer and
        // must be cast back to exactly that.
        if (it->second == "CZolField")
            delete static_cast<shell::CZolField*>(it->first);
        else if (it->second == "CSubControlBreakItemList")
            delete static_cast<CSubControlBreakItemList*>(it->first);
        else
            delete static_cast<CReportItem*>(it->first);
    }
}

// Must be called before bytes are touched; it throws without moving the position. The test for a
// negative count also catches a 32-bit length that does not fit a 32-bit qsizetype.
void CArchive::Need(qsizetype count) const
{
    if (count < 0 || position_ + count > bytes_.size())
        throw CArchiveException(CArchiveException::EndOfFile, "the archive ends early");
}

int CArchive::NextIndex()
{
    if (nextIndex_ > kMaxIndex)
        throw CArchiveException(CArchiveException::TooManyIndexes, "the archive holds too many objects");
    return nextIndex_++;
}

// Low byte first. Going through the unsigned type keeps the sign out of the shift: -2 becomes
// 0xFFFE and is stored as FE FF, which Read16 turns back into -2.
void CArchive::Write16(std::int16_t value)
{
    const auto bits = static_cast<std::uint16_t>(value);
    bytes_.append(static_cast<char>(bits & 0xFF));
    bytes_.append(static_cast<char>(bits >> 8));
}

void CArchive::Write32(std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes_.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::int16_t CArchive::Read16()
{
    Need(2);
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes_.constData() + position_);
    position_ += 2;
    return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}

std::uint32_t CArchive::Read32()
{
    Need(4);
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes_.constData() + position_);
    position_ += 4;
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The length counts the converted ANSI bytes, not the characters of the QString. Up to 254 it
// takes one byte; 300 is written as FF 2C 01; from 65535 on, FF FF FF is followed by four length
// bytes. The value 255 itself needs the longer form, because FF is the marker.
void CArchive::WriteString(const QString& text)
{
    const std::string bytes = win::utf8ToAnsi(text.toStdString());
    const auto length = static_cast<std::uint32_t>(bytes.size());
    if (length < 0xFF) {
        bytes_.append(static_cast<char>(length));
    } else if (length < 0xFFFF) {
        bytes_.append(static_cast<char>(0xFF));
        WriteU16(static_cast<std::uint16_t>(length));
    } else {
        bytes_.append(static_cast<char>(0xFF));
        WriteU16(0xFFFF);
        Write32(length);
    }
    bytes_.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString CArchive::ReadString()
{
    Need(1);
    std::uint32_t length = static_cast<std::uint8_t>(bytes_[position_++]);
    if (length == 0xFF) {
        length = ReadU16();
        if (length == 0xFFFF)
            length = Read32();
    }
    Need(static_cast<qsizetype>(length));
    const std::string bytes(bytes_.constData() + position_, length);
    position_ += static_cast<qsizetype>(length);
    return QString::fromStdString(win::ansiToUtf8(bytes));
}

void CArchive::WriteRaw(std::span<const std::uint8_t> bytes)
{
    bytes_.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

void CArchive::ReadRaw(std::span<std::uint8_t> bytes)
{
    Need(static_cast<qsizetype>(bytes.size()));
    std::memcpy(bytes.data(), bytes_.constData() + position_, bytes.size());
    position_ += static_cast<qsizetype>(bytes.size());
}

void CArchive::WriteFont(const LOGFONT& font)
{
    const auto packed = font.pack();
    WriteRaw(packed);
}

LOGFONT CArchive::ReadFont()
{
    std::array<std::uint8_t, LOGFONT::kBytes> packed{};
    ReadRaw(packed);
    return LOGFONT::unpack(packed);
}

// Returns true only when the object is new and the caller must write its body next. If the counter
// stands at 1, a first CSumItem writes 0xFFFF, schema 0, length 8 and the name, taking 1 for the
// class and 2 for the object; a second CSumItem writes just 0x8001 and takes 3.
bool CArchive::WriteReference(const void* object, const char* className)
{
    if (object == nullptr) {
        WriteU16(kNullTag);
        return false;
    }
    if (const auto found = storedObjects_.find(object); found != storedObjects_.end()) {
        WriteU16(static_cast<std::uint16_t>(found->second));
        return false;
    }
    if (const auto found = storedClasses_.find(className); found != storedClasses_.end()) {
        WriteU16(static_cast<std::uint16_t>(kClassTag | found->second));
    } else {
        WriteU16(kNewClassTag);
        WriteU16(0);  // schema
        const auto length = static_cast<std::uint16_t>(std::strlen(className));
        WriteU16(length);
        bytes_.append(className, length);
        storedClasses_[className] = NextIndex();
    }
    // The object is numbered before its body is written, so objects inside the body get later
    // numbers. The readers number theirs at the same point.
    storedObjects_[object] = NextIndex();
    return true;
}

void CArchive::WriteObject(CReportItem* item)
{
    if (WriteReference(item, item != nullptr ? item->GetRuntimeClass() : ""))
        item->Serialize(*this);
}

// The field writes itself through a QDataStream, whose default byte order is big-endian; it is set
// to match the rest of the archive, and ReadField must set the same.
void CArchive::WriteField(shell::CZolField* field)
{
    if (!WriteReference(field, "CZolField"))
        return;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    field->Serialize(stream, true);
    bytes_.append(bytes);
}

void CArchive::WriteList(CSubControlBreakItemList* list)
{
    if (!WriteReference(list, "CSubControlBreakItemList"))
        return;
    WriteU16(static_cast<std::uint16_t>(list->items.size()));
    for (CBreakItem* item : list->items)
        WriteObject(item);
}

// Has three outcomes: a class, when a new object follows that the caller must create and number;
// null with *existing set, for an object read before; null with *existing null, for a stored null.
const ArchiveClass* CArchive::ReadReference(const char* requiredClass, void** existing)
{
    *existing = nullptr;
    const std::uint16_t tag = ReadU16();
    if (tag == kNullTag)
        return nullptr;
    const ArchiveClass* cls = nullptr;
    if (tag == kNewClassTag) {
        const std::uint16_t schema = ReadU16();
        const std::uint16_t length = ReadU16();
        if (length >= kMaxClassName)
            throw CArchiveException(CArchiveException::BadClass, "a class name is too long");
        Need(length);
        const std::string name(bytes_.constData() + position_, length);
        position_ += length;
        cls = FindArchiveClass(name);
        if (cls == nullptr)
            throw CArchiveException(CArchiveException::BadClass, "the class " + name + " is not known");
        if (schema != 0)
            throw CArchiveException(CArchiveException::BadSchema, "the class " + name + " has another schema");
        loadedClasses_[NextIndex()] = cls;
    } else if ((tag & kClassTag) != 0) {
        // Removing the high bit gives the class number: 0x8001 looks up class 1.
        const auto found = loadedClasses_.find(tag & 0x7FFF);
        if (found == loadedClasses_.end())
            throw CArchiveException(CArchiveException::BadIndex, "a class is referred to before it is read");
        cls = found->second;
    } else {
        const auto found = loadedObjects_.find(tag);
        if (found == loadedObjects_.end())
            throw CArchiveException(CArchiveException::BadIndex, "an object is referred to before it is read");
        // The stored pointer has lost its type, so the recorded class name is checked before the
        // caller casts it.
        if (!IsKindOf(found->second.className, requiredClass))
            throw CArchiveException(CArchiveException::BadClass, "an object is not of the class expected");
        *existing = found->second.object;
        return nullptr;
    }
    // Checked before anything is created, so a wrong class costs no object.
    if (!IsKindOf(cls->name, requiredClass))
        throw CArchiveException(CArchiveException::BadClass,
                                std::string("a ") + cls->name + " stands where a " + requiredClass + " belongs");
    return cls;
}

CReportItem* CArchive::ReadItem(const char* requiredClass)
{
    void* existing = nullptr;
    const ArchiveClass* cls = ReadReference(requiredClass, &existing);
    // Every item has one owner, so it is written once; a second reference is forged.
    if (existing != nullptr)
        throw CArchiveException(CArchiveException::BadIndex, "an item is referred to twice");
    if (cls == nullptr)
        return nullptr;
    if (!cls->create)
        throw CArchiveException(CArchiveException::BadClass, "an object is not of the class expected");
    // Items nest only as column, title, break list and break item; a deeper archive is forged.
    if (depth_ >= kMaxDepth)
        throw CArchiveException(CArchiveException::BadClass, "the items nest too deep");
    CReportItem* item = cls->create();
    // Recorded before Serialize runs, so that if the body throws, the archive's destructor deletes
    // the half-read item. The item is still unadopted on return; whoever keeps it must call Adopt.
    unadopted_.emplace_back(item, cls->name);
    loadedObjects_[NextIndex()] = {cls->name, item};
    ++depth_;
    try {
        item->Serialize(*this);
    } catch (...) {
        // The depth counts open items only, so it is restored on the failing path as well.
        --depth_;
        throw;
    }
    --depth_;
    return item;
}

shell::CZolField* CArchive::ReadField()
{
    void* existing = nullptr;
    const ArchiveClass* cls = ReadReference("CZolField", &existing);
    // Unlike an item, a field may be referred to more than once; a repeated reference returns the
    // same pointer, and a stored null returns null.
    if (cls == nullptr)
        return static_cast<shell::CZolField*>(existing);
    auto* field = new shell::CZolField();
    unadopted_.emplace_back(field, "CZolField");
    loadedObjects_[NextIndex()] = {"CZolField", field};
    // The archive does not record a field's size, so the stream gets all the remaining bytes and
    // the position then advances by what it consumed.
    QByteArray rest = bytes_.mid(position_);
    QBuffer buffer(&rest);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setByteOrder(QDataStream::LittleEndian);
    field->Serialize(stream, false);
    // QDataStream does not throw at the end of its data but sets a status, which is turned into
    // the archive's own exception here.
    if (stream.status() != QDataStream::Ok)
        throw CArchiveException(CArchiveException::EndOfFile, "a field ends early");
    position_ += buffer.pos();
    return field;
}

CSubControlBreakItemList* CArchive::ReadList()
{
    void* existing = nullptr;
    const ArchiveClass* cls = ReadReference("CSubControlBreakItemList", &existing);
    if (existing != nullptr)
        throw CArchiveException(CArchiveException::BadIndex, "a break list is referred to twice");
    if (cls == nullptr)
        return nullptr;
    auto* list = new CSubControlBreakItemList();
    unadopted_.emplace_back(list, "CSubControlBreakItemList");
    loadedObjects_[NextIndex()] = {"CSubControlBreakItemList", list};
    const std::uint16_t count = ReadU16();
    for (std::uint16_t i = 0; i < count; ++i) {
        CReportItem* item = ReadItem("CReportItem");
        // The class table has no entry for CBreakItem, so ReadItem can only ask for a CReportItem
        // and the cast does the narrowing. A null item fails here as well.
        auto* breakItem = dynamic_cast<CBreakItem*>(item);
        if (breakItem == nullptr)
            throw CArchiveException(CArchiveException::BadClass, "a break list holds an item that is no break item");
        if (std::find(list->items.begin(), list->items.end(), breakItem) != list->items.end())
            throw CArchiveException(CArchiveException::BadIndex, "a break list holds an item twice");
        // From here the list answers for the item. The list itself stays unadopted until the
        // caller of ReadList adopts it.
        Adopt(breakItem);
        list->items.push_back(breakItem);
    }
    return list;
}

// Matches by address, so the pointer given must have the same address as the one recorded at
// creation. A null or unknown pointer changes nothing.
void CArchive::Adopt(const void* object)
{
    unadopted_.erase(std::remove_if(unadopted_.begin(), unadopted_.end(),
                                    [object](const auto& entry) { return entry.first == object; }),
                     unadopted_.end());
}

// ---- the clipboard block

QByteArray BuildClipboardBlock(const QString& dataDescription, CReportItem& item)
{
    CArchive archive;
    archive.WriteObject(&item);
    QByteArray block(kHeaderBytes, '\0');
    // Cut twice, because converting eight characters may give more than eight bytes. The block
    // starts out zeroed, so byte 8 remains as the terminator.
    const QByteArray name = QByteArray::fromStdString(win::utf8ToAnsi(dataDescription.left(8).toStdString())).left(8);
    std::memcpy(block.data(), name.constData(), static_cast<std::size_t>(name.size()));
    const auto kindBits = static_cast<std::uint16_t>(item.GetItemType());
    block[9] = static_cast<char>(kindBits & 0xFF);
    block[10] = static_cast<char>(kindBits >> 8);
    const auto length = static_cast<std::uint32_t>(archive.bytes().size());
    for (int i = 0; i < 4; ++i)
        block[11 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    block.append(archive.bytes());
    return block;
}

// The archive span in the result points into the block's own bytes, so the block must outlive the
// header and stay unchanged. The reason for a refusal goes to why, which may be null.
std::optional<ClipboardHeader> ParseClipboardBlock(const QByteArray& block, QString* why)
{
    auto refuse = [why](const QString& text) -> std::optional<ClipboardHeader> {
        if (why != nullptr)
            *why = text;
        return std::nullopt;
    };
    if (block.size() < kHeaderBytes)
        return refuse(QStringLiteral("The clipboard block is shorter than its header."));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.constData());
    // The terminator must lie within the first nine bytes: an eight-byte name has it at index 8.
    const auto* nameEnd = std::find(bytes, bytes + 9, 0);
    if (nameEnd == bytes + 9)
        return refuse(QStringLiteral("The clipboard block's data description name has no end."));
    const std::uint32_t length = static_cast<std::uint32_t>(bytes[11]) | (static_cast<std::uint32_t>(bytes[12]) << 8) |
                                 (static_cast<std::uint32_t>(bytes[13]) << 16) |
                                 (static_cast<std::uint32_t>(bytes[14]) << 24);
    // The size test above keeps the subtraction from going negative. Bytes beyond the claimed
    // length are accepted and left out of the span.
    if (length > static_cast<std::uint32_t>(block.size() - kHeaderBytes))
        return refuse(QStringLiteral("The clipboard block claims more bytes than it holds."));
    ClipboardHeader header;
    header.dataDescription = QString::fromStdString(
        win::ansiToUtf8(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(nameEnd - bytes))));
    header.kind = static_cast<std::int16_t>(bytes[9] | (bytes[10] << 8));
    header.archive = std::span<const std::uint8_t>(bytes + kHeaderBytes, length);
    return header;
}

// Judges by the header alone; the archive behind it is not read, so ReadClipboardItem can still
// fail on a block accepted here. Names are compared by their first eight characters, as that is
// all the header stores.
bool CanPasteBlock(const QByteArray& block, const QString& dataDescription, bool showsRowTotals)
{
    const std::optional<ClipboardHeader> header = ParseClipboardBlock(block, nullptr);
    if (!header || header->dataDescription != dataDescription.left(8))
        return false;
    return !(header->kind == 5 && showsRowTotals);
}

std::unique_ptr<CColumnItem> ReadClipboardItem(const QByteArray& block, CReportCanvas& canvas, QString* why)
{
    const std::optional<ClipboardHeader> header = ParseClipboardBlock(block, why);
    if (!header)
        return nullptr;
    // Both scopes are declared before the archive and so end after it; they are still in force
    // when its destructor deletes leftover objects.
    CurrentCanvasScope scope(&canvas);
    LoadingContextScope context;
    CArchive archive(QByteArray(reinterpret_cast<const char*>(header->archive.data()),
                                static_cast<qsizetype>(header->archive.size())));
    try {
        // The static cast rests on ReadItem having checked the class against the table. Adopt must
        // follow at once, or the unique_ptr and the archive would both delete the column.
        std::unique_ptr<CColumnItem> column(static_cast<CColumnItem*>(archive.ReadItem("CColumnItem")));
        archive.Adopt(column.get());
        if (column == nullptr) {
            if (why != nullptr)
                *why = QStringLiteral("The clipboard block holds no item.");
            return nullptr;
        }
        if (column->IsMissing()) {
            if (why != nullptr)
                *why = QStringLiteral("The item's field is not in this report's data description.");
            return nullptr;
        }
        return column;
    } catch (const CArchiveException& error) {
        // Objects read before the error are still unadopted and go with the archive when the
        // function returns.
        if (why != nullptr)
            *why = QStringLiteral("The clipboard block is damaged: %1.").arg(QString::fromStdString(error.what()));
        return nullptr;
    }
}

QMimeData* MakeClipboardData(const QString& dataDescription, CReportItem& item)
{
    auto* data = new QMimeData();
    // The plain field name is what a program that does not know the private format can paste.
    data->setText(item.GetFieldName());
    data->setData(ClipboardMimeType(), BuildClipboardBlock(dataDescription, item));
    return data;
}

}  // namespace zolva::painter
