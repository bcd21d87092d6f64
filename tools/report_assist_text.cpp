// The report assistant's request text: writer, reader, scanner and style sheets.
#include "tools/report_assist_text.h"

#include "platform/engineif/czolapp.h"
#include "shell/field_list.h"
#include "shell/text_file.h"

#include <QDir>

#include <memory>

namespace zolva::tools {

using zolva::engineif::CDOSFINDFILE;
using zolva::engineif::CZOLAPP;
using zolva::shell::CFileFieldList;
using zolva::shell::CTextFile;
using zolva::shell::CZolField;

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// A text inside single quotes: its quotes doubled.
QString doubled(const QString& text)
{
    // Reverses what ScanWord does to a single-quoted word, so O'HARA is written as 'O''HARA' and
    // reads back as O'HARA. Callers add the outer quotes themselves.
    return QString(text).replace(u'\'', QStringLiteral("''"));
}

// The file name part: after the last directory separator, before the first full stop.
QString bareName(const QString& path)
{
    // lastIndexOf gives -1 when there is no separator, so the + 1 then starts at the first
    // character. A path such as rep\sales.v2.sty yields sales, because the name is cut at the
    // first full stop, not the last.
    QString name = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = name.indexOf(u'.');
    return dot >= 0 ? name.left(dot) : name;
}

// An empty word is refused explicitly, as the loop alone would let it pass. Signs and decimal
// points are refused too, so a record limit must be a plain whole number.
bool isNumber(const QString& word)
{
    if (word.isEmpty())
        return false;
    for (QChar c : word) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// The longest title the reader takes.
constexpr int kLongestTitle = 39;
// The longest data description and style sheet name.
constexpr int kLongestName = 8;

}  // namespace

// PCT stands before PCT.CNT here, so code that takes the first match must be able to carry on past
// PCT. PrefixOfColumn does this by comparing lengths, and the reader by looking up the rest of the
// word as a field.
const QStringList& ReportPrefixes()
{
    static const QStringList prefixes{QStringLiteral("SUM"),     QStringLiteral("AVE"), QStringLiteral("MAX"),
                                      QStringLiteral("MIN"),     QStringLiteral("ASQ"), QStringLiteral("PCT"),
                                      QStringLiteral("PCT.CNT"), QStringLiteral("FST"), QStringLiteral("LST"),
                                      QStringLiteral("CNT"),     QStringLiteral("TOT"), QStringLiteral("RPCT")};
    return prefixes;
}

// Returns an empty text when the column has no operator. The full stop is part of the test, so a
// field called SUMMARY is not taken for SUM.
QString PrefixOfColumn(const QString& text)
{
    // The longest operator followed by its full stop: PCT.CNT.UNITS is PCT.CNT, not PCT.
    QString found;
    for (const QString& prefix : ReportPrefixes()) {
        if (text.startsWith(prefix + u'.') && prefix.size() > found.size())
            found = prefix;
    }
    return found;
}

// --- Scanner ------------------------------------------------------------------------------

AssistScanner::AssistScanner(const QStringList& lines) : lines_(lines) {}

// Puts the scanner on the text at once, so ScanWord can be called without NextWord first. The text
// is the sole line, so a quote left open has nothing to continue on and is reported through
// openRest.
AssistScanner AssistScanner::ofText(const QString& text)
{
    AssistScanner scanner(QStringList{text});
    scanner.lineIndex_ = 0;
    scanner.currentLine_ = text;
    scanner.scan_ = 0;
    return scanner;
}

// Reads one word from the current line. False with kind Plain means the line has no more words;
// false with Refused means a quoted word was not closed. Callers have to tell the two apart by
// kind, as word is empty in both cases.
bool AssistScanner::ScanWord(QString& word, int& kind)
{
    word.clear();
    kind = quote::Plain;
    openQuote_ = -1;
    if (scan_ < 0)
        return false;
    qsizetype at = scan_;
    while (at < currentLine_.size() && isBlank(currentLine_[at]))
        ++at;
    if (at >= currentLine_.size()) {
        // A scan position of -1 marks the line as used up, which makes NextWord move to the
        // following line.
        scan_ = -1;
        return false;
    }
    const QChar first = currentLine_[at];
    // A quote counts as one only at the start of a word. X'A B' is therefore read as the two plain
    // words X'A and B', with the quotes left in them.
    if (first == u'\'' || first == u'"') {
        kind = first == u'\'' ? quote::Single : quote::Double;
        bool continued = false;
        const qsizetype opening = at;
        qsizetype from = at + 1;
        for (;;) {
            qsizetype close = currentLine_.indexOf(first, from);
            // Two single quotes inside a single-quoted word stand for one.
            while (kind == quote::Single && close >= 0 && close + 1 < currentLine_.size() &&
                   currentLine_[close + 1] == u'\'') {
                // Keeps the text up to the pair plus one quote, then resumes behind the pair. For
                // 'it''s' the first pass adds it' and the search goes on at s, giving it's.
                word += currentLine_.mid(from, close - from) + u'\'';
                from = close + 2;
                close = currentLine_.indexOf(first, from);
            }
            if (close >= 0) {
                word += currentLine_.mid(from, close - from);
                // The word ends at its closing quote even when no blank follows, so 'A'; gives A
                // and then a separate plain word made of the semicolon.
                scan_ = static_cast<int>(close + 1);
                return true;
            }
            word += currentLine_.mid(from);
            // A quoted word may run over onto one more line, not two. The opening position is kept
            // just for a quote still on its first line, because afterwards currentLine_ is a
            // different line and the position would point into the wrong text.
            if (continued || lineIndex_ + 1 >= lines_.size()) {
                if (!continued)
                    openQuote_ = static_cast<int>(opening);
                word.clear();
                kind = quote::Refused;
                scan_ = -1;
                return false;
            }
            // The two parts are joined with nothing between them, which is what AssistTextLines
            // relies on when it cuts a long heading in the middle.
            continued = true;
            ++lineIndex_;
            currentLine_ = lines_[lineIndex_];
            from = 0;
        }
    }
    qsizetype end = at;
    while (end < currentLine_.size() && !isBlank(currentLine_[end]))
        ++end;
    word = currentLine_.mid(at, end - at);
    scan_ = end < currentLine_.size() ? static_cast<int>(end) : -1;
    return true;
}

// Continues over line ends, which ScanWord does not do except inside quotes. Phrases may therefore
// be broken between any two words.
bool AssistScanner::NextWord(QString& word, int& kind)
{
    if (ScanWord(word, kind))
        return true;
    // Moving on after an unclosed quote would read quoted text as keywords and field names, so the
    // refusal goes straight to the caller.
    if (kind == quote::Refused)
        return false;
    for (;;) {
        ++lineIndex_;
        if (lineIndex_ >= lines_.size()) {
            // Holding the index at the line count keeps repeated calls at the end from running it
            // further up.
            lineIndex_ = static_cast<int>(lines_.size());
            scan_ = -1;
            return false;
        }
        // Lines that begin with -* are comments and are passed over whole. The test is made here,
        // not in ScanWord, so the second line of a quoted text is taken even if it begins that
        // way.
        if (lines_[lineIndex_].startsWith(QStringLiteral("-*")))
            continue;
        currentLine_ = lines_[lineIndex_];
        scan_ = 0;
        return ScanWord(word, kind);
    }
}

// Includes the opening quote itself. Each ScanWord call resets the position, so this has to be
// read before scanning again.
QString AssistScanner::openRest() const
{
    return openQuote_ >= 0 ? currentLine_.mid(openQuote_) : QString();
}

// --- Writer -------------------------------------------------------------------------------

QStringList AssistTextLines(const QString& text)
{
    // At most 77 characters and two quotes make a line of 79.
    if (text.size() < 78)
        return {u'"' + text + u'"'};
    // The first line holds the opening quote and 79 characters, 80 in all; the second holds the
    // rest and the closing quote. A text of 100 characters gives lines of 80 and 22, and one of
    // exactly 78 leaves just the closing quote for the second.
    return {u'"' + text.left(79), text.mid(79) + u'"'};
}

// Appends to lines and leaves what is already there. A null styleName leaves out the style line,
// and null fields are allowed: the across title is then compared with the field's name. Changes to
// the phrases written here need a matching change in ReadAssistRequest, which has to read them
// back.
void WriteAssistRequest(const AssistForm& form, const CFileFieldList* fields, const QString* styleName,
                        QStringList& lines)
{
    lines << QStringLiteral("TABLE FILE ") + form.fileName << QString::fromLatin1(kAssistMarker)
          << QStringLiteral("HEADING") << QStringLiteral("\"PAGE <TABPAGENO \"");
    if (!form.heading.isEmpty())
        lines << AssistTextLines(form.heading);

    if (!form.columns.empty()) {
        QString line = form.summary ? QStringLiteral("SUM ") : QStringLiteral("PRINT ");
        for (const AssistEntry& column : form.columns) {
            // Each piece carries its blanks, which count: no line grows past 80 characters.
            const QString piece = column.text + u' ';
            if (line.size() + piece.size() > 80) {
                lines << line;
                line.clear();
            }
            line += piece;
            // A title equal to the field's heading is left out, since the reader gives a column
            // that heading until an AS replaces it. An entry without a field has no heading to
            // compare with and is written without a title.
            if (column.field != nullptr && column.title != column.field->GetHeading()) {
                const QString title = QStringLiteral(" AS '") + doubled(column.title) + QStringLiteral("' ");
                // The title may land on a different line from its column. That does no harm,
                // because the reader looks for AS across line ends.
                if (line.size() + title.size() > 80) {
                    lines << line;
                    line.clear();
                }
                line += title;
            }
        }
        if (!line.isEmpty())
            lines << line;
    }

    // Each sort field gets a BY of its own; the reader refuses a second field name after the same
    // BY.
    for (const AssistEntry& sort : form.sorts) {
        QString line = QStringLiteral("BY ") + sort.text;
        if (sort.field != nullptr && sort.title != sort.field->GetHeading()) {
            const QString title = QStringLiteral(" AS '") + doubled(sort.title) + QStringLiteral("' ");
            if (line.size() + title.size() > 80) {
                lines << line;
                line.clear();
            }
            line += title;
        }
        if (!line.isEmpty())
            lines << line;
    }

    if (!form.across.isEmpty()) {
        QString line = QStringLiteral("ACROSS ") + form.across;
        // The form holds the across field as a name without a field pointer, so its heading has to
        // be looked up.
        const CZolField* field = fields != nullptr ? fields->FindField(form.across) : nullptr;
        const QString heading = field != nullptr ? field->GetHeading() : form.across;
        if (form.acrossTitle != heading)
            line += QStringLiteral(" AS '") + doubled(form.acrossTitle) + u'\'';
        lines << line;
    }

    if (!form.footing.isEmpty())
        lines << QStringLiteral("FOOTING") << AssistTextLines(form.footing);

    for (const QString& statement : form.where) {
        // The keyword, blank and semicolon add 7 characters, so a statement of up to 73 is written
        // unchanged on one line. A longer one is rebuilt word by word, which turns runs of blanks
        // outside quotes into single ones.
        const QString whole = QStringLiteral("WHERE ") + statement + u';';
        if (whole.size() <= 80) {
            lines << whole;
            continue;
        }
        // Split at blanks into lines of less than 80 characters; a quoted literal stays whole.
        AssistScanner scanner = AssistScanner::ofText(whole);
        QString line;
        const auto append = [&](const QString& piece) {
            // The piece carries a trailing blank, which counts here, so joined pieces stay at 79
            // characters or fewer. A single piece longer than that still gets its line, as an
            // empty line takes whatever comes.
            if (!line.isEmpty() && line.size() + piece.size() >= 80) {
                lines << line;
                line.clear();
            }
            line += piece;
        };
        QString word;
        int kind = quote::Plain;
        while (scanner.ScanWord(word, kind)) {
            // The scanner has removed the quotes and halved the doubled ones, so both must be put
            // back or the literal would change its meaning.
            if (kind == quote::Single)
                word = u'\'' + doubled(word) + u'\'';
            else if (kind == quote::Double)
                word = u'"' + word + u'"';
            append(word + u' ');
        }
        // A quote left open: the rest of the statement stays as it is, on a line of its own.
        if (kind == quote::Refused)
            append(scanner.openRest());
        if (!line.isEmpty())
            lines << line;
    }

    if (!form.limit.isEmpty()) {
        // One limit on the form becomes two statements. The reader accepts either of them and puts
        // it back into the same field.
        lines << QStringLiteral("WHERE RECORDLIMIT EQ ") + form.limit
              << QStringLiteral("WHERE READLIMIT EQ ") + form.limit;
    }
    if (styleName != nullptr)
        lines << QStringLiteral("ON TABLE SET STYLE ") + *styleName;
    lines << QStringLiteral("ON TABLE SET PAGE-NUM OFF") << QStringLiteral("END");
}

// --- Reader -------------------------------------------------------------------------------

bool ReadAssistRequest(const QStringList& lines, const AssistFieldLoader& loadFields, AssistForm& form,
                       QString& parsedStyle, QString* unknownField)
{
    // No lines means a new request, which is accepted with the form untouched. Otherwise form is
    // filled as the reading goes, so after a false return it can hold part of the request.
    if (lines.isEmpty())
        return true;
    AssistScanner scanner(lines);
    QString word;
    int kind = quote::Plain;
    // Adds the length limit to NextWord. Both helpers overwrite word and kind, so a value still
    // needed must be stored before the next call.
    const auto next = [&] { return scanner.NextWord(word, kind) && word.size() <= kLongestWord; };
    const auto nextIs = [&](const char* expected) { return next() && word == QLatin1StringView(expected); };

    if (!nextIs("TABLE") || !nextIs("FILE") || !next() || word.isEmpty() || word.size() > kLongestName)
        return false;
    form.fileName = word;
    // The fields must be there before the rest is read, because any word that is not a keyword is
    // looked up among them.
    const CFileFieldList* fields = loadFields ? loadFields(word) : nullptr;
    if (fields == nullptr)
        return false;

    // Where a field name goes; after a sort field or the across field only AS may follow.
    enum class Place { None, Columns, Sorts, SortTaken, Across, AcrossTaken };
    enum class Last { None, Column, Sort, Across };
    // place tells where the next field name goes, last which entry an AS may title. Columns stays
    // in force from name to name, so PRINT A B C adds three columns, while a sort or across field
    // moves place on at once.
    Place place = Place::None;
    Last last = Last::None;
    bool acrossSeen = false;
    // Set when a phrase has read one word too many; the loop then handles that word instead of
    // fetching another.
    bool again = false;
    for (;;) {
        // Running out of words is the normal end of a request. An unclosed quote also stops the
        // scanner, but makes the request unreadable.
        if (!again && !scanner.NextWord(word, kind))
            return kind != quote::Refused;
        again = false;
        if (word.size() > kLongestWord)
            return false;
        // Keywords count only when unquoted. A quoted SUM goes on to the field lookup at the
        // bottom.
        const bool plain = kind == quote::Plain;
        if (plain && word == u"HEADING") {
            if (!next() || kind != quote::Double)
                return false;
            // The writer puts this page line before the user's own heading, so it is dropped here
            // and not shown as the heading.
            if (word != u"PAGE <TABPAGENO ") {
                form.heading = word;
                continue;
            }
            if (!next())
                return false;
            if (kind == quote::Double)
                form.heading = word;
            else
                again = true;
        } else if (plain && word == u"FOOTING") {
            if (!next() || kind != quote::Double)
                return false;
            form.footing = word;
        } else if (plain && (word == u"SUM" || word == u"PRINT")) {
            form.summary = word == u"SUM";
            place = Place::Columns;
        } else if (plain && word == u"BY") {
            place = Place::Sorts;
        } else if (plain && word == u"ACROSS") {
            if (acrossSeen)
                return false;
            acrossSeen = true;
            place = Place::Across;
        } else if (plain && (word == u"AND" || word == u"END")) {
            // END does not stop the loop; it is passed over like AND, and reading goes on until
            // NextWord returns false.
            continue;
        } else if (plain && word == u"AS") {
            // The title must follow a field directly in its own phrase. In PRINT A BY AS 'X' the
            // place is already Sorts while the last entry is still a column, so the request is
            // refused.
            if (last == Last::None || place == Place::None)
                return false;
            if (!next() || word.size() > kLongestTitle)
                return false;
            if (place == Place::Columns && last == Last::Column)
                form.columns.back().title = word;
            else if (place == Place::SortTaken && last == Last::Sort)
                form.sorts.back().title = word;
            else if (place == Place::AcrossTaken && last == Last::Across) {
                form.acrossTitle = word;
                // Closes the across phrase, so neither a second AS nor another field name is
                // accepted until a new phrase opens a place.
                place = Place::None;
            } else
                return false;
        } else if (plain && word == u"ON") {
            // Ends the list of columns or sort fields; a field name after an ON phrase needs a new
            // verb or BY.
            place = Place::None;
            if (!nextIs("TABLE") || !nextIs("SET") || !next())
                return false;
            if (word == u"PAGE-NUM") {
                if (!nextIs("OFF"))
                    return false;
            } else if (word == u"STYLE") {
                if (!next() || word.isEmpty() || word.size() > kLongestName)
                    return false;
                // Kept apart from the form so that AssistStyleName can recognise a sheet the
                // request already uses.
                parsedStyle = word;
            } else {
                return false;  // PRINT, REPORTOUT and every other setting
            }
        } else if (plain && word == u"WHERE") {
            if (!next())
                return false;
            if (kind == quote::Plain && (word == u"RECORDLIMIT" || word == u"READLIMIT")) {
                if (!nextIs("EQ") || !next() || !isNumber(word))
                    return false;
                // A limit of 0 is valid but stores nothing, so it does not replace a limit read
                // earlier.
                if (word.toLongLong() != 0)
                    form.limit = word;
                continue;
            }
            // Puts the statement together again without WHERE and the semicolon, which the writer
            // adds back. NAME EQ 'O''HARA'; becomes NAME EQ 'O''HARA' with a trailing blank, while
            // QTY GT 10; ends right after 10. A double-quoted word is refused.
            QString statement;
            for (;;) {
                if (kind == quote::Single) {
                    statement += u'\'' + doubled(word) + QStringLiteral("' ");
                } else if (kind == quote::Plain && word.endsWith(u';')) {
                    statement += word.chopped(1);
                    break;
                } else if (kind == quote::Plain) {
                    statement += word + u' ';
                } else {
                    return false;
                }
                if (!next())
                    return false;  // no closing ";"
            }
            form.where << statement;
        } else {
            // A field name; IF and COMPUTE phrases are not the form's.
            if (plain && (word == u"IF" || word == u"COMPUTE"))
                return false;
            if (place == Place::None || place == Place::SortTaken || place == Place::AcrossTaken)
                return false;
            // The whole word is tried first, so a field whose own name contains a full stop wins
            // over an operator and a field.
            const CZolField* field = fields->FindField(word);
            QString prefix;
            if (field == nullptr && word.contains(u'.')) {
                for (const QString& op : ReportPrefixes()) {
                    if (word.startsWith(op) && word.size() > op.size() + 1) {
                        // A match on the operator alone is not enough. For PCT.CNT.UNITS, PCT is
                        // tried first with CNT.UNITS; if no such field exists, the loop goes on to
                        // PCT.CNT with UNITS.
                        field = fields->FindField(word.mid(op.size() + 1));
                        if (field != nullptr) {
                            prefix = op;
                            break;
                        }
                    }
                }
            }
            if (field == nullptr) {
                // Filled in for this one refusal, so a caller can tell an unknown field from a
                // request the form cannot show.
                if (unknownField != nullptr)
                    *unknownField = word;
                return false;
            }
            if (place == Place::Columns) {
                // Takes the name from the field, not the word as typed, so the form and the
                // rewritten request use the name the data description gives.
                const QString text = prefix.isEmpty() ? field->GetName() : prefix + u'.' + field->GetName();
                form.columns.push_back({text, field, field->GetHeading()});
                last = Last::Column;
            } else if (place == Place::Sorts) {
                form.sorts.push_back({field->GetName(), field, field->GetHeading()});
                place = Place::SortTaken;
                last = Last::Sort;
            } else {
                form.across = field->GetName();
                form.acrossTitle = field->GetHeading();
                place = Place::AcrossTaken;
                last = Last::Across;
            }
        }
    }
}

// --- Style sheets -------------------------------------------------------------------------

QString MakeStyleSheetName(const QString& procedure, const QString& directory)
{
    // Each round starts from the previous candidate, so digits pile up until the name is full.
    // SALES gives SALES0, SALES01, SALES012 and then, cut to make room, SALES013.
    QString candidate = procedure;
    for (int n = 0;; ++n) {
        QString base = bareName(candidate);
        const QString digits = QString::number(n);
        // Shortening the base keeps the name within 8 characters, the most the reader accepts
        // after STYLE.
        if (base.size() + digits.size() > kLongestName)
            base = base.left(kLongestName - digits.size());
        candidate = base + digits;
        if (CDOSFINDFILE(candidate + QStringLiteral(".sty"), directory).COUNT() == 0)
            return candidate;
    }
}

// Turns the style box's text into the name for the style line. A call that gets past the early
// returns can write a new file into directory, so it is more than a lookup.
QString AssistStyleName(const QString& boxText, const QString& parsedStyle, const QString& application,
                        const QString& procedure, const QString& directory)
{
    if (boxText.isEmpty())
        return QStringLiteral("ON");
    const QString base = bareName(boxText);
    // The sheet already named in the request is kept as it is. Without this check, each call would
    // make another numbered copy of it.
    if (!base.isEmpty() && base.compare(parsedStyle, Qt::CaseInsensitive) == 0)
        return base.toUpper();
    const QString file = boxText.contains(QStringLiteral(".sty")) || boxText.contains(QStringLiteral(".STY"))
                             ? boxText
                             : boxText + QStringLiteral(".sty");
    std::unique_ptr<CZOLAPP> app =
        application.isEmpty() ? std::make_unique<CZOLAPP>() : std::make_unique<CZOLAPP>(application, 1);
    QString path;
    app->GETFQTASKNAME(file, path);
    // With no path found there is nothing to copy, so the request names the sheet as it was
    // entered, in capitals.
    if (path.isEmpty())
        return boxText.toUpper();
    const QString name = MakeStyleSheetName(procedure, directory);
    CTextFile sheet(path);
    // The sheet found is copied under the new name and the request refers to the copy, leaving the
    // original file as it was.
    if (sheet.Load() != 0)
        sheet.SaveAs(QDir(directory).filePath(name + QStringLiteral(".sty")));
    return name.toUpper();
}

}  // namespace zolva::tools
