// The FOR rows: their payloads, display texts, column map, request text and reader.
#include "request/for_rows.h"

#include "platform/ui/message_box.h"

#include <algorithm>
#include <cstdlib>

namespace zolva::request {

namespace {

bool aboveBlank(const QString& text)
{
    return ForTextAboveBlank(text);
}

// %g drops trailing zeros, so 5.0 becomes "5" and 2.50 becomes "2.5". The value cells and the DATA
// list of the request both use this form.
QString numberText(double value)
{
    return QString::asprintf("%g", value);
}

// Doubles each apostrophe before adding the outer pair, so O'Neil becomes 'O''Neil'.
// ForReader::next turns the doubled one back into a single apostrophe.
QString quotedTitle(const QString& title)
{
    QString doubled = title;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// Appends the options to a row's body, each with its own leading blank, so a row without options
// adds nothing. A row titled Total with tag T1 gives " AS 'Total' LABEL T1". readOptions takes the
// same clauses back.
void writeOptions(QString& out, const CForRow& row)
{
    if (!row.title.isEmpty())
        out += QStringLiteral(" AS ") + quotedTitle(row.title);
    if (!row.tag.isEmpty())
        out += QStringLiteral(" LABEL ") + row.tag;
    if (row.noPrint)
        out += QStringLiteral(" NOPRINT");
    if (row.whenExists)
        out += QStringLiteral(" WHEN EXISTS");
    if (row.post) {
        out += QStringLiteral(" POST");
        if (!row.postTarget.isEmpty())
            out += QStringLiteral(" TO ") + row.postTarget;
    }
}

// Writes one column's part of a RECAP row. The column counts from 0 here and from 1 in the
// request: column 1 of SHARE with format D8.2 and expression R1 gives "SHARE(2)/D8.2=R1;". A name
// that already holds a parenthesis keeps it and gets no number.
void writeRecapColumn(QString& out, const CDefineField& field, int column, const QString& rowName)
{
    const QString name = field.GetName().isEmpty() ? rowName : field.GetName();
    out += name;
    if (!name.contains(QLatin1Char('(')))
        out += QStringLiteral("(%1)").arg(column + 1);
    if (aboveBlank(field.GetFormat()))
        out += QLatin1Char('/') + field.GetFormat();
    out += QLatin1Char('=') + field.GetExpression() + QLatin1Char(';');
}

}  // namespace

QString ForRowKindName(int kind)
{
    switch (kind) {
        case kForTag:
            return QStringLiteral("Tag");
        case kForBar:
            return QStringLiteral("Bar");
        case kForText:
            return QStringLiteral("Text");
        case kForRecap:
            return QStringLiteral("Recap");
        case kForData:
            return QStringLiteral("Data");
        case kForPickup:
            return QStringLiteral("Pickup");
        case kForPage:
            return QStringLiteral("PG BRK");
        default:
            return {};
    }
}

// The position in the list is returned as the kind, so the list must stay in the numeric order of
// the kinds from kForTag to kForPickup. Case is ignored. Whatever is not in the list, "PG BRK" as
// well as an unknown or empty name, gives kForPage.
std::int16_t ForRowKindFromName(const QString& name)
{
    static const char* const names[] = {"Tag", "Bar", "Text", "Recap", "Data", "Pickup"};
    for (std::int16_t k = 0; k < 6; ++k)
        if (name.compare(QLatin1String(names[k]), Qt::CaseInsensitive) == 0)
            return k;
    return kForPage;
}

// --- column map ----------------------------------------------------------------------

int CForColumnMap::GetSlot(int gridColumn) const
{
    // The grid column says where a value column stands on screen; the slot says where its data
    // sits in each row's columnFields and numbers. A column outside the map gives -1, which
    // callers must test before they index with it.
    const int at = gridColumn - kBase;
    return at >= 0 && at < GetColumnCount() ? slots_[static_cast<std::size_t>(at)] : -1;
}

// Setting a column past the end grows the map, and the columns skipped on the way get slot 0 until
// they are set themselves. Columns left of kBase are ignored.
void CForColumnMap::SetSlot(int gridColumn, int slot)
{
    const int at = gridColumn - kBase;
    if (at < 0)
        return;
    if (at >= GetColumnCount())
        slots_.resize(static_cast<std::size_t>(at) + 1, 0);
    slots_[static_cast<std::size_t>(at)] = static_cast<std::int16_t>(slot);
}

// Hands out the slot freed last before it makes a new number, so the rows' arrays need not grow
// while there are gaps in them. The map touches no row: what a row holds in a reused slot is the
// caller's concern.
int CForColumnMap::AllocSlot()
{
    if (!freeSlots_.empty()) {
        const int slot = freeSlots_.back();
        freeSlots_.pop_back();
        return slot;
    }
    return nextSlot_++;
}

// Takes the column out of the map, and the columns to its right move one to the left but keep
// their slots, so no row data has to move. With slots 0, 1, 2, freeing the middle column leaves 0,
// 2, and the next AllocSlot returns 1.
void CForColumnMap::FreeColumn(int gridColumn)
{
    const int at = gridColumn - kBase;
    if (at < 0 || at >= GetColumnCount())
        return;
    freeSlots_.push_back(slots_[static_cast<std::size_t>(at)]);
    slots_.erase(slots_.begin() + at);
}

// --- rows ----------------------------------------------------------------------------

CForRow::CForRow(const QString& tag, std::int16_t kind, const QString& title, int columns)
    : tag(tag),
      kind(kind),
      title(title)
{
    // The payload comes first: AddColumnFields copies recap_ into the new fields of a RECAP row.
    makePayload();
    AddColumnFields(columns);
}

CForRow::CForRow(std::int16_t kind, const QString& tag, const QString& title) : tag(tag), kind(kind), title(title)
{
    makePayload();
}

CForRow::~CForRow() = default;

// Drops the payload of the former kind and makes the one for the present kind. Only a RECAP row
// owns a recap_; for other kinds it is null. The tag, title, options and columnFields are left as
// they are.
void CForRow::makePayload()
{
    values_.clear();
    numbers_.clear();
    text_.clear();
    recap_ = kind == kForRecap ? std::make_unique<CDefineField>() : nullptr;
}

// Kinds must change through here. Assigning kForRecap to kind alone would leave recap_ null, and
// GetValueText dereferences it for that kind without a test. The kind is set first because
// makePayload reads it.
void CForRow::ChangeKind(std::int16_t newKind)
{
    kind = newKind;
    makePayload();
}

// In a RECAP row a new column starts as a copy of the row's own calculation, so until a column is
// edited WriteForRowsRequest still finds them equal and writes a single calculation. Rows of other
// kinds get empty fields.
void CForRow::AddColumnFields(int n)
{
    for (int i = 0; i < n; ++i)
        columnFields.push_back(kind == kForRecap && recap_ ? std::make_unique<CDefineField>(*recap_)
                                                           : std::make_unique<CDefineField>());
}

// Builds the text of the Value cell for display. A tag row with the range 1 to 5 and the value 9
// shows "1 TO 5 OR 9", without the quotes that the request text would add. Data and page-break
// rows leave the text empty, as their kinds fall to the default.
void CForRow::GetValueText(QString& out) const
{
    out.clear();
    switch (kind) {
        case kForTag:
            for (std::size_t i = 0; i < values_.size(); ++i) {
                out += values_[i]->value;
                if (!values_[i]->bound.isEmpty())
                    out += QStringLiteral(" TO ") + values_[i]->bound;
                if (i + 1 < values_.size())
                    out += QStringLiteral(" OR ");
            }
            break;
        case kForBar:
            // A bar without a character of its own shows twelve dashes, the same length that
            // ReadForRows gives a bar read with AS.
            out = text_.isEmpty() ? QStringLiteral("------------") : text_;
            break;
        case kForText:
        case kForPickup:
            out = text_;
            break;
        case kForRecap:
            out = recap_->GetExpression();
            break;
        default:
            break;
    }
}

void CForRow::GetOptionsText(QString& out) const
{
    out.clear();
    if (noPrint)
        out += QStringLiteral("NOPRINT, ");
    if (whenExists)
        out += QStringLiteral("WHEN EXISTS, ");
    if (post) {
        out += QStringLiteral("POST ");
        if (!postTarget.isEmpty())
            out += QStringLiteral("TO ") + postTarget;
    }
    // NOPRINT and WHEN EXISTS each end in a comma and a blank, so when no POST follows, the last
    // comma is left hanging. It is overwritten with a blank: "NOPRINT, " becomes "NOPRINT" and two
    // blanks.
    if (out.size() > 2 && out.at(out.size() - 2) == QLatin1Char(','))
        out[out.size() - 2] = QLatin1Char(' ');
}

// Takes a slot, not a grid column, so the -1 that GetSlot returns for an unmapped column is
// accepted. A missing slot shows as empty in a RECAP row and as "0" in a data row; rows of other
// kinds have no column text.
void CForRow::GetColumnText(int slot, QString& out) const
{
    out.clear();
    if (kind == kForRecap) {
        if (slot >= 0 && slot < static_cast<int>(columnFields.size()))
            out = columnFields[static_cast<std::size_t>(slot)]->GetExpression();
    } else if (kind == kForData) {
        out = slot >= 0 && slot < static_cast<int>(numbers_.size())
                  ? numberText(numbers_[static_cast<std::size_t>(slot)])
                  : QStringLiteral("0");
    }
}

// --- request text --------------------------------------------------------------------

bool ForTextAboveBlank(const QString& text)
{
    // Gives the same answer as comparing the text with a single blank by character order. An empty
    // text, one blank, or a text that starts with a control character such as a tab is false; "A"
    // and " A" are true.
    if (text.isEmpty())
        return false;
    return text.at(0) > QLatin1Char(' ') || (text.at(0) == QLatin1Char(' ') && text.size() > 1);
}

QString QuoteForValue(const QString& value)
{
    // Apostrophes are handled first, since the quoting further down does not double them.
    if (value.contains(QLatin1Char('\'')))
        return quotedTitle(value);
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    // Looks at the first blank and quotes when it stands inside the value: NEW YORK becomes 'NEW
    // YORK', because ForReader::next would otherwise end the word after NEW. REGION stays bare.
    if (blank > 0 && blank < value.size() - 1)
        return QLatin1Char('\'') + value + QLatin1Char('\'');
    return value;
}

// Appends to the text already in out, so WriteForColumnRequest can put the FOR phrase in front.
// Each row is a body, then its options if its kind writes them, then the separator; ReadForRows is
// the counterpart that reads this form.
void WriteForRowsRequest(QString& out, const CForRowArray& rows)
{
    for (int i = 0; i < rows.GetCount(); ++i) {
        const CForRow& row = *rows.GetAt(i);
        bool options = true;
        switch (row.kind) {
            case kForTag:
                // A tag row with no values still needs a body, or its options would stand alone.
                // readTagValues knows the word and turns it back into a row without values.
                if (row.values().empty())
                    out += QStringLiteral("TAG_MISSING");
                for (std::size_t v = 0; v < row.values().size(); ++v) {
                    const CForRowValue& value = *row.values()[v];
                    out += QuoteForValue(value.value);
                    if (aboveBlank(value.bound))
                        out += QStringLiteral(" TO ") + QuoteForValue(value.bound);
                    if (v + 1 < row.values().size())
                        out += QStringLiteral(" OR ");
                }
                break;
            case kForBar:
                out += QStringLiteral("BAR");
                // Just the first character is written, since a bar is one character repeated; the
                // reader repeats it again to fill the row's text.
                if (!row.text().isEmpty())
                    out += QStringLiteral(" AS '") + row.text().at(0) + QLatin1Char('\'');
                options = false;
                break;
            case kForText:
                out += QLatin1Char('"') + row.text() + QLatin1Char('"');
                options = false;
                break;
            case kForRecap: {
                // With a column map the grid decides how many columns there are and in what order.
                // Without one, as for rows not attached to a grid, the row's own fields are taken
                // in their stored order.
                const int n =
                    rows.columnMap ? rows.columnMap->GetColumnCount() : static_cast<int>(row.columnFields.size());
                // The engine reads one RECAP row as one report row: the calculations of its
                // columns stand together in it, and a row whose columns all hold the row's own
                // calculation is written as that one calculation, which covers every column
                // (ACROSS columns too).
                std::vector<const CDefineField*> fields;
                // Stands in for a column whose slot the row has no field for. The list holds
                // pointers to it, so it must live as long as the list does.
                const CDefineField empty;
                bool allSame = true;
                for (int r = 0; r < n; ++r) {
                    const int slot = rows.columnMap ? rows.columnMap->GetSlot(r + CForColumnMap::kBase) : r;
                    const CDefineField* field = slot >= 0 && slot < static_cast<int>(row.columnFields.size())
                                                    ? row.columnFields[static_cast<std::size_t>(slot)].get()
                                                    : &empty;
                    fields.push_back(field);
                    // Names are not compared, just expression and format. One column with a
                    // different format is enough to have every column written out separately.
                    allSame = allSame && field->GetExpression() == row.recap().GetExpression() &&
                              field->GetFormat() == row.recap().GetFormat();
                }
                if (n == 0 || allSame) {
                    out += QStringLiteral("RECAP ") + row.recap().GetName();
                    if (aboveBlank(row.recap().GetFormat()))
                        out += QLatin1Char('/') + row.recap().GetFormat();
                    out += QLatin1Char('=') + row.recap().GetExpression() + QLatin1Char(';');
                    // Leaves the switch, not the row loop, so the options are still written after
                    // the single calculation.
                    break;
                }
                out += QStringLiteral("RECAP");
                // Columns are numbered by their place on the grid, not by slot. With slots 0 and 2
                // holding R1 and R2*2 in a row named SHARE, the result is "RECAP SHARE(1)=R1;
                // SHARE(2)=R2*2;".
                for (int r = 0; r < n; ++r) {
                    out += QLatin1Char(' ');
                    writeRecapColumn(out, *fields[static_cast<std::size_t>(r)], r, row.recap().GetName());
                }
                break;
            }
            case kForData:
                out += QStringLiteral("DATA ");
                for (std::size_t k = 0; k < row.numbers().size(); ++k) {
                    out += numberText(row.numbers()[k]);
                    if (k + 1 < row.numbers().size())
                        out += QLatin1Char(',');
                }
                // A list of several numbers is closed with "$", so 1 and 2 give "DATA 1,2,$",
                // while a single 5 gives "DATA 5". readData accepts both forms.
                if (row.numbers().size() > 1)
                    out += QStringLiteral(",$");
                break;
            case kForPickup:
                out += QStringLiteral("DATA PICKUP ");
                if (aboveBlank(row.text()))
                    out += QStringLiteral("FROM ") + row.text();
                break;
            default:
                out += QStringLiteral("PAGE-BREAK");
                options = false;
                break;
        }
        if (options)
            writeOptions(out, row);
        // OVER joins a row to the one below it. The last row gets a line end alone, and that
        // missing OVER is how the reader knows the rows are finished.
        out += i + 1 < rows.GetCount() ? QStringLiteral(" OVER \r\n") : QStringLiteral("\r\n");
    }
}

bool WriteForColumnRequest(QString& out, const QString& fieldName, bool hidden, const CForRowArray& rows)
{
    // A FOR phrase without rows is no request the engine takes; say so before anything is run
    // or saved.
    if (rows.GetCount() == 0) {
        ui::messageBox(ForMessageText(formsg::kForNoRows, fieldName), ui::MB_OK | ui::MB_ICONEXCLAMATION,
                       QStringLiteral("Report Painter"));
        return false;
    }
    // Reached only when there are rows, so after a false return out is just as the caller passed
    // it. NOPRINT here belongs to the FOR field itself, not to a row: a hidden REGION gives " FOR
    // REGION NOPRINT" and a line end before the first row.
    out += QStringLiteral(" FOR ") + fieldName;
    if (hidden)
        out += QStringLiteral(" NOPRINT");
    out += QStringLiteral("\r\n");
    WriteForRowsRequest(out, rows);
    return true;
}

QString ForMessageText(int id, const QString& argument)
{
    QString text;
    switch (id) {
        case formsg::kForNoRows:
            text = QStringLiteral(
                "The FOR field %s has no rows. Add a row in the FOR painter before the report "
                "is run or saved.");
            break;
        case formsg::kForTooManyColumns:
            text = QStringLiteral("The FOR painter shows at most ten value columns; %s is not shown.");
            break;
        case formsg::kForClauseNotSupported:
            text = QStringLiteral("%s is not currently supported in FOR rows.");
            break;
        case formsg::kLabelMissing:
            text = QStringLiteral("A RECAP row needs a label: type its name in the Label column.");
            break;
        case formsg::kLabelMissingCaption:
            text = QStringLiteral("FOR Rows");
            break;
        case formsg::kGridRefused:
            text = QStringLiteral("The FOR row grid is too large for the grid control.");
            break;
        case formsg::kGridCaption:
            text = QStringLiteral("FOR Rows");
            break;
        case formsg::kGridBadDefinition:
            text = QStringLiteral("The FOR row grid's table definition was refused.");
            break;
        case formsg::kGridOtherError:
            text = QStringLiteral("The FOR row grid could not be set up.");
            break;
        default:
            break;
    }
    // Puts the argument in by hand rather than through a format call, so percent signs in a field
    // name stay plain text. Texts without a placeholder ignore the argument, and an unknown id
    // gives an empty text.
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, argument);
    return text;
}

// --- reader --------------------------------------------------------------------------

namespace {

// A word of the rows: a quoted text (apostrophes, '' inside), a double-quoted text line, or a
// run of characters up to a blank.
struct ForWord {
    QString text;
    int start = 0;
    int end = 0;
    // The opening quote character, or 0 for a bare word. Keyword tests ask for 0, so a quoted
    // 'BAR' is read as a tag value and not as the keyword.
    char quote = 0;
};

// Splits the request text into words on demand. The row readers look ahead with peek, or remember
// position() and seek back when a word turns out to belong to what follows.
class ForReader {
public:
    explicit ForReader(const QString& text) : text_(text) {}

    // Moves past blanks as it tests, so a position() taken right after it is the start of the next
    // word.
    bool atEnd()
    {
        skipBlanks();
        return pos_ >= text_.size();
    }
    int position() const { return pos_; }
    void seek(int position) { pos_ = position; }

    // The next word without taking it.
    ForWord peek()
    {
        const int kept = pos_;
        ForWord word = next();
        pos_ = kept;
        return word;
    }
    // At the end of the text peek gives an empty bare word, which matches no keyword, so callers
    // need no separate end test.
    bool peekIs(const char* keyword)
    {
        const ForWord word = peek();
        return word.quote == 0 && word.text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

    // Takes one word and moves behind it. At the end of the text it returns an empty word and
    // stays where it is, so loops over words must test for the end themselves. A quote counts as
    // an opening one just at the start of a word: O'NEIL is a single bare word.
    ForWord next()
    {
        skipBlanks();
        ForWord word;
        word.start = pos_;
        if (pos_ >= text_.size()) {
            word.end = pos_;
            return word;
        }
        const QChar first = text_.at(pos_);
        if (first == QLatin1Char('\'')) {
            word.quote = '\'';
            ++pos_;
            while (pos_ < text_.size()) {
                const QChar c = text_.at(pos_);
                if (c == QLatin1Char('\'')) {
                    // Two apostrophes in a row stand for one inside the text; a lone one closes
                    // it. So 'O''Neil' is read as O'Neil.
                    if (pos_ + 1 < text_.size() && text_.at(pos_ + 1) == QLatin1Char('\'')) {
                        word.text += c;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                // An unclosed quote ends with its line, so a missing apostrophe does not swallow
                // the rows below.
                if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                    break;
                word.text += c;
                ++pos_;
            }
        } else if (first == QLatin1Char('"')) {
            word.quote = '"';
            // Double quotes have no doubling and may run over line ends. Without a closing one,
            // the rest of the text becomes the word.
            const qsizetype close = text_.indexOf(QLatin1Char('"'), pos_ + 1);
            const int stop = close < 0 ? static_cast<int>(text_.size()) : static_cast<int>(close);
            word.text = text_.mid(pos_ + 1, stop - pos_ - 1);
            pos_ = close < 0 ? stop : stop + 1;
        } else {
            // Only blanks end a bare word, not commas or signs, so "1,2,$" arrives as one word and
            // readData splits it.
            while (pos_ < text_.size() && !isBlank(text_.at(pos_)))
                word.text += text_.at(pos_++);
        }
        word.end = pos_;
        return word;
    }

    // The text from here up to (not including) the character; false when it does not come.
    bool upTo(QChar stop, QString& out)
    {
        // Searches the raw text from the current position and pays no heed to words, so an
        // expression may contain blanks. When the character is missing, neither the position nor
        // the output changes.
        const qsizetype at = text_.indexOf(stop, pos_);
        if (at < 0)
            return false;
        out = text_.mid(pos_, at - pos_).trimmed();
        pos_ = static_cast<int>(at) + 1;
        return true;
    }

private:
    static bool isBlank(QChar c)
    {
        return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t');
    }
    void skipBlanks()
    {
        while (pos_ < text_.size() && isBlank(text_.at(pos_)))
            ++pos_;
    }

    // A reference, not a copy: the text must outlive the reader.
    const QString& text_;
    int pos_ = 0;
};

bool isOptionWord(const ForWord& word)
{
    if (word.quote != 0)
        return false;
    // OVER is no option of a row, but it stands here so that readData and readPickup stop in front
    // of it too.
    static const char* const words[] = {"AS", "LABEL", "NOPRINT", "WHEN", "POST", "OVER"};
    for (const char* w : words)
        if (word.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The options after a row's body; false with the refusal for a clause the row cannot hold.
bool readOptions(ForReader& in, CForRow& row, QString& refusal)
{
    // Takes options in any order; one that comes twice overwrites the first. OVER is left in place
    // for ReadForRows, which needs it to decide whether another row follows.
    for (;;) {
        if (in.atEnd() || in.peekIs("OVER"))
            return true;
        const int kept = in.position();
        const ForWord word = in.next();
        // A quoted word becomes empty here, matches no option and so ends the rows.
        const QString upper = word.quote ? QString() : word.text.toUpper();
        if (upper == QLatin1String("AS")) {
            const ForWord title = in.next();
            row.title = title.text;
        } else if (upper == QLatin1String("LABEL")) {
            row.tag = in.next().text;
        } else if (upper == QLatin1String("NOPRINT")) {
            row.noPrint = 1;
        } else if (upper == QLatin1String("WHEN")) {
            // EXISTS is the one condition a row can keep, as a flag. Another word after WHEN is
            // refused with that word in the message, for example "WHEN AMOUNT".
            if (!in.peekIs("EXISTS")) {
                refusal = QStringLiteral("WHEN ") + in.peek().text;
                return false;
            }
            in.next();
            row.whenExists = 1;
        } else if (upper == QLatin1String("POST")) {
            row.post = 1;
            if (in.peekIs("TO")) {
                in.next();
                row.postTarget = in.next().text;
            }
        } else {
            // The end of the rows: the next phrase of the request begins here.
            in.seek(kept);
            return true;
        }
    }
}

bool readNumber(const QString& text, double& value)
{
    if (text.isEmpty())
        return false;
    const QByteArray bytes = text.toLatin1();
    char* stop = nullptr;
    value = std::strtod(bytes.constData(), &stop);
    // The whole text must be used up: "1e3" is 1000, but "12x" is refused because strtod stops at
    // the x.
    return stop != bytes.constData() && *stop == '\0';
}

// One calculation of a RECAP row: NAME[(k)][/format] = expression;
bool readCalculation(ForReader& in, CDefineField& field, int& column, QString& refusal)
{
    QString name;
    QString expression;
    // The name ends at the first equals sign and the expression at the next semicolon, so the
    // expression itself may contain equals signs. For "SHARE(2)/D8.2 = R1/R2;" the name part is
    // "SHARE(2)/D8.2" and the expression "R1/R2".
    if (!in.upTo(QLatin1Char('='), name) || !in.upTo(QLatin1Char(';'), expression)) {
        refusal = QStringLiteral("RECAP ") + name;
        return false;
    }
    QString format;
    // The format is cut off before the parenthesis is looked at, since the name must end in one
    // for its column number to be accepted.
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        format = name.mid(slash + 1).trimmed();
        name = name.left(slash).trimmed();
    }
    // A column list other than one column number (SHARE(1,*), SHARE(2,3)) spreads one
    // expression over columns, which the painter's per-column fields cannot hold.
    column = 0;
    const qsizetype open = name.indexOf(QLatin1Char('('));
    if (open >= 0) {
        bool plain = false;
        const QString inside = name.mid(open + 1).chopped(name.endsWith(QLatin1Char(')')) ? 1 : 0);
        // SHARE(2) gives column 2, while "1,*" does not convert and is refused. Numbers below 1
        // are refused as well, because readRecap uses the column less one as an index. Column 0
        // tells it that no number was given.
        column = inside.toInt(&plain);
        if (!plain || column < 1 || !name.endsWith(QLatin1Char(')'))) {
            refusal = QStringLiteral("RECAP ") + name;
            return false;
        }
    }
    field = CDefineField(name, format, expression);
    return true;
}

// The words that end a RECAP row's calculations besides its options: the phrases of the request.
bool endsCalculations(const ForWord& word)
{
    // An empty or quoted word cannot begin a calculation, so it ends the row as an option does.
    if (word.text.isEmpty() || word.quote != 0 || isOptionWord(word))
        return true;
    static const char* const phrases[] = {"END",     "ON",      "BY",  "ACROSS", "WHERE", "IF",
                                          "HEADING", "FOOTING", "SUM", "PRINT",  "COUNT", "WRITE",
                                          "LIST",    "ADD",     "FOR", "RUN",    "TABLE"};
    // The whole bare word is compared, so a calculation named FORECAST(2) is not taken for the
    // phrase FOR. A word missing from the list is read as the start of another calculation.
    for (const char* phrase : phrases)
        if (word.text.compare(QLatin1String(phrase), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool readRecap(ForReader& in, CForRow& row, QString& refusal)
{
    int column = 0;
    if (!readCalculation(in, row.recap(), column, refusal))
        return false;
    // With one calculation the row keeps it under its name as written, and columnFields stays
    // empty.
    if (in.atEnd() || endsCalculations(in.peek()))
        return true;
    // Several calculations: one per value column, all of one name, NAME(1)= ... NAME(n)=.
    const QString first = row.recap().GetName();
    const QString base = first.left(first.indexOf(QLatin1Char('(')));
    // Once there are several calculations, each must say which column it is for, the first one
    // too.
    if (column == 0) {
        refusal = QStringLiteral("RECAP ") + first;
        return false;
    }
    // Stores a calculation under its column, counted from 1, and without the number in its name.
    // The list grows to fit, which leaves null entries for columns skipped; a column given twice
    // keeps the later calculation.
    auto place = [&row](const CDefineField& field, int k, const QString& name) {
        if (row.columnFields.size() < static_cast<std::size_t>(k))
            row.columnFields.resize(static_cast<std::size_t>(k));
        row.columnFields[static_cast<std::size_t>(k - 1)] =
            std::make_unique<CDefineField>(name, field.GetFormat(), field.GetExpression());
    };
    place(row.recap(), column, base);
    while (!in.atEnd() && !endsCalculations(in.peek())) {
        CDefineField field;
        if (!readCalculation(in, field, column, refusal))
            return false;
        if (column == 0 || field.GetName().left(field.GetName().indexOf(QLatin1Char('('))) != base) {
            refusal = QStringLiteral("RECAP ") + field.GetName();
            return false;
        }
        place(field, column, base);
    }
    // Fills the gaps, since GetColumnText and the request writer dereference the fields without a
    // test. After SHARE(1) and SHARE(3), column 2 gets a field named SHARE with no expression.
    for (auto& slot : row.columnFields)
        if (!slot)
            slot = std::make_unique<CDefineField>(base, QString(), QString());
    // The row keeps the first calculation's expression and format but loses its number. With bare
    // names everywhere, writeRecapColumn numbers the columns afresh by where they then stand on
    // the grid.
    row.recap().SetName(base);
    return true;
}

bool readData(ForReader& in, CForRow& row, QString& refusal)
{
    // Numbers separated by commas or blanks, the list closed by "$" or by the first word that
    // is no number.
    for (;;) {
        if (in.atEnd())
            return true;
        const int kept = in.position();
        const ForWord word = in.next();
        if (word.quote != 0 || isOptionWord(word)) {
            in.seek(kept);
            return true;
        }
        // "1,2,$" gives 1, 2 and the closing sign. Empty parts are skipped, so "1, 2" and "1 , 2"
        // read the same.
        const QStringList parts = word.text.split(QLatin1Char(','), Qt::SkipEmptyParts);
        bool closed = false;
        for (const QString& part : parts) {
            if (part == QLatin1String("$")) {
                closed = true;
                continue;
            }
            double value = 0;
            if (closed || !readNumber(part, value)) {
                // A word standing alone that is no number ends the list once there is at least one
                // value: in "DATA 5 BY" the word BY goes back for the next phrase. "DATA ABC" and
                // "DATA 1,X" are refused instead.
                if (parts.size() == 1 && !row.numbers().empty()) {
                    in.seek(kept);
                    return true;
                }
                refusal = QStringLiteral("DATA ") + word.text;
                return false;
            }
            row.numbers().push_back(value);
        }
        if (closed)
            return true;
    }
}

bool readPickup(ForReader& in, CForRow& row)
{
    if (!in.peekIs("FROM"))
        return true;
    in.next();
    // The source and the selection after it, up to the row's options.
    QString source;
    for (;;) {
        if (in.atEnd())
            break;
        const int kept = in.position();
        const ForWord word = in.next();
        if (isOptionWord(word)) {
            in.seek(kept);
            break;
        }
        if (!source.isEmpty())
            source += QLatin1Char(' ');
        // next() has taken the apostrophes off, so they are put back where the value needs them.
        // "FROM SALES 'NEW YORK' NOPRINT" keeps "SALES 'NEW YORK'" as the source, joined by single
        // blanks, and NOPRINT is left for readOptions.
        source += word.quote == '\'' ? QuoteForValue(word.text) : word.text;
    }
    row.text() = source;
    return true;
}

// Reads value [TO bound], repeated for each OR. "1 TO 5 OR 'NEW YORK'" gives two values, the first
// with bound 5. The word at the start is taken as a value without a check, so ReadForRows must
// have ruled out the row keywords before.
bool readTagValues(ForReader& in, CForRow& row)
{
    for (;;) {
        const ForWord value = in.next();
        QString bound;
        if (in.peekIs("TO")) {
            in.next();
            bound = in.next().text;
        }
        // Leaves out the placeholder that the writer puts in for a row without values. In quotes
        // the same word is an ordinary value.
        if (!(value.quote == 0 && value.text.compare(QLatin1String("TAG_MISSING"), Qt::CaseInsensitive) == 0))
            row.values().push_back(std::make_unique<CForRowValue>(value.text, bound));
        if (!in.peekIs("OR"))
            return true;
        in.next();
    }
}

}  // namespace

// Appends the rows it reads and sets end to where the next phrase of the request starts. On a
// refusal it returns false with end not set, and the rows read before the refused one stay in the
// array for the caller to deal with.
bool ReadForRows(const QString& text, CForRowArray& rows, int& end, QString& refusal)
{
    ForReader in(text);
    refusal.clear();
    for (;;) {
        // Reached with an empty text or when nothing follows an OVER; both count as success with
        // the rows read so far.
        if (in.atEnd()) {
            end = in.position();
            return true;
        }
        // The first word decides the kind of row. It is only looked at here, because in a tag row
        // it is already the first value and readTagValues has to take it.
        const ForWord first = in.peek();
        const QString upper = first.quote ? QString() : first.text.toUpper();
        std::unique_ptr<CForRow> row;
        bool read = true;
        bool options = true;
        if (first.quote == '"') {
            in.next();
            row = std::make_unique<CForRow>(kForText, QString(), QString());
            row->text() = first.text;
            options = false;
        } else if (upper == QLatin1String("BAR")) {
            in.next();
            row = std::make_unique<CForRow>(kForBar, QString(), QString());
            if (in.peekIs("AS")) {
                in.next();
                const ForWord bar = in.next();
                // The one character of the request is repeated to twelve for display.
                if (!bar.text.isEmpty())
                    row->text() = QString(12, bar.text.at(0));
            }
            options = false;
        } else if (upper == QLatin1String("PAGE-BREAK")) {
            in.next();
            row = std::make_unique<CForRow>(kForPage, QString(), QString());
            options = false;
        } else if (upper == QLatin1String("RECAP")) {
            in.next();
            row = std::make_unique<CForRow>(kForRecap, QString(), QString());
            read = readRecap(in, *row, refusal);
        } else if (upper == QLatin1String("DATA")) {
            in.next();
            if (in.peekIs("PICKUP")) {
                in.next();
                row = std::make_unique<CForRow>(kForPickup, QString(), QString());
                read = readPickup(in, *row);
            } else {
                row = std::make_unique<CForRow>(kForData, QString(), QString());
                read = readData(in, *row, refusal);
            }
        } else {
            row = std::make_unique<CForRow>(kForTag, QString(), QString());
            read = readTagValues(in, *row);
        }
        if (!read)
            return false;
        if (options && !readOptions(in, *row, refusal))
            return false;
        // Bar, text and page-break rows write no options: one given to them would be lost.
        if (!options && !in.atEnd() && isOptionWord(in.peek()) && !in.peekIs("OVER")) {
            refusal = (upper.isEmpty() ? QStringLiteral("\"") + first.text + QStringLiteral("\"") : upper) +
                      QLatin1Char(' ') + in.peek().text.toUpper();
            return false;
        }
        // A row joins the array only once its body and options have been read, so a refused row is
        // dropped whole.
        rows.rows.push_back(std::move(row));
        // The option steps above have already skipped blanks, so end points at the first character
        // of the next phrase, or at the end of the text.
        if (!in.peekIs("OVER")) {
            end = in.position();
            return true;
        }
        in.next();
    }
}

bool OpenForRows(const QString& text, CForRowArray& rows, int& end)
{
    QString refusal;
    if (ReadForRows(text, rows, end, refusal))
        return true;
    // The array ends up empty after a refusal, including rows it held before the call, so that
    // half a request is never shown or saved. end must not be used after a false return.
    rows.rows.clear();
    ui::messageBox(ForMessageText(formsg::kForClauseNotSupported, refusal), ui::MB_OK | ui::MB_ICONEXCLAMATION,
                   QStringLiteral("Report Painter"));
    return false;
}

}  // namespace zolva::request
