// The field list: the shared model of a data description (fields, segments and a header) filled
// from the engine's parse of the master file, each field with a one-line description from a
// description file (NAME.DEF) or from the master; and the list box that shows the fields.
#pragma once

#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <vector>

class QDataStream;

namespace zolva::shell {

// The base of the objects the lists hold: deleted through its virtual destructor.
class CObject {
public:
    virtual ~CObject();
};

// Positions in an object list: 1 for the first object; 0 stands for none given (a find then
// starts from the last), -1 for none at all.
using ObListPos = int;
inline constexpr ObListPos kNoPosition = -1;

// The plain object list from which the typed lists derive. It does not own its objects.
class CPainterObList {
public:
    CPainterObList();
    virtual ~CPainterObList();
    CPainterObList(const CPainterObList&) = delete;
    CPainterObList& operator=(const CPainterObList&) = delete;

    int GetCount() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    CObject* GetAt(ObListPos pos) const;  // null outside the list
    CObject* GetHead() const { return items_.empty() ? nullptr : items_.front(); }
    CObject* GetTail() const { return items_.empty() ? nullptr : items_.back(); }
    ObListPos AddTail(CObject* object);
    ObListPos AddHead(CObject* object);
    // The first object, taken out of the list; null when it is empty.
    CObject* RemoveHead();
    void RemoveAll() { items_.clear(); }

private:
    std::vector<CObject*> items_;
};

// Deletes every object of the list and empties it.
void DeleteObListContents(CPainterObList* list);

// One field. The attachment belongs to whoever attached it.
class CZolField : public CObject {
public:
    CZolField();
    CZolField(const QString& name, const QString& alias, const QString& format, const QString& title,
              std::int16_t validation, std::int16_t type, std::int16_t mark);
    CZolField(const QString& name, const QString& alias, const QString& format, const QString& title, std::int16_t type,
              std::int16_t mark);
    // A defined field.
    CZolField(const QString& name, const QString& format, const QString& expression);
    // Copies name, alias, format, title, validation, expression, kind and attachment; not the
    // description, the type or the mark.
    CZolField(const CZolField& other);
    CZolField& operator=(const CZolField& other);
    ~CZolField() override;

    // Name, alias, format, title, validation, expression and kind (case-sensitive).
    bool operator==(const CZolField& other) const;
    bool operator!=(const CZolField& other) const { return !(*this == other); }

    const QString& GetName() const { return name_; }
    const QString& GetAliasString() const { return alias_; }
    const QString& GetFormat() const { return format_; }
    void SetFormat(const QString& format) { format_ = format; }
    const QString& GetTitle() const { return title_; }
    const QString& GetExpressionString() const { return expression_; }
    void SetExpression(const QString& expression) { expression_ = expression; }
    const QString& GetDescription() const { return description_; }
    void SetDescription(const QString& description) { description_ = description; }
    // The title when there is one, else the name.
    const QString& GetHeading() const { return title_.isEmpty() ? name_ : title_; }
    std::int16_t GetValidation() const { return validation_; }
    // The second word of the engine: the format's data-type code (6 alphanumeric).
    std::int16_t GetType() const { return type_; }
    std::int16_t GetMark() const { return mark_; }
    bool IsKey() const { return mark_ != 0; }
    // 0 a field of the data description, 1 a defined field.
    std::int16_t GetKind() const { return kind_; }
    void* GetAttachment() const { return attachment_; }
    void SetAttachment(void* attachment) { attachment_ = attachment; }

    // Stores or loads name, alias, format, title, validation, expression, type, mark, kind;
    // strings in the archive form (a length prefix and the ANSI bytes). Loading a damaged
    // stream leaves the stream's status set and the field as far as it was read.
    void Serialize(QDataStream& archive, bool storing);

private:
    QString name_, alias_, format_, title_, expression_, description_;
    std::int16_t validation_ = 0;
    std::int16_t type_ = 0;
    std::int16_t mark_ = 0;
    std::int16_t kind_ = 0;
    void* attachment_ = nullptr;
};

// One segment: its name and the engine's five values (parent, type, first and last field,
// reserved), copied in order.
class CSegmentInfo : public CObject {
public:
    CSegmentInfo(const QString& name, const std::int16_t (&values)[5]);
    const QString& GetName() const { return name_; }
    std::int16_t GetValue(int i) const { return i >= 0 && i < 5 ? values_[i] : 0; }
    std::int16_t GetParent() const { return values_[0]; }
    std::int16_t GetSegmentType() const { return values_[1]; }
    std::int16_t GetFirstField() const { return values_[2]; }
    std::int16_t GetLastField() const { return values_[3]; }

private:
    QString name_;
    std::int16_t values_[5];
};

// The header of a data description.
class CFileInfo : public CObject {
public:
    CFileInfo(const QString& name, const QString& suffix, std::int16_t fieldCount, std::int16_t relationCount,
              std::int16_t segmentCount, std::int16_t mode);
    const QString& GetName() const { return name_; }
    const QString& GetSuffix() const { return suffix_; }
    std::int16_t GetFieldCount() const { return fieldCount_; }
    std::int16_t GetRelationCount() const { return relationCount_; }
    std::int16_t GetSegmentCount() const { return segmentCount_; }
    std::int16_t GetMode() const { return mode_; }

private:
    QString name_, suffix_;
    std::int16_t fieldCount_, relationCount_, segmentCount_, mode_;
};

// The fields of a description; deletes them when it goes.
class CZolFieldList : public CPainterObList {
public:
    ~CZolFieldList() override;
    CZolField* GetField(ObListPos pos) const { return static_cast<CZolField*>(GetAt(pos)); }
};

// The segments of a description; deletes them when it goes.
class CZolSegmentList : public CPainterObList {
public:
    ~CZolSegmentList() override;
    CSegmentInfo* GetSegment(ObListPos pos) const { return static_cast<CSegmentInfo*>(GetAt(pos)); }
};

class CFileFieldList {
public:
    CFileFieldList();
    ~CFileFieldList();
    CFileFieldList(const CFileFieldList&) = delete;
    CFileFieldList& operator=(const CFileFieldList&) = delete;

    // Fills the lists from the engine's parse of the data description (mode as the caller
    // parses it); a second fill replaces the first. 0 on success, else the parse's code (1 not found, 2 parse
    // error, 4 password, 5 DEFINE error), or 6 when a field object could not be made (told in
    // a "File Parse" box; what was built stays).
    std::int16_t FillFieldList(std::int16_t mode, const QString& fileName);

    // By index from 0: the field (the index must be below the count) or the segment (null
    // outside the list).
    CZolField* GetField(int index) const;
    CSegmentInfo* GetSegment(int index) const;
    // The first segment of that name (case-sensitive), or null.
    CSegmentInfo* FindSegment(const QString& name) const;
    // From start (0: the last field; kNoPosition: null at once) towards the first: an exact
    // name, else an exact alias, else the one field whose name begins with the text, else the
    // one whose alias does; null when none does or two begin with it. Case-sensitive.
    CZolField* FindField(const QString& text, ObListPos start = 0) const;
    // FindField with the text, then with the second text when that is not empty.
    CZolField* FindFieldEither(const QString& text, const QString& second, ObListPos start = 0) const;

    CZolFieldList* fields() const { return fields_; }
    CZolSegmentList* segments() const { return segments_; }
    CFileInfo* GetFileInfo() const { return header_; }

private:
    void ReadDescriptions(const QString& fileName);
    bool ReadDescriptionFile(const QString& path);

    CZolFieldList* fields_ = nullptr;
    CZolSegmentList* segments_ = nullptr;
    CFileInfo* header_ = nullptr;
};

// Shows fields in an existing list widget of a dialog: each item's text a field name, its data
// the field. Selecting an item shows the field's description, or its name when it has none, in
// the shell's status line; the list's closing or destruction clears the status line.
class CFieldListBox : public QObject {
    Q_OBJECT
public:
    explicit CFieldListBox(QListWidget* control);
    ~CFieldListBox() override;

    // Keeps the list (not owned) and fills the control, sorted by name when SortedFieldList of
    // section Shell is on, else in the list's order.
    void Fill(CZolFieldList* fields);
    CZolFieldList* GetFieldList() const { return fields_; }
    QListWidget* control() const { return control_; }
    // The field of a row of the control, or null.
    CZolField* FieldAt(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSelChange();

    QPointer<QListWidget> control_;
    QObject* controlObject_ = nullptr;  // the same, for a control already on its way out
    CZolFieldList* fields_ = nullptr;
};

}  // namespace zolva::shell
