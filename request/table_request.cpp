// The request's lines and their reading into the model: RUN read as END and put back, the
// grammar's tree walked clause by clause, and the wording of the expression clauses taken from
// the text itself.
#include "request/table_request.h"

#include <algorithm>
#include <filesystem>

#include "platform/qnparse/request_tree.h"
#include "platform/qnparse/request_words.h"
#include "platform/schema/master_field.h"
#include "platform/schema/master_file.h"
#include "platform/schema/master_segment.h"
#include "platform/ui/message_box.h"
#include "platform/win/dos_find.h"
#include "platform/win/environment.h"
#include "request/painter_warning.h"

namespace zolva::request {

namespace kind = qnparse::kind;

// Keeps its own set of the request lines and pads each one shorter than 80 characters with blanks
// to 80; longer lines stay as they are. The field list is held as a pointer and may be null, in
// which case the walk ends without a result.
CTableRequest::CTableRequest(const QStringList& lines, CFileFieldList* fieldList) : lines_(lines), fieldList_(fieldList)
{
    for (QString& line : lines_)
        if (line.size() < 80)
            line = line.leftJustified(80, QLatin1Char(' '));
}

CTableRequest::~CTableRequest() = default;

// Fills the request from the parsed tree. The tree gives the structure, while the wording of
// COMPUTE, RECAP, WHEN, WHERE, IF and FOR is cut from the request's lines with the request's
// cursors. Both move forward side by side, so clauses must be visited in the order they are
// written; visiting one early or skipping one would pair later clauses with the wrong text. The
// walk holds references only, so the request and the tree must outlive it.
class RequestWalk {
public:
    RequestWalk(CTableRequest& request, const qnparse::RequestTree& tree) : r_(request), t_(tree) {}
    bool run();

private:
    // A computed field as read from the tree and the text.
    struct Computed {
        // Points either to a field an earlier clause already defined or to a new one that
        // computed() has put into the field list.
        CZolField* field = nullptr;
        QString format;  // the read format when it differs from the field's own
    };

    QString token(int32_t node) const { return QString::fromStdString(t_.node(node).token); }
    int16_t kindOf(int32_t node) const { return t_.node(node).kind; }
    // Node number 0 stands for "no node" and ends the sibling loops. run() asks for the first
    // child of the root before it tests the root for 0, so node 0 must be readable as well.
    int32_t first(int32_t node) const { return t_.node(node).firstChild; }
    int32_t next(int32_t node) const { return t_.node(node).nextSibling; }
    // Gives null for an unknown name, which callers must test before they store the field. Fields
    // computed earlier in the request are found too, since they join the same list.
    CZolField* find(const QString& name) const { return r_.fieldList_->FindField(name, 0); }
    // Shows the warning and returns false, so that a caller can report and stop in one return
    // statement. That false travels up through clause() to run(), which ends the walk at the first
    // refusal.
    bool refuse(int message, const QString& argument = {})
    {
        PainterWarning(message, argument);
        return false;
    }
    TextCursor& cursor(int which) { return r_.cursors_[static_cast<size_t>(which)]; }

    bool clause(int32_t node);
    bool verb(int32_t node, bool singular);
    bool objects(int32_t verbNode, bool singular);
    bool printStar();
    bool fieldReference(const QString& text, bool singular);
    bool computed(int32_t node, bool recap, Computed& out);
    bool sortPhrase(int32_t node, bool across);
    bool forPhrase(int32_t node);
    bool onField(int32_t fieldNode);
    bool breakClause(CSortField& sort, int32_t node, QString*& condition);
    QString whenText();
    bool heading(int32_t node, bool footing);
    void where(int32_t node);
    void ifClause();
    bool onTable(int32_t node);
    bool listedField(int32_t node);
    bool multiVerbCheck();
    // The new group joins the request's list at once and becomes current_, the group that later
    // verbs, sort phrases and FOR phrases work on.
    CVerbGroup* newGroup(bool aggregate)
    {
        auto* group = new CVerbGroup;
        group->aggregate = aggregate ? 1 : 0;
        r_.verbGroups.Append(group);
        current_ = group;
        return group;
    }

    CTableRequest& r_;
    const qnparse::RequestTree& t_;
    // Null until the first verb, sort or FOR phrase opens a group.
    CVerbGroup* current_ = nullptr;
    bool openedBySort_ = false;  // the current group was opened by a sort phrase before any verb
};

// Returns 1 when the request was parsed and the whole walk succeeded, otherwise 0. A second call
// returns 0 whatever the first one gave, so the caller has to keep the first result.
int CTableRequest::ParseTableRequest()
{
    if (parsed_ != 0)
        return 0;
    // Set before the work starts, so a parse that fails is not tried again on the same object,
    // whose lists may already be partly filled.
    parsed_ = 1;
    cursors_ = {};

    // RUN is read as END and put back afterwards; a request without either ends with END.
    TextCursor run;
    // The last argument false leaves the cursor on the word itself, which the replacement below
    // needs; the walk passes true to land behind the word.
    const bool hasRun = FindRequestWord(lines_, run, QStringLiteral("RUN"), false);
    if (hasRun) {
        endsWithRun_ = 1;
        // END is as long as RUN, so no column shifts and the same cursor finds the place again
        // when RUN is put back. An END line that had to be appended, by contrast, stays in the
        // lines.
        lines_[run.line].replace(run.column, 3, QStringLiteral("END"));
    } else {
        TextCursor end;
        if (!FindRequestWord(lines_, end, QStringLiteral("END"), false))
            lines_.append(QStringLiteral("END"));
    }

    int result = 0;
    // Held in a local variable because the parser gets only a view of these bytes; they have to
    // live through the parse.
    const QByteArray text = lines_.join(QLatin1Char('\n')).toUtf8();
    const qnparse::RequestParse parse =
        qnparse::parseTableRequest(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    if (!parse.ok)
        PainterWarning(msg::kParseError);
    else
        result = RequestWalk(*this, parse.tree).run() ? 1 : 0;

    // printStar() loads the master file on demand. The verb fields it makes point into the field
    // list and not into the master file, so it can be dropped here.
    masterFile_.reset();
    // Reached after a failed parse or walk too, because nothing between the swap and this point
    // returns. An early return added above would leave END in a request that was written with RUN.
    if (hasRun)
        lines_[run.line].replace(run.column, 3, QStringLiteral("RUN"));
    return result;
}

// The root's first child must be the TABLE FILE node and its later siblings are the clauses. The
// field list has to be filled before the first clause is read, because the clauses look their
// fields up in it.
bool RequestWalk::run()
{
    const int32_t root = t_.root();
    const int32_t file = first(root);
    if (root == 0 || kindOf(root) != kind::kRoot || kindOf(file) != kind::kTableFile)
        return false;
    r_.fileName_ = token(file);
    if (r_.fieldList_ == nullptr)
        return false;
    // Code 0 means the list was filled and 4 is reported as a wrong password; other codes are
    // reported as an error of the master file.
    const std::int16_t code = r_.fieldList_->FillFieldList(0, r_.fileName_);
    if (code != 0)
        return code == 4 ? refuse(msg::kIncorrectPassword) : refuse(msg::kMasterFileError, r_.fileName_);
    // Marks where the file's own fields end and computed ones begin. With 40 fields from the file
    // this is 40, so computed() starts its search for earlier definitions at index 40 and cannot
    // match a field of the file.
    r_.lastField_ = r_.fieldList_->fields() != nullptr ? r_.fieldList_->fields()->GetCount() : 0;

    r_.singularSeen_ = 0;
    r_.aggregateSeen_ = 0;
    for (int32_t node = next(file); node != 0; node = next(node))
        if (!clause(node))
            return false;
    // Has to wait for the last clause, because sort phrases written behind a verb still add to
    // that verb's group.
    return multiVerbCheck();
}

bool RequestWalk::clause(int32_t node)
{
    switch (kindOf(node)) {
        case kind::kSum:
        case kind::kWrite:
        case kind::kAdd:
            return verb(node, false);
        case kind::kCount:
            if (!verb(node, false))
                return false;
            // Going through the whole group is right here, because verb() starts from a group
            // without verb fields and so they all come from this COUNT. A field written with its
            // own prefix keeps it.
            for (int i = 0; i < current_->verbFields.GetCount(); ++i)
                if (current_->verbFields.Item(i)->prefix.isEmpty())
                    current_->verbFields.Item(i)->prefix = QStringLiteral("CNT");
            return true;
        case kind::kPrint:
            return verb(node, true);
        case kind::kList:
            return refuse(msg::kParseError);
        case kind::kBy:
            return sortPhrase(node, false);
        case kind::kAcross:
            return sortPhrase(node, true);
        case kind::kFor:
            return forPhrase(node);
        case kind::kHeading:
            return heading(node, false);
        case kind::kFooting:
            return heading(node, true);
        case kind::kWhere:
            where(node);
            return true;
        case kind::kIf:
            ifClause();
            return true;
        case kind::kOnField:
            return onField(first(node));
        case kind::kOnTable:
            return onTable(node);
        case kind::kUnmodelled:
            return refuse(msg::kPhraseNotSupported, token(node));
        default:
            return true;
    }
}

// Finds or opens the group for the verb, then reads its objects. The two seen flags are set only
// after the objects were read, so they speak of earlier verbs while this one is checked.
bool RequestWalk::verb(int32_t node, bool singular)
{
    // A verb after sort phrases that opened a group of their own fills that group: BY X SUM Y
    // is one verb command.
    const bool opened = current_ != nullptr && current_->verbFields.IsEmpty() && openedBySort_;
    openedBySort_ = false;
    // newGroup(true) marked the group as aggregating when the sort phrase opened it. That is taken
    // back here and set again below unless the verb is PRINT.
    if (opened) {
        current_->aggregate = 0;
    } else {
        // The limit of six is tested only when a group is about to be added. A group opened by a
        // sort phrase is already in the list and was counted there.
        if (r_.verbGroups.GetCount() >= 6)
            return refuse(msg::kTooManyVerbs);
        newGroup(false);
    }
    // PRINT must be the last verb. SUM followed by PRINT passes, PRINT followed by SUM gives
    // kAggregateAfterSingular, and PRINT followed by PRINT gives kOneSingularVerb.
    if (r_.singularSeen_ != 0)
        return refuse(singular ? msg::kOneSingularVerb : msg::kAggregateAfterSingular);
    if (!singular)
        current_->aggregate = 1;
    if (!objects(node, singular))
        return false;
    (singular ? r_.singularSeen_ : r_.aggregateSeen_) = 1;
    return true;
}

// Appends the verb's objects to the current group in written order. An object is handled in two
// passes: its fields first, then its options (AS, NOPRINT), which need the verb field to exist
// already.
bool RequestWalk::objects(int32_t verbNode, bool singular)
{
    for (int32_t child = first(first(verbNode)); child != 0; child = next(child)) {
        switch (kindOf(child)) {
            case kind::kPrintStar:
                if (!printStar())
                    return false;
                // Continues the outer loop and so skips the options pass, which would otherwise be
                // applied to the last field of the star.
                continue;
            case kind::kCompute: {
                Computed c;
                if (!computed(child, false, c))
                    return false;
                auto* field = new CVerbField;
                field->field = c.field;
                field->format = c.format;
                current_->verbFields.Append(field);
                break;
            }
            case kind::kFieldList: {
                // The list: a reference, a format behind it, and the options.
                for (int32_t item = first(child); item != 0; item = next(item)) {
                    int32_t ref = item;
                    if (kindOf(item) == kind::kComputedName)
                        ref = first(item);
                    if (kindOf(ref) == kind::kFieldName) {
                        if (!fieldReference(token(ref), singular))
                            return false;
                    } else if (kindOf(ref) == kind::kFormat && current_->verbFields.GetCount() > 0) {
                        // A format follows its reference as a separate item, so by now the field
                        // it belongs to is the last one in the group.
                        current_->verbFields.Item(current_->verbFields.GetCount() - 1)->format = token(ref);
                    }
                }
                break;
            }
            case kind::kOver:
                return refuse(msg::kOverNotSupported);
            default:
                break;
        }
        // The options behind the object's first child belong to the group's last verb field.
        if (current_->verbFields.IsEmpty())
            continue;
        CVerbField* last = current_->verbFields.Item(current_->verbFields.GetCount() - 1);
        for (int32_t option = next(first(child)); option != 0; option = next(option)) {
            if (kindOf(option) == kind::kAs) {
                last->hasTitle = 1;
                last->title = token(option);
            } else if (kindOf(option) == kind::kAsQuoted) {
                last->hasTitle = 1;
                // Strips the quotes: 'Net' becomes Net, and '' becomes an empty title. hasTitle is
                // what tells that empty title from no AS at all. The token must carry both quotes,
                // since chopped() needs a character left to remove.
                last->title = token(option).mid(1).chopped(1);
            } else if (kindOf(option) == kind::kNoPrint) {
                last->notPrinted = 1;
            }
        }
    }
    return true;
}

// PRINT *: every field of the root segment and of its first child segments, in order.
bool RequestWalk::printStar()
{
    // Loaded once per parse and shared by later stars. The first ZOLPATH directory holding the
    // file wins, with letter case ignored; when none has it, the bare file name is opened and an
    // error shows up in the test below.
    if (!r_.masterFile_) {
        std::filesystem::path path = r_.fileName_.toStdString();
        const std::string wanted = r_.fileName_.toStdString() + ".MAS";
        for (const std::string& dir : win::splitSearchPath(win::environmentVariable(win::env::ZOLPATH).value_or("")))
            if (auto found = win::findNameNoCase(dir, wanted)) {
                path = win::joinPath(dir, *found);
                break;
            }
        r_.masterFile_ = std::make_unique<schema::CMASTERFILE>(path, 0);
    }
    if (r_.masterFile_->GETERROR() != 0) {
        ui::messageBox(QString::fromStdString(r_.masterFile_->GETPARSEERRORMSG()), ui::MB_OK);
        return false;
    }
    // Goes down one chain of first children. For a root A with children B and C, where B has a
    // child D, the fields of A, B and D are taken and those of C are not.
    for (schema::CMASTERSEGMENT* segment = r_.masterFile_->GETROOTSEG(); segment != nullptr;
         segment = segment->GETFIRSTCHILDSEGMENT()) {
        auto pos = segment->GETFIRSTFIELDPOS();
        while (pos != nullptr) {
            const schema::CMASTERFIELD* field = segment->GETNEXTFIELD(pos);
            if (field == nullptr)
                break;
            const QString name = QString::fromStdString(field->GETNAME());
            // The name is looked up in the field list again, so that the entry shares its field
            // object with the other clauses; ON and total lists compare fields by pointer.
            CZolField* found = find(name);
            if (found == nullptr)
                return refuse(msg::kFieldNotFound, name);
            auto* entry = new CVerbField;
            entry->field = found;
            current_->verbFields.Append(entry);
        }
    }
    return true;
}

namespace {

// The table's words include their closing point, so one is added before comparing: CNT is looked
// up as "CNT.". The comparison is exact, letter case included.
bool isPrefixOperator(const QString& word)
{
    const QByteArray written = (word + QLatin1Char('.')).toLatin1();
    for (const auto& prefix : qnparse::kPrefixWords)
        if (prefix.word == std::string_view(written.constData(), static_cast<size_t>(written.size())))
            return true;
    return false;
}

}  // namespace

// Tries the whole text as a name first, so a name that itself contains points wins over a reading
// as prefix and field.
bool RequestWalk::fieldReference(const QString& text, bool singular)
{
    auto* entry = new CVerbField;
    current_->verbFields.Append(entry);
    CZolField* field = find(text);
    // A prefixed field: the part before a point is the prefix, tried at each point in turn.
    for (qsizetype dot = text.indexOf(QLatin1Char('.')); field == nullptr && dot > 0;
         dot = text.indexOf(QLatin1Char('.'), dot + 1)) {
        // The part tested grows with each point. For PCT.CNT.X it is PCT with the field CNT.X,
        // then PCT.CNT with the field X. The first part missing from the prefix table ends the
        // search. Under PRINT no prefix but PCT is accepted, so CNT.X is reported there as an
        // unknown field.
        const QString prefix = text.left(dot);
        if (!isPrefixOperator(prefix) || (singular && prefix != QStringLiteral("PCT")))
            break;
        entry->prefix = prefix;
        field = find(text.mid(dot + 1));
    }
    if (field == nullptr)
        return refuse(msg::kFieldNotFound, text);
    entry->field = field;
    return true;
}

// Takes the name and format from the tree and the expression from the text, then reuses an equal
// definition or adds a new field. An empty out.format means that the field's own format applies.
bool RequestWalk::computed(int32_t node, bool recap, Computed& out)
{
    QString name;
    QString format = QStringLiteral("D12.2");
    const auto read = [&](int32_t item) {
        if (kindOf(item) == kind::kFieldName)
            name = token(item);
        else if (kindOf(item) == kind::kFormat)
            format = token(item);
    };
    for (int32_t child = first(node); child != 0; child = next(child)) {
        if (kindOf(child) == kind::kComputedName)
            for (int32_t inner = first(child); inner != 0; inner = next(inner))
                read(inner);
        else
            read(child);
    }
    // The expression as written: from the word and its "=" up to the ";".
    TextCursor& at = cursor(recap ? CTableRequest::kRecapCursor : CTableRequest::kComputeCursor);
    FindRequestWord(r_.lines_, at, recap ? QStringLiteral("RECAP") : QStringLiteral("COMPUTE"), true);
    FindRequestWord(r_.lines_, at, QStringLiteral("="), true);
    const QString expression = GetClauseText(r_.lines_, at, ClauseStops::semicolonOnly);
    // Moves the general cursor behind the expression, so that an IF inside it is not taken for the
    // request's next IF clause.
    cursor(CTableRequest::kGeneralCursor) = at;

    CZolFieldList* fields = r_.fieldList_->fields();
    for (int i = r_.lastField_; i < fields->GetCount(); ++i) {
        CZolField* field = r_.fieldList_->GetField(i);
        // Name and expression must both agree. If X is defined as A*B with D12.2 and again as A*B
        // with I6, the second use shares the field and returns I6 as its own format. X with
        // another expression becomes a second field.
        if (field->GetName() == name && field->GetExpressionString() == expression) {
            out.field = field;
            out.format = field->GetFormat() != format ? format : QString();
            return true;
        }
    }
    out.field = new CZolField(name, format, expression);
    fields->AddTail(out.field);
    out.format.clear();
    return true;
}

// Adds a BY or ACROSS field to the current group. Written before any verb it opens a group that
// the next verb fills, so BY A SUM X and SUM X BY A both give one verb command.
bool RequestWalk::sortPhrase(int32_t node, bool across)
{
    if (current_ == nullptr) {
        newGroup(true);
        openedBySort_ = true;
    }
    auto* sort = new CSortField;
    sort->isAcross = across ? 1 : 0;
    current_->sortFields.Append(sort);
    // Starts empty for each phrase, so a WHEN cannot attach itself to a clause of an earlier sort
    // field.
    QString* condition = nullptr;
    for (int32_t child = first(node); child != 0; child = next(child)) {
        const int16_t k = kindOf(child);
        if (k == kind::kByField || k == kind::kAcrossField) {
            for (int32_t item = first(child); item != 0; item = next(item)) {
                switch (kindOf(item)) {
                    case kind::kField:
                        sort->field = find(token(item));
                        if (sort->field == nullptr)
                            return refuse(msg::kFieldNotFound, token(item));
                        break;
                    case kind::kAs:
                        sort->hasTitle = 1;
                        sort->title = token(item);
                        break;
                    case kind::kAsQuoted:
                        sort->hasTitle = 1;
                        sort->title = token(item).mid(1).chopped(1);
                        break;
                    case kind::kNoPrint:
                        sort->notPrinted = 1;
                        break;
                    case kind::kInGroupsOf:
                        // A token that is not a number gives 0 here, as it does for the limit
                        // below.
                        sort->groupsOf = static_cast<std::int16_t>(token(item).toInt());
                        break;
                    default:
                        // SUBTOTAL, PAGE-BREAK and the like may stand right behind the sort field;
                        // they go through the same method as those of an ON phrase.
                        if (!breakClause(*sort, item, condition))
                            return false;
                        break;
                }
            }
        } else if (k == kind::kHighest || k == kind::kLowest) {
            // HIGHEST 5 clears ascending and sets the limit to 5, while LOWEST 5 sets the limit
            // and leaves the order at its default.
            if (k == kind::kHighest)
                sort->ascending = 0;
            for (int32_t item = first(child); item != 0; item = next(item))
                if (kindOf(item) == kind::kLimit)
                    sort->limit = static_cast<std::int16_t>(token(item).toInt());
        }
    }
    return true;
}

// The FOR phrase: its field from the tree, NOPRINT and the rows from the text that follows the
// field's name. Every cursor moves past the rows, whose words (RECAP, WHEN EXISTS) belong to
// no later phrase.
bool RequestWalk::forPhrase(int32_t node)
{
    if (current_ == nullptr) {
        newGroup(true);
        openedBySort_ = true;
    }
    const int32_t fieldNode = first(node);
    if (fieldNode == 0 || kindOf(fieldNode) != kind::kField)
        return false;
    const QString name = token(fieldNode);
    CZolField* field = find(name);
    if (field == nullptr)
        return refuse(msg::kFieldNotFound, name);
    if (current_->forField != nullptr)
        return refuse(msg::kPhraseNotSupported, QStringLiteral("FOR"));

    const QStringList& lines = r_.lines_;
    // A copy, so the request's cursors stay where they are until the rows have been read
    // successfully.
    TextCursor at = cursor(CTableRequest::kGeneralCursor);
    if (!FindRequestWord(lines, at, QStringLiteral("FOR"), true) || !FindRequestWord(lines, at, name, true))
        return refuse(msg::kParseError);
    // The text from the cursor on, lines joined by line ends; offsets map back to cursors.
    QString text = at.line < lines.size() ? lines[at.line].mid(at.column) : QString();
    for (qsizetype i = at.line + 1; i < lines.size(); ++i)
        text += QStringLiteral("\r\n") + lines[i];
    // Maps an offset in the joined text back to a line and column; the 2 stands for the CR LF put
    // between lines. From column 10 of an 80-character line the room is 70: offset 70 is that
    // line's end, and offset 75 leaves 75 - 72 = 3, column 3 of the next line. Offset 71 lies
    // inside the line end and gives -1, which is raised to column 0.
    const auto cursorAt = [&](qsizetype offset) {
        TextCursor place = at;
        qsizetype left = offset;
        qsizetype room = at.line < lines.size() ? lines[at.line].size() - at.column : 0;
        while (left > room && place.line + 1 < lines.size()) {
            left -= room + 2;
            ++place.line;
            place.column = 0;
            room = lines[place.line].size();
        }
        place.column += static_cast<int>(std::max<qsizetype>(left, 0));
        return place;
    };
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    auto entry = std::make_unique<CForField>();
    entry->field = field;
    static const QLatin1String kNoPrint("NOPRINT");
    // The character behind must be a space or the end of the text, so a first row whose word
    // merely begins with NOPRINT is not cut apart.
    if (text.mid(start, kNoPrint.size()) == kNoPrint &&
        (start + kNoPrint.size() == text.size() || text[start + kNoPrint.size()].isSpace())) {
        entry->notPrinted = 1;
        start += kNoPrint.size();
    }
    // A phrase word where the first row should stand: the engine refuses a FOR without rows.
    static const char* const kPhrases[] = {"END",   "RUN",     "ON",      "BY",  "ACROSS", "WHERE",
                                           "IF",    "HEADING", "FOOTING", "SUM", "PRINT",  "COUNT",
                                           "WRITE", "LIST",    "ADD",     "FOR", "TABLE"};
    qsizetype wordStart = start;
    while (wordStart < text.size() && text[wordStart].isSpace())
        ++wordStart;
    qsizetype wordEnd = wordStart;
    while (wordEnd < text.size() && !text[wordEnd].isSpace())
        ++wordEnd;
    const QString firstWord = text.mid(wordStart, wordEnd - wordStart);
    // The whole word is compared, letter case ignored: "on" is refused but "ONE" can start a row.
    // An empty word means that nothing follows the FOR field.
    if (firstWord.isEmpty() || std::any_of(std::begin(kPhrases), std::end(kPhrases), [&](const char* phrase) {
            return firstWord.compare(QLatin1String(phrase), Qt::CaseInsensitive) == 0;
        }))
        return refuse(msg::kParseError);
    entry->rows = std::make_unique<CForRowArray>();
    int end = 0;
    if (!OpenForRows(text.mid(start), *entry->rows, end))
        return false;
    // OpenForRows() counts its end from the text it was given, which begins at start, so start is
    // added back before mapping.
    const TextCursor after = cursorAt(start + end);
    // Only cursors that lie behind the rows are moved. One that is already further on keeps its
    // place, as pulling it back would make it find a clause twice.
    for (TextCursor& each : r_.cursors_)
        if (each.line < after.line || (each.line == after.line && each.column < after.column))
            each = after;
    // The group gets a plain pointer while the request's forFields owns the object. Moving the
    // unique_ptr leaves the object at its address, so the pointer stays good.
    current_->forField = entry.get();
    r_.forFields.push_back(std::move(entry));
    return true;
}

// Attaches the clauses of an ON phrase to a sort field named earlier in the request. The groups
// are searched from the first, so a field sorted in several verb commands takes its breaks in the
// earliest one.
bool RequestWalk::onField(int32_t fieldNode)
{
    const QString name = token(fieldNode);
    CZolField* field = find(name);
    if (field == nullptr)
        return refuse(msg::kFieldNotFound, name);
    CSortField* sort = nullptr;
    for (int g = 0; g < r_.verbGroups.GetCount() && sort == nullptr; ++g) {
        const auto& sorts = r_.verbGroups.Item(g)->sortFields;
        for (int s = 0; s < sorts.GetCount() && sort == nullptr; ++s)
            if (sorts.Item(s)->field == field)
                sort = sorts.Item(s);
    }
    if (sort == nullptr)
        return refuse(msg::kNotByField, name);
    // Shared by all clauses of this ON phrase: each clause points it at its own condition, and a
    // WHEN then fills that of the clause just before it.
    QString* condition = nullptr;
    for (int32_t node = next(fieldNode); node != 0; node = next(node))
        if (!breakClause(*sort, node, condition))
            return false;
    return true;
}

// One clause at a sort field's break; condition is where a WHEN that follows goes.
bool RequestWalk::breakClause(CSortField& sort, int32_t node, QString*& condition)
{
    const int16_t k = kindOf(node);
    switch (k) {
        case kind::kSubhead:
        case kind::kSubfoot: {
            auto* text = new CHeadingText;
            ReadHeadingStatement(t_, first(node), text->text, text->elements);
            (k == kind::kSubhead ? sort.subheads : sort.subfoots).texts.Append(text);
            condition = &text->condition;
            return true;
        }
        case kind::kSubTotal:
        case kind::kSubTotalAll:
        case kind::kRecompute:
        case kind::kSummarize: {
            auto* text = new CHeadingText;
            // The two flags are independent: kSubTotal sets neither, kSubTotalAll only
            // kOuterLevels, kRecompute only kRecompute, and kSummarize both.
            if (k == kind::kSubTotalAll || k == kind::kSummarize)
                text->flags |= CHeadingText::kOuterLevels;
            if (k == kind::kRecompute || k == kind::kSummarize)
                text->flags |= CHeadingText::kRecompute;
            if (k == kind::kSubTotal || k == kind::kRecompute)
                r_.perLevelSubtotal_ = 1;
            sort.subtotals.texts.Append(text);
            condition = &text->condition;
            for (int32_t child = first(node); child != 0; child = next(child)) {
                if (kindOf(child) == kind::kCaption) {
                    text->text = token(child);
                    text->flags |= CHeadingText::kOwnText;
                } else if (kindOf(child) == kind::kQuotedCaption) {
                    text->text = token(child).mid(1).chopped(1);
                    text->flags |= CHeadingText::kOwnText;
                } else if (kindOf(child) == kind::kMultiLines) {
                    // Listed fields must already be objects of a verb read before this clause;
                    // listedField() refuses others and thereby ends the walk.
                    text->flags |= CHeadingText::kMultiLines;
                } else if (kindOf(child) == kind::kField && !listedField(child)) {
                    return false;
                }
            }
            return true;
        }
        case kind::kBreakCompute:
        case kind::kRecap: {
            Computed c;
            if (!computed(first(node), k == kind::kRecap, c))
                return false;
            auto* entry = new CRecapEntry;
            entry->field = c.field;
            entry->format = c.format;
            sort.recaps.entries.Append(entry);
            condition = &entry->condition;
            return true;
        }
        case kind::kUnderLine:
        case kind::kSkipLine:
        case kind::kPageBreak:
        case kind::kPageBreakRepage: {
            // A sort field has a single option of each of these kinds, so a repeated phrase works
            // on the same one and a later WHEN replaces its condition. Subheads and recaps, in
            // contrast, pile up.
            CBreakOption& option = k == kind::kUnderLine  ? sort.underline
                                   : k == kind::kSkipLine ? sort.skipLine
                                                          : sort.pageBreak;
            option.present = 1;
            if (k == kind::kPageBreakRepage)
                option.flags |= CBreakOption::kRepage;
            condition = &option.condition;
            return true;
        }
        case kind::kWhen: {
            // The text is read even when no clause waits for a condition, since the WHEN cursor
            // has to get past it for the next WHEN.
            const QString text = whenText();
            if (condition != nullptr)
                *condition = text;
            return true;
        }
        default:
            return true;
    }
}

QString RequestWalk::whenText()
{
    TextCursor& at = cursor(CTableRequest::kWhenCursor);
    FindRequestWord(r_.lines_, at, QStringLiteral("WHEN"), true);
    const QString text = QStringLiteral("WHEN ") + GetClauseText(r_.lines_, at, ClauseStops::all);
    cursor(CTableRequest::kGeneralCursor) = at;
    return text;
}

bool RequestWalk::heading(int32_t node, bool footing)
{
    int32_t content = first(node);
    // The centring and bottom words stand before the heading's text. The loop records them and
    // stops at the first text node, from which the statement is read.
    while (content != 0 && kindOf(content) != kind::kHeadingText) {
        if (kindOf(content) == kind::kHeadingCenter)
            r_.headingCenter_ = 1;
        else if (kindOf(content) == kind::kFootingCenter)
            r_.footingCenter_ = 1;
        else if (kindOf(content) == kind::kFootingBottom)
            r_.footingBottom_ = 1;
        content = next(content);
    }
    auto* text = new CHeadingText;
    ReadHeadingStatement(t_, content, text->text, text->elements);
    r_.pageBlocks[footing ? CTableRequest::kPageFooting : CTableRequest::kPageHeading].texts.Append(text);
    return true;
}

void RequestWalk::where(int32_t node)
{
    // WHERE and IF lines share one list, which keeps them in the order they are written.
    auto* line = new CConditionLine(CConditionLine::kWhere, {});
    r_.conditions.Append(line);
    TextCursor& at = cursor(CTableRequest::kWhereCursor);
    FindRequestWord(r_.lines_, at, QStringLiteral("WHERE"), true);
    bool whereIf = false;
    // Follows first children only, down from the clause node, to learn whether the WHERE is a
    // WHERE IF.
    for (int32_t down = first(node); down != 0; down = first(down))
        whereIf = whereIf || kindOf(down) == kind::kWhereIf;
    QString head = QStringLiteral("WHERE ");
    if (whereIf) {
        // The IF of WHERE IF comes right after the WHERE.
        TextCursor& general = cursor(CTableRequest::kGeneralCursor);
        // The general cursor may still lie before this WHERE. It is brought up to it first, so
        // that the IF found is the one behind the WHERE and not an earlier one.
        if (general.line < at.line || (general.line == at.line && general.column < at.column))
            general = at;
        FindRequestWord(r_.lines_, general, QStringLiteral("IF"), true);
        at = general;
        head = QStringLiteral("WHERE IF ");
    }
    line->text = head + GetClauseText(r_.lines_, at, ClauseStops::all);
    cursor(CTableRequest::kGeneralCursor) = at;
}

// IF has no cursor of its own and is searched from the general one. This relies on the clauses
// before it having moved that cursor past any IF in their own text.
void RequestWalk::ifClause()
{
    auto* line = new CConditionLine(CConditionLine::kIf, {});
    r_.conditions.Append(line);
    TextCursor& at = cursor(CTableRequest::kGeneralCursor);
    FindRequestWord(r_.lines_, at, QStringLiteral("IF"), true);
    line->text = QStringLiteral("IF ") + GetClauseText(r_.lines_, at, ClauseStops::withoutSemicolon);
}

// Stores one report-wide setting per phrase. Phrases are applied in written order, so a later one
// overrides an earlier one for the same setting, for example NOTOTAL after COLUMN-TOTAL.
bool RequestWalk::onTable(int32_t node)
{
    const int32_t option = first(node);
    switch (kindOf(option)) {
        case kind::kColumnTotal:
            r_.columnTotalMode_ = CTableRequest::kColumnTotal;
            for (int32_t field = next(option); field != 0; field = next(field))
                if (kindOf(field) == kind::kField && !listedField(field))
                    return false;
            return true;
        case kind::kNoTotal:
            r_.columnTotalMode_ = CTableRequest::kNoTotal;
            return true;
        case kind::kRowTotal:
            r_.rowTotal_ = 1;
            return true;
        case kind::kHold:
        case kind::kSave:
        case kind::kSavb: {
            CHoldSpec& out = r_.output;
            // Cleared first, so a second HOLD or SAVE phrase does not inherit the name, format or
            // append mark of the one before.
            out.Reset();
            if (kindOf(option) == kind::kHold)
                out.kind = kindOf(first(option)) == kind::kHoldWord ? CHoldSpec::kHold : CHoldSpec::kPcHold;
            else
                out.kind = kindOf(option) == kind::kSave ? CHoldSpec::kSave : CHoldSpec::kSavb;
            for (int32_t child = first(option); child != 0; child = next(child)) {
                if (kindOf(child) == kind::kAppend) {
                    out.append = 1;
                } else if (kindOf(child) == kind::kHoldName) {
                    out.name = token(child).toUpper();
                } else if (kindOf(child) == kind::kHoldFormat) {
                    const int code = GetHoldFormatCode(token(child));
                    if (code < 0)
                        return refuse(msg::kHoldFormatInvalid, token(child));
                    out.format = static_cast<std::int16_t>(code);
                }
            }
            return true;
        }
        case kind::kSet: {
            const int32_t parameterNode = first(option);
            const QString parameter = token(parameterNode);
            const QString value = token(next(parameterNode));
            if (parameter == QStringLiteral("STYLE") || parameter == QStringLiteral("STYLESHEET")) {
                // ON and OFF are switches and not names, so they leave the style sheet name empty.
                r_.name_ = value == QStringLiteral("ON") || value == QStringLiteral("OFF") ? QString() : value;
            } else if (parameter == QStringLiteral("PRINT")) {
                if (value == QStringLiteral("ONLINE"))
                    r_.printMode_ = CTableRequest::kOnline;
                else if (value == QStringLiteral("OFFLINE"))
                    r_.printMode_ = CTableRequest::kOffline;
            } else if (parameter == QStringLiteral("REPORTOUT")) {
                r_.printMode_ = CTableRequest::kReportOut;
                // Splits at the first point: SALES.HTM gives SALES and HTM, while A.B.C gives A
                // and B.C. A value without a point is refused.
                const qsizetype dot = value.indexOf(QLatin1Char('.'));
                if (dot < 0)
                    return refuse(msg::kSettingError, parameter);
                r_.reportOutName_ = value.left(dot);
                r_.reportOutExtension_ = value.mid(dot + 1);
            } else if (parameter == QStringLiteral("SQUEEZE")) {
                r_.squeeze_ = value == QStringLiteral("ON") ? 1 : 0;
            } else if (parameter == QStringLiteral("PAGE-NUM")) {
                r_.pageNumbers_ = value == QStringLiteral("ON") ? 1 : 2;
            }
            return true;
        }
        case kind::kSubhead:
        case kind::kSubfoot:
            return refuse(msg::kTableSubheadNotSupported);
        case kind::kUnmodelled:
            return refuse(msg::kPhraseNotSupported, token(option));
        default:
            return true;
    }
}

// Marks the verb field that a total names and returns at the first match, so a field used in
// several verb commands is marked in the earliest. A field that exists but is no verb object so
// far is refused with kNotVerbField.
bool RequestWalk::listedField(int32_t node)
{
    const QString name = token(node);
    CZolField* field = find(name);
    if (field == nullptr)
        return refuse(msg::kFieldNotFound, name);
    for (int g = 0; g < r_.verbGroups.GetCount(); ++g) {
        const auto& verbs = r_.verbGroups.Item(g)->verbFields;
        for (int v = 0; v < verbs.GetCount(); ++v)
            if (verbs.Item(v)->field == field) {
                verbs.Item(v)->listedForTotal = 1;
                r_.listedTotals_ = 1;
                return true;
            }
    }
    return refuse(msg::kNotVerbField, name);
}

// Verb commands after the first repeat the sort fields of the one before them.
bool RequestWalk::multiVerbCheck()
{
    auto& groups = r_.verbGroups;
    // Runs from the last pair to the first so that NOPRINT can travel: set on a sort field in the
    // third command it is copied to the second, and then from there to the first. A request with
    // one command passes unchecked.
    for (int later = groups.GetCount() - 1; later >= 1; --later) {
        CVerbGroup* a = groups.Item(later - 1);
        CVerbGroup* b = groups.Item(later);
        if (b->sortFields.GetCount() < a->sortFields.GetCount())
            return refuse(msg::kMultipleVerbsInvalid);
        // Compares only as many sort fields as the earlier command has. For SUM X BY A SUM Y BY A
        // BY B, the second A is checked and marked merged, while B stays a sort field of the
        // second command alone.
        for (int s = 0; s < a->sortFields.GetCount(); ++s) {
            CSortField* x = a->sortFields.Item(s);
            CSortField* y = b->sortFields.Item(s);
            // Shared fields must be BY fields with the same field and direction. The later command
            // may leave the title out, but one it gives must equal the earlier title.
            if (x->isAcross != 0 || y->isAcross != 0 || x->field != y->field || x->ascending != y->ascending ||
                (!y->title.isEmpty() && y->title != x->title))
                return refuse(msg::kMultipleVerbsInvalid);
            if (x->notPrinted != 0 || y->notPrinted != 0)
                x->notPrinted = 1;
            y->merged = 1;
        }
    }
    return true;
}

}  // namespace zolva::request
