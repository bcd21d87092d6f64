// The computed-field model the Define dialog edits: one entry (name, format, expression), the
// list of entries, and the set that one use of the dialog hands back to its owner.
#pragma once

#include "shell/field_list.h"

#include <QString>

#include <cstdint>

namespace zolva::request {

// The dialog modes; the caption of a mode is string 9296 + mode.
namespace definemode {
inline constexpr std::int16_t Define = 1;
inline constexpr std::int16_t Compute = 2;
inline constexpr std::int16_t Where = 3;
inline constexpr std::int16_t When = 4;
inline constexpr std::int16_t Recap = 5;
inline constexpr std::int16_t MasterDefine = 6;
}  // namespace definemode

// True for the modes whose entries are expressions alone (no name, no format).
inline bool IsExpressionMode(std::int16_t mode)
{
    return mode == definemode::Where || mode == definemode::When;
}

// One computed field (name/format = expression), or one expression of a WHERE or WHEN entry.
class CDefineField : public shell::CObject {
public:
    CDefineField() = default;
    CDefineField(const QString& name, const QString& format, const QString& expression)
        : name_(name),
          format_(format),
          expression_(expression)
    {
    }
    CDefineField(const CDefineField& other) = default;
    CDefineField& operator=(const CDefineField& other) = default;
    ~CDefineField() override;

    const QString& GetName() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    // Empty: not given.
    const QString& GetFormat() const { return format_; }
    void SetFormat(const QString& format) { format_ = format; }
    const QString& GetExpression() const { return expression_; }
    void SetExpression(const QString& expression) { expression_ = expression; }

private:
    QString name_, format_, expression_;
};

// The entries in order. The list itself only points; the set that holds it deletes the entries.
class CDefineFieldList : public shell::CPainterObList {
public:
    CDefineFieldList() = default;
    // A deep copy: a new entry for each entry of the other list, in order.
    explicit CDefineFieldList(const CDefineFieldList& other);
    ~CDefineFieldList() override;

    // By index from 0; null outside the list.
    CDefineField* GetField(int index) const { return static_cast<CDefineField*>(GetAt(index + 1)); }
    // Puts the entry in place of the one at the index and answers the old one (not deleted);
    // null (nothing changed) outside the list.
    CDefineField* ReplaceAt(int index, CDefineField* field);
    // Takes the entry at the index out of the list and answers it (not deleted).
    CDefineField* RemoveAt(int index);
};

// What one use of the Define dialog edits: the mode, the data description whose fields the
// Fields window lists (in mode 6 the segment named in the caption), the DEFINE ... ADD option of
// mode 1 and the owned list of entries.
class CDefineSet : public shell::CObject {
public:
    // Mode 1, no file name, add flag 0 and a new empty list.
    CDefineSet();
    CDefineSet(const CDefineSet&) = delete;
    CDefineSet& operator=(const CDefineSet&) = delete;
    // Deletes every entry and the list.
    ~CDefineSet() override;

    std::int16_t GetMode() const { return mode_; }
    void SetMode(std::int16_t mode) { mode_ = mode; }
    const QString& GetFileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }
    std::int16_t GetAddFlag() const { return addFlag_; }
    void SetAddFlag(std::int16_t flag) { addFlag_ = flag; }
    CDefineFieldList* GetFieldList() const { return fields_; }
    // The set takes the list over; the list it held before goes with its entries (unless it is
    // the same list).
    void SetFieldList(CDefineFieldList* list);

private:
    std::int16_t mode_ = definemode::Define;
    QString fileName_;
    std::int16_t addFlag_ = 0;
    CDefineFieldList* fields_;
};

// The owner's side of a Define dialog that reports through it instead of a message. Status 0
// accepted, 1 cancelled or discarded, 2 closed without change.
class CExprEditClient {
public:
    virtual ~CExprEditClient();
    virtual void Done(int status, CDefineSet* set) = 0;
};

namespace exprstatus {
inline constexpr int Accepted = 0;
inline constexpr int Cancelled = 1;
inline constexpr int Unchanged = 2;
}  // namespace exprstatus

}  // namespace zolva::request
