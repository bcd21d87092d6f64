// The field list model, its fill from the engine's parse and the description file, its finds,
// and the list box of fields.
#include "shell/field_list.h"

#include "shell/painter_services.h"
#include "shell/shell_object.h"
#include "shell/shell_settings.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/schema/master_field.h"
#include "platform/schema/master_file.h"
#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"
#include "platform/win/environment.h"

#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include <algorithm>
#include <cstring>
#include <new>

namespace zolva::shell {

namespace {

// A null pointer is taken as an empty text, so the result of an engine text look-up can be passed
// straight in.
QString FromOem(const char* text)
{
    return QString::fromStdString(zolva::win::oemToUtf8(text != nullptr ? text : ""));
}

QString Trimmed(QString text)
{
    return TrimTrailingBlanks(text);
}

// Strings in the framework's archive form: the length in one byte below 255, else 0xFF and a
// 16-bit length below 0xFFFF, else 0xFF, 0xFFFF and a 32-bit length; then the ANSI bytes.
void WriteArchiveString(QDataStream& archive, const QString& text)
{
    // The prefix counts ANSI bytes, not QString characters, so the conversion has to come before
    // the length is taken.
    const std::string bytes = zolva::win::utf8ToAnsi(text.toStdString());
    const auto length = static_cast<quint32>(bytes.size());
    // 0xFF is the escape to the longer form, so a length of 255 cannot use the one-byte form: 254
    // is written as 0xFE alone, 255 as 0xFF and then a 16-bit 255.
    if (length < 0xFF) {
        archive << quint8(length);
    } else if (length < 0xFFFF) {
        archive << quint8(0xFF) << quint16(length);
    } else {
        archive << quint8(0xFF) << quint16(0xFFFF) << length;
    }
    archive.writeRawData(bytes.data(), static_cast<int>(bytes.size()));
}

QString ReadArchiveString(QDataStream& archive)
{
    quint8 small = 0;
    archive >> small;
    quint32 length = small;
    if (small == 0xFF) {
        quint16 middle = 0;
        archive >> middle;
        length = middle;
        if (middle == 0xFFFF)
            archive >> length;
    }
    if (archive.status() != QDataStream::Ok)
        return {};
    // A length the stream cannot hold is damage, not a reason to allocate it.
    if (archive.device() != nullptr && length > archive.device()->bytesAvailable()) {
        // An empty string is also a valid result, so the status is the one sign by which Serialize
        // can tell damage from an empty text.
        archive.setStatus(QDataStream::ReadPastEnd);
        return {};
    }
    std::string bytes(length, '\0');
    if (archive.readRawData(bytes.data(), static_cast<int>(length)) != static_cast<int>(length)) {
        archive.setStatus(QDataStream::ReadPastEnd);
        return {};
    }
    return QString::fromStdString(zolva::win::ansiToUtf8(bytes));
}

// The master file of a name: in the working directory, then along ZOLPATH, as the engine
// looks for it.
QString FindMasterPath(const QString& name)
{
    // The working directory comes first, so a master there hides one of the same name along the
    // path.
    std::vector<std::string> directories{"."};
    if (const auto path = zolva::win::environmentVariable(zolva::win::env::ZOLPATH)) {
        for (std::string& directory : zolva::win::splitSearchPath(*path))
            directories.push_back(std::move(directory));
    }
    // Only a name without a suffix gets .MAS: CAR is looked for as CAR.MAS, CAR.XYZ as it stands.
    const QString file = QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".MAS") : name;
    for (const std::string& directory : directories) {
        QString found;
        zolva::engineif::FINDFILE(file, found, QString::fromStdString(directory));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

}  // namespace

// ---- lists

CObject::~CObject() = default;

CPainterObList::CPainterObList() = default;
CPainterObList::~CPainterObList() = default;

CObject* CPainterObList::GetAt(ObListPos pos) const
{
    // Position 1 is index 0 of the vector; the special positions 0 and -1 fall outside the range
    // and give null.
    return pos >= 1 && pos <= GetCount() ? items_[static_cast<std::size_t>(pos - 1)] : nullptr;
}

ObListPos CPainterObList::AddTail(CObject* object)
{
    // The new count is also the position of the object just added.
    items_.push_back(object);
    return GetCount();
}

ObListPos CPainterObList::AddHead(CObject* object)
{
    // Every object already in the list moves up by one, so a position kept from before now names
    // the object that stood in front of it.
    items_.insert(items_.begin(), object);
    return 1;
}

CObject* CPainterObList::RemoveHead()
{
    if (items_.empty())
        return nullptr;
    CObject* head = items_.front();
    items_.erase(items_.begin());
    return head;
}

void DeleteObListContents(CPainterObList* list)
{
    if (list == nullptr)
        return;
    // Each object leaves the list before it is deleted, so the list never holds a pointer to a
    // dead one. A null ends the loop, so no null object may be put in a list that is emptied this
    // way.
    while (CObject* object = list->RemoveHead())
        delete object;
}

CZolFieldList::~CZolFieldList()
{
    // The base destructor only drops the pointers, so the fields are deleted here, while the list
    // still holds them. Pointers got from GetField are dead afterwards.
    DeleteObListContents(this);
}

CZolSegmentList::~CZolSegmentList()
{
    DeleteObListContents(this);
}

// ---- CZolField

CZolField::CZolField() = default;

// Trailing blanks are cut from the four texts, because the finds and operator== compare exactly
// and would miss a padded name.
CZolField::CZolField(const QString& name, const QString& alias, const QString& format, const QString& title,
                     std::int16_t validation, std::int16_t type, std::int16_t mark)
    : name_(Trimmed(name)),
      alias_(Trimmed(alias)),
      format_(Trimmed(format)),
      title_(Trimmed(title)),
      validation_(validation),
      type_(type),
      mark_(mark),
      kind_(0)
{
}

CZolField::CZolField(const QString& name, const QString& alias, const QString& format, const QString& title,
                     std::int16_t type, std::int16_t mark)
    : CZolField(name, alias, format, title, 0, type, mark)
{
}

// Alias and title stay empty, and validation, type and mark keep their zero defaults; kind 1 is
// what sets the field apart from one of the data description.
CZolField::CZolField(const QString& name, const QString& format, const QString& expression)
    : name_(Trimmed(name)),
      format_(Trimmed(format)),
      expression_(Trimmed(expression)),
      kind_(1)
{
}

// The copy starts with type 0, mark 0 and no description, so IsKey is false on the copy of a key
// field. The attachment is copied as a pointer: both fields then refer to the same object.
CZolField::CZolField(const CZolField& other)
    : CObject(),
      name_(other.name_),
      alias_(other.alias_),
      format_(other.format_),
      title_(other.title_),
      expression_(other.expression_),
      validation_(other.validation_),
      kind_(other.kind_),
      attachment_(other.attachment_)
{
}

// Where the copy constructor leaves description, type and mark at their defaults, assignment
// leaves the target's own values of these three in place.
CZolField& CZolField::operator=(const CZolField& other)
{
    if (this != &other) {
        name_ = other.name_;
        alias_ = other.alias_;
        format_ = other.format_;
        title_ = other.title_;
        validation_ = other.validation_;
        expression_ = other.expression_;
        kind_ = other.kind_;
        attachment_ = other.attachment_;
    }
    return *this;
}

CZolField::~CZolField() = default;

bool CZolField::operator==(const CZolField& other) const
{
    // Two fields that differ only in type, mark, description or attachment count as equal.
    return name_ == other.name_ && alias_ == other.alias_ && format_ == other.format_ && title_ == other.title_ &&
           validation_ == other.validation_ && expression_ == other.expression_ && kind_ == other.kind_;
}

void CZolField::Serialize(QDataStream& archive, bool storing)
{
    // The order of the writes is the stored form, and the load below must follow it item by item.
    // The description and the attachment are not stored.
    if (storing) {
        WriteArchiveString(archive, name_);
        WriteArchiveString(archive, alias_);
        WriteArchiveString(archive, format_);
        WriteArchiveString(archive, title_);
        archive << validation_;
        WriteArchiveString(archive, expression_);
        archive << type_ << mark_ << kind_;
        return;
    }
    for (QString* text : {&name_, &alias_, &format_, &title_}) {
        *text = ReadArchiveString(archive);
        // Stops at the first text that cannot be read: that text is left empty, and the members
        // after it keep the values they had.
        if (archive.status() != QDataStream::Ok)
            return;
    }
    archive >> validation_;
    expression_ = ReadArchiveString(archive);
    archive >> type_ >> mark_ >> kind_;
}

// ---- segments and header

CSegmentInfo::CSegmentInfo(const QString& name, const std::int16_t (&values)[5]) : name_(name)
{
    std::copy(std::begin(values), std::end(values), values_);
}

// At most four characters of the suffix are kept: ABCDEF becomes ABCD.
CFileInfo::CFileInfo(const QString& name, const QString& suffix, std::int16_t fieldCount, std::int16_t relationCount,
                     std::int16_t segmentCount, std::int16_t mode)
    : name_(name),
      suffix_(suffix.left(4)),
      fieldCount_(fieldCount),
      relationCount_(relationCount),
      segmentCount_(segmentCount),
      mode_(mode)
{
}

// ---- CFileFieldList

CFileFieldList::CFileFieldList() = default;

// Deleting the two lists deletes their fields and segments as well, so no pointer from the getters
// or finds may outlive this object. A CFieldListBox filled from fields() holds such pointers too.
CFileFieldList::~CFileFieldList()
{
    delete fields_;
    delete segments_;
    delete header_;
}

// Everything needed is copied out of the engine between ZOLPARSE and ZOLPARCLOSE, first the
// header, then the fields, then the segments; the lists keep no pointer into the engine. The
// descriptions are added last, to the fields already built.
std::int16_t CFileFieldList::FillFieldList(std::int16_t mode, const QString& fileName)
{
    zolva::engineif::CZOLVA engine;
    TAGFILEINFO info{};
    // A file name is the bytes Linux names it with, passed as they are.
    const QByteArray name = fileName.toUtf8().left(8);
    // At most eight bytes are copied, with no terminator of their own. The struct was zeroed
    // above, and the name is read back with strnlen, which stops at the end of the array.
    std::memcpy(info.name, name.constData(), static_cast<std::size_t>(name.size()));
    info.mode = mode;

    // A second fill replaces what the first built.
    delete fields_;
    delete segments_;
    delete header_;
    // Set to null before the parse, so that after a failed one the getters and finds answer null
    // instead of reaching deleted lists.
    fields_ = nullptr;
    segments_ = nullptr;
    header_ = nullptr;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int code = engine.ZOLPARSE(&info);
    if (code != 0) {
        // Qt stacks override cursors, so each way out has to restore the one set above exactly
        // once.
        QApplication::restoreOverrideCursor();
        return static_cast<std::int16_t>(code);
    }
    fields_ = new CZolFieldList;
    segments_ = new CZolSegmentList;
    header_ = new CFileInfo(QString::fromUtf8(info.name, static_cast<qsizetype>(strnlen(info.name, sizeof info.name))),
                            FromOem(std::string(info.suffix, strnlen(info.suffix, sizeof info.suffix)).c_str()),
                            info.fieldCount, info.relationCount, info.segmentCount, mode);

    for (int i = 0; i < info.fieldCount; ++i) {
        const TAGFIELDINFO* record = engine.GETFIELDINFO(i);
        CZolField* field = nullptr;
        if (record != nullptr) {
            // The format stands in the record itself, in an array that may be full and lack a
            // closing zero, hence the bounded length. Name, alias and title are looked up through
            // GETPARSETEXT instead.
            const std::string format(record->format, strnlen(record->format, sizeof record->format));
            // The nothrow form gives null when the object cannot be allocated, so the one test
            // below covers both that and a missing record.
            field = new (std::nothrow)
                CZolField(FromOem(engine.GETPARSETEXT(record->name)), FromOem(engine.GETPARSETEXT(record->alias)),
                          QString::fromLatin1(format.c_str()), FromOem(engine.GETPARSETEXT(record->title)),
                          record->validation, record->type, record->mark);
        }
        // The cursor is restored before the box opens, so the user does not answer it under a wait
        // cursor. The header and the fields before this one stay; the segment list stays empty and
        // no descriptions are read.
        if (field == nullptr) {
            QApplication::restoreOverrideCursor();
            zolva::ui::messageBox(QStringLiteral("CZolField failed at field: %1").arg(i + 1),
                                  zolva::ui::MB_ICONEXCLAMATION, QStringLiteral("File Parse"));
            engine.ZOLPARCLOSE();
            return fieldparse::ObjectFailed;
        }
        fields_->AddTail(field);
    }
    for (int i = 0; i < info.segmentCount; ++i) {
        const TAGSEGMENTINFO* record = engine.GETSEGINFO(i);
        // A missing segment record ends the list without an error, so the header's segment count
        // can be higher than the number of segments in the list.
        if (record == nullptr)
            break;
        // The getters of CSegmentInfo rely on this order: GetParent reads slot 0, GetLastField
        // slot 3.
        const std::int16_t values[5] = {record->parent, record->type, record->firstField, record->lastField,
                                        record->reserved};
        segments_->AddTail(new CSegmentInfo(FromOem(engine.GETPARSETEXT(record->name)), values));
    }
    engine.ZOLPARCLOSE();
    QApplication::restoreOverrideCursor();

    // Needs the field list to exist, since ReadDescriptionFile uses fields_ without a null test.
    // Nothing is returned from it: a description without texts is still a successful fill.
    ReadDescriptions(fileName);
    return 0;
}

// The descriptions come from one source only. A description file that can be opened settles the
// matter, even if none of its lines fits a field; the master is read only when no such file is
// found or it does not open.
void CFileFieldList::ReadDescriptions(const QString& fileName)
{
    // The description file in the working directory, else beside the master file.
    const QString masterPath = FindMasterPath(fileName);
    // Only the last suffix is replaced: SALES.MAS gives SALES.DEF, A.B.MAS gives A.B.DEF.
    const QString defName = QFileInfo(fileName).completeBaseName() + QStringLiteral(".DEF");
    QString defPath;
    zolva::engineif::FINDFILE(defName, defPath, QStringLiteral("."));
    if (defPath.isEmpty() && !masterPath.isEmpty())
        zolva::engineif::FINDFILE(defName, defPath, QFileInfo(masterPath).absolutePath());
    if (!defPath.isEmpty() && ReadDescriptionFile(defPath))
        return;

    if (masterPath.isEmpty())
        return;
    zolva::schema::CMASTERFILE master(masterPath.toStdString(), 0);
    if (master.GETERROR() != 0)
        return;
    // The loop has no step of its own: GETNEXTFIELD moves pos on, and a null position or a null
    // field ends it.
    for (zolva::schema::POSITION pos = master.GETFIRSTFIELDPOS(); pos != nullptr;) {
        const zolva::schema::CMASTERFIELD* masterField = master.GETNEXTFIELD(pos);
        if (masterField == nullptr)
            break;
        // Converted from OEM just as FillFieldList converted the parsed names, so both sides of
        // the comparison are in the same form.
        CZolField* field = FindField(QString::fromStdString(zolva::win::oemToUtf8(masterField->GETNAME())));
        if (field != nullptr)
            field->SetDescription(QString::fromStdString(zolva::win::oemToUtf8(masterField->GETDESC())));
    }
}

bool CFileFieldList::ReadDescriptionFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Lines end with LF, CR LF or a lone CR; each is read up to 99 characters, as the
    // description lines always were.
    QString previous;
    bool havePrevious = false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        // Bytes past the 99th are dropped, but end still marks the true end of the line, so the
        // rest is not taken for a line of its own.
        QByteArray raw = bytes.mid(start, end - start).left(99);
        // Steps over the line end, two bytes for CR LF and one otherwise. In "AB", CR, LF, "CD"
        // end is 2 and start becomes 4. After a last line without an ending, start passes the size
        // and the loop stops.
        start = end + (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n' ? 2 : 1);
        // 0x1A is the end-of-file mark of DOS text files; left in, it would become part of the
        // last description.
        if (raw.endsWith('\x1A'))
            raw.chop(1);
        // The first 12 columns belong to the name, so a line this short has no description to
        // give.
        if (raw.size() <= 12)
            continue;
        const QString line = QString::fromStdString(zolva::win::oemToUtf8(raw.toStdString()));
        // The name ends at the first blank, or after 12 characters when there is none before that.
        // "SALES", seven blanks and "Units sold" give cut 5, the name SALES and, from column 12
        // on, the description "Units sold".
        qsizetype cut = line.indexOf(QLatin1Char(' '));
        if (cut < 0 || cut > 12)
            cut = 12;
        const QString name = line.left(cut);
        // Of neighbouring lines with the same name only the first counts. The name is compared
        // with the last one accepted, so in the sequence A, A, B, A the second line is skipped,
        // while the fourth is used and replaces what the first set.
        if (havePrevious && name == previous)
            continue;
        previous = name;
        havePrevious = true;
        const QString description = line.mid(12);
        // Goes on after a match, so every field of that name gets the description, not just one as
        // with FindField.
        for (int i = 1; i <= fields_->GetCount(); ++i) {
            if (CZolField* field = fields_->GetField(i); field != nullptr && field->GetName() == name)
                field->SetDescription(description);
        }
    }
    return true;
}

CZolField* CFileFieldList::GetField(int index) const
{
    // Turns the caller's index from 0 into a list position from 1; GetAt answers null for a
    // position outside the list.
    return fields_ != nullptr ? fields_->GetField(index + 1) : nullptr;
}

CSegmentInfo* CFileFieldList::GetSegment(int index) const
{
    return segments_ != nullptr ? segments_->GetSegment(index + 1) : nullptr;
}

CSegmentInfo* CFileFieldList::FindSegment(const QString& name) const
{
    if (segments_ == nullptr)
        return nullptr;
    // Searches from the first segment on, the opposite direction to FindField.
    for (int i = 1; i <= segments_->GetCount(); ++i) {
        if (CSegmentInfo* segment = segments_->GetSegment(i); segment != nullptr && segment->GetName() == name)
            return segment;
    }
    return nullptr;
}

CZolField* CFileFieldList::FindField(const QString& text, ObListPos start) const
{
    if (start == kNoPosition || fields_ == nullptr)
        return nullptr;
    // A start beyond the end is brought back to the last field. With ten fields, 0 and 15 both
    // begin at 10, and 4 looks at positions 4 down to 1. An empty list gives 0, and the loops
    // below do not run.
    const int from = start == 0 ? fields_->GetCount() : std::min(start, fields_->GetCount());
    // Walks downwards, so of several equal names or aliases the one nearest to start wins.
    const auto exact = [&](auto key) -> CZolField* {
        for (int i = from; i >= 1; --i) {
            CZolField* field = fields_->GetField(i);
            if (field != nullptr && key(*field) == text)
                return field;
        }
        return nullptr;
    };
    // Has to look through the whole range, since a second match makes the text ambiguous. With the
    // names SALES and SALARY, SALE finds SALES, but SAL finds two and gives null.
    const auto prefix = [&](auto key, bool& ambiguous) -> CZolField* {
        CZolField* found = nullptr;
        for (int i = from; i >= 1; --i) {
            CZolField* field = fields_->GetField(i);
            if (field == nullptr || !key(*field).startsWith(text))
                continue;
            if (found != nullptr) {
                ambiguous = true;
                return nullptr;
            }
            found = field;
        }
        return found;
    };
    // The reference return types are spelt out because a lambda would otherwise return a copy of
    // the string for each field compared.
    const auto name = [](const CZolField& f) -> const QString& { return f.GetName(); };
    const auto alias = [](const CZolField& f) -> const QString& { return f.GetAliasString(); };
    if (CZolField* field = exact(name))
        return field;
    if (CZolField* field = exact(alias))
        return field;
    bool ambiguous = false;
    if (CZolField* field = prefix(name, ambiguous))
        return field;
    // When two names begin with the text the find ends here, so that an alias beginning with it
    // cannot settle the question.
    if (ambiguous)
        return nullptr;
    return prefix(alias, ambiguous);
}

CZolField* CFileFieldList::FindFieldEither(const QString& text, const QString& second, ObListPos start) const
{
    CZolField* field = FindField(text, start);
    // An empty second text is left out because FindField would take it as equal to an empty alias
    // and return a field that nobody named.
    if (field == nullptr && !second.isEmpty())
        field = FindField(second, start);
    return field;
}

// ---- CFieldListBox

CFieldListBox::CFieldListBox(QListWidget* control) : control_(control), controlObject_(control)
{
    // Without a control there is nothing to watch; FieldAt, OnSelChange and Fill make the same
    // test, so such a box can still be used.
    if (control_ == nullptr)
        return;
    control_->installEventFilter(this);
    // The selection is looked at once the selection change has been handled, as a posted
    // notification is.
    connect(control_, &QListWidget::itemSelectionChanged, this, &CFieldListBox::OnSelChange, Qt::QueuedConnection);
    // The handler touches neither the control nor this box. Passing this as the context ends the
    // connection if the box goes first.
    connect(control_, &QObject::destroyed, this, [] {
        if (CShellServices* services = shellServices())
            services->SetStatusText(QString());
    });
}

CFieldListBox::~CFieldListBox()
{
    // The control may be this box's parent, half destroyed already: it is no list widget any
    // more, only an object, and is left alone as one.
    if (!control_.isNull())
        controlObject_->removeEventFilter(this);
}

bool CFieldListBox::eventFilter(QObject* watched, QEvent* event)
{
    // Hide events also come when only the list is hidden, as on a tab page that is switched away.
    // The status line is cleared only when the whole window is hidden.
    if (watched == control_ && event->type() == QEvent::Hide && control_->window()->isHidden()) {
        if (CShellServices* services = shellServices())
            services->SetStatusText(QString());
    }
    return QObject::eventFilter(watched, event);
}

CZolField* CFieldListBox::FieldAt(int row) const
{
    if (control_ == nullptr || row < 0 || row >= control_->count())
        return nullptr;
    // The item holds the field's address as an integer, put there by Fill, and nothing here can
    // tell whether the field still lives. Before the field list is deleted, the control must be
    // filled anew, or emptied with Fill(nullptr).
    return reinterpret_cast<CZolField*>(control_->item(row)->data(Qt::UserRole).value<quintptr>());
}

void CFieldListBox::OnSelChange()
{
    // This runs from the event queue, after the change itself, so the control may be gone by now
    // and the selection may be empty. An empty selection leaves the status text as it was.
    if (control_ == nullptr)
        return;
    const QList<QListWidgetItem*> selected = control_->selectedItems();
    if (selected.isEmpty())
        return;
    const CZolField* field = FieldAt(control_->row(selected.front()));
    if (field == nullptr)
        return;
    if (CShellServices* services = shellServices())
        services->SetStatusText(field->GetDescription().isEmpty() ? field->GetName() : field->GetDescription());
}

void CFieldListBox::Fill(CZolFieldList* fields)
{
    // Kept even without a control, so GetFieldList answers in either case.
    fields_ = fields;
    if (control_ == nullptr)
        return;
    // Sorting works on this copy of the pointers, so the positions in the field list stay as they
    // are. A row of the control need not match a position, which is why fields are fetched through
    // FieldAt.
    std::vector<CZolField*> order;
    for (int i = 1; fields != nullptr && i <= fields->GetCount(); ++i) {
        if (CZolField* field = fields->GetField(i))
            order.push_back(field);
    }
    const CShellSettings* settings = shellSettings();
    // The stable sort keeps fields of the same name in the list's order. The comparison goes by
    // character code, so Z comes before a.
    if (settings != nullptr && settings->GetSortedFieldList() != 0)
        std::stable_sort(order.begin(), order.end(), [](const CZolField* a, const CZolField* b) {
            return QString::compare(a->GetName(), b->GetName(), Qt::CaseSensitive) < 0;
        });
    // Keeps the clearing of the control from announcing a selection change, which would queue a
    // call of OnSelChange. The signals come back when the method returns.
    const QSignalBlocker blocker(control_);
    control_->clear();
    for (CZolField* field : order) {
        auto* item = new QListWidgetItem(field->GetName());
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(field)));
        control_->addItem(item);
    }
}

}  // namespace zolva::shell
