// The byte archive of report items (the object archive layout that the clipboard format
// carries) and the clipboard block around it: a 15-byte header with the data description name,
// the item kind and the archive length, offered as application/x-zolva-RAROZOZA_VORTELL.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "painter/printer_dc.h"

class QMimeData;
class QWidget;

namespace zolva::shell {
class CZolField;
}

namespace zolva::painter {

class CReportItem;
class CColumnItem;
class CReportCanvas;
class CSubControlBreakItemList;

inline constexpr char kClipboardFormatName[] = "RAROZOZA_VORTELL";
// The MIME type of the registered format.
QString ClipboardMimeType();

class CArchiveException : public std::runtime_error {
public:
    enum Cause { EndOfFile, BadClass, BadSchema, BadIndex, TooManyIndexes };
    CArchiveException(Cause cause, const std::string& what) : std::runtime_error(what), cause_(cause) {}
    Cause cause() const { return cause_; }

private:
    Cause cause_;
};

// The classes the archive re-creates by name, with their recorded base ("" for the root).
struct ArchiveClass {
    const char* name;
    const char* base;
    std::function<CReportItem*()> create;  // null for the field and the list
};
const ArchiveClass* FindArchiveClass(const std::string& name);
bool IsKindOf(const std::string& className, const std::string& required);

class CArchive {
public:
    // An archive that stores, or one that loads the bytes (bounds-checked, copied).
    CArchive();
    explicit CArchive(QByteArray bytes);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return storing_; }
    bool IsLoading() const { return !storing_; }
    const QByteArray& bytes() const { return bytes_; }
    bool AtEnd() const { return position_ >= bytes_.size(); }

    void Write16(std::int16_t value);
    void WriteU16(std::uint16_t value) { Write16(static_cast<std::int16_t>(value)); }
    void Write32(std::uint32_t value);
    void WriteString(const QString& text);  // OEM/ANSI bytes as the field list writes them
    void WriteFont(const LOGFONT& font);
    std::int16_t Read16();
    std::uint16_t ReadU16() { return static_cast<std::uint16_t>(Read16()); }
    std::uint32_t Read32();
    QString ReadString();
    LOGFONT ReadFont();

    // Object references: null, an object already in the archive, or a new object with its
    // class written the first time.
    void WriteObject(CReportItem* item);
    void WriteField(shell::CZolField* field);
    void WriteList(CSubControlBreakItemList* list);
    // Typed reads: the object must be of the class or derive from it. New objects are the
    // archive's until the reader adopts them; on an exception the archive frees what was not.
    CReportItem* ReadItem(const char* requiredClass);
    shell::CZolField* ReadField();
    CSubControlBreakItemList* ReadList();
    void Adopt(const void* object);

    // Raw access for the field's own serialisation.
    void WriteRaw(std::span<const std::uint8_t> bytes);
    void ReadRaw(std::span<std::uint8_t> bytes);

private:
    struct LoadedObject {
        std::string className;
        void* object = nullptr;
    };
    bool WriteReference(const void* object, const char* className);
    // The class (new or referred) of the next new object, or null for tag 0; existing objects
    // are answered through existing.
    const ArchiveClass* ReadReference(const char* requiredClass, void** existing);
    void Need(qsizetype count) const;
    int NextIndex();

    bool storing_;
    QByteArray bytes_;
    qsizetype position_ = 0;
    int nextIndex_ = 1;
    int depth_ = 0;
    std::map<const void*, int> storedObjects_;
    std::map<std::string, int> storedClasses_;
    std::map<int, const ArchiveClass*> loadedClasses_;
    std::map<int, LoadedObject> loadedObjects_;
    std::vector<std::pair<void*, std::string>> unadopted_;
};

// The loading context: the column whose title is being read and the BY column whose break list
// is being read; default-made titles and break items join them.
CColumnItem*& LoadingColumn();
class CByItem;
CByItem*& LoadingByColumn();

// Keeps the loading context for a scope and puts it back.
class LoadingContextScope {
public:
    LoadingContextScope() : column_(LoadingColumn()), by_(LoadingByColumn()) {}
    ~LoadingContextScope()
    {
        LoadingColumn() = column_;
        LoadingByColumn() = by_;
    }
    LoadingContextScope(const LoadingContextScope&) = delete;
    LoadingContextScope& operator=(const LoadingContextScope&) = delete;

private:
    CColumnItem* column_;
    CByItem* by_;
};

// The drag-move state: while set, an item's open editor windows travel with it through a table
// of this program run (never as pointers in the bytes).
void SetDragMoveState(bool moving);
bool DragMoveState();
// The token an open window is written as; 0 for none or outside a drag move.
std::uint32_t EditorWindowToken(QWidget* window);
// The window of a token read back: only during a drag move, and only once.
QWidget* TakeEditorWindow(std::uint32_t token);

// The clipboard block of an item: the header and its archive.
QByteArray BuildClipboardBlock(const QString& dataDescription, CReportItem& item);

struct ClipboardHeader {
    QString dataDescription;
    std::int16_t kind = -1;
    std::span<const std::uint8_t> archive;
};
// Checks a block: its length, the header and the archive length. Null with why on damage.
std::optional<ClipboardHeader> ParseClipboardBlock(const QByteArray& block, QString* why);
// Whether the painter may paste the block: same data description (case-sensitive) and, for a
// row-total column, only while the canvas does not show row totals.
bool CanPasteBlock(const QByteArray& block, const QString& dataDescription, bool showsRowTotals);
// Reads the block's column into the canvas; null with why when the block is damaged, of another
// class or its field is missing (message 109 is told then). Nothing half-made is left.
std::unique_ptr<CColumnItem> ReadClipboardItem(const QByteArray& block, CReportCanvas& canvas, QString* why);

// The clipboard data of a copy: the block under the registered format and the field name as text.
QMimeData* MakeClipboardData(const QString& dataDescription, CReportItem& item);

}  // namespace zolva::painter
