// What the request tests share: the search path along the sample application, the boxes shown
// collected instead of shown, a request parsed from text, and the model written out compactly.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "request/table_request.h"
#include "shell/field_list.h"
#include "tests/support/qt_app.h"

// Puts a known surrounding around the request parser and turns what it leaves behind into strings
// a test can compare. A RequestPlace has to stand before a ParsedRequest is made, because the
// latter parses in its own constructor and its boxes must already be caught. The outcome is then
// read from result, from the collected boxes and from modelText, which walks the parsed
// CTableRequest and builds one line with the help of entryText and headingText. The PrintTo
// overload lets gtest show a QString as quoted text when a comparison fails.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace zolva::request::test {

// ZOLPATH along the sample application for the object's life, and every box shown collected
// (answered with answer).
class RequestPlace {
public:
    // The environment is shared by the whole process, so the old state is saved here and put back
    // by the destructor. Nested objects must end in reverse order of creation, as scoped locals
    // do, or the wrong state comes back.
    explicit RequestPlace(int answer = ui::IDOK)
    {
        zolva::test::qtApp();
        // The pointer from getenv may become stale once setenv runs, so the value is copied into
        // old_ before the variable is changed.
        const char* old = std::getenv("ZOLPATH");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        // With examples at /a and fixtures at /b the path becomes "/a;/b/request"; setenv copies
        // the string, so a local is enough.
        const std::string path = std::string(ZOLVA_EXAMPLES) + ";" + ZOLVA_FIXTURES + "/request";
        setenv("ZOLPATH", path.c_str(), 1);
        // The handler keeps this object's address to reach boxes, while answer is captured by
        // value because the parameter is gone when a box is shown later.
        oldHandler_ = ui::setMessageBoxHandler([this, answer](const ui::MessageBoxRequest& box) {
            boxes.push_back(box);
            return answer;
        });
    }
    ~RequestPlace()
    {
        // The handler goes first, since it points into this object. A variable that was unset
        // before is removed again, because setting it to an empty string would leave it defined.
        ui::setMessageBoxHandler(oldHandler_);
        if (had_)
            setenv("ZOLPATH", old_.c_str(), 1);
        else
            unsetenv("ZOLPATH");
    }
    // A copy would restore the old state a second time, and the installed handler would still
    // write into the first object. Deleting the copies rules out moves as well.
    RequestPlace(const RequestPlace&) = delete;
    RequestPlace& operator=(const RequestPlace&) = delete;

    // The texts of the boxes shown, joined by " | ".
    QString texts() const
    {
        // No box gives an empty string and a single box its bare text, so a lone refusal can be
        // compared directly with its message.
        QStringList out;
        for (const auto& box : boxes)
            out << box.text;
        return out.join(QStringLiteral(" | "));
    }

    // In the order shown. It is public so that a test can clear it between requests and keep the
    // same place.
    std::vector<ui::MessageBoxRequest> boxes;

private:
    // Tells an unset ZOLPATH from one set to an empty string, which old_ alone could not.
    bool had_ = false;
    std::string old_;
    ui::MessageBoxHandler oldHandler_;
};

// A request of the text's lines with its own field list.
struct ParsedRequest {
    // Empty lines are kept by the split, so "A\nB\n" makes three lines, the last one empty, and an
    // empty text makes one empty line.
    explicit ParsedRequest(const QString& text)
        : lines(text.split(QLatin1Char('\n'))),
          request(std::make_unique<CTableRequest>(lines, &fields))
    {
        result = request->ParseTableRequest();
    }
    // The order of the members matters: lines and fields are built before request, which is
    // constructed from them, and are destroyed after it.
    QStringList lines;
    CFileFieldList fields;
    std::unique_ptr<CTableRequest> request;
    // The return value of ParseTableRequest; the tests take 1 as read and 0 as refused.
    int result = 0;
};

// A title is shown when hasTitle says so, even an empty one. UNITS titled Sold and not printed
// gives UNITS'Sold'!np; an entry without a field gives "?" in place of the name.
inline QString entryText(const CFieldEntry& entry)
{
    QString out = entry.field != nullptr ? entry.field->GetName() : QStringLiteral("?");
    if (entry.hasTitle != 0)
        out += QStringLiteral("'") + entry.title + QStringLiteral("'");
    if (entry.notPrinted != 0)
        out += QStringLiteral("!np");
    return out;
}

inline QString headingText(const CHeadingText& text)
{
    // The text is copied first because replace works in place and the argument is const. "A\r\nB"
    // with flags 2 and condition X GT 1 gives [A/B f2 X GT 1].
    QString out = QStringLiteral("[") + QString(text.text).replace(QStringLiteral("\r\n"), QStringLiteral("/"));
    if (text.flags != 0)
        out += QStringLiteral(" f") + QString::number(text.flags);
    if (!text.condition.isEmpty())
        out += QStringLiteral(" ") + text.condition;
    return out + QStringLiteral("]");
}

// The model in one line: each group's verb fields and sort fields with their breaks, then the
// headings, conditions, output and settings that are set.
inline QString modelText(const CTableRequest& r)
{
    // Parts are gathered in a fixed order and defaults are left out, so two requests that lead to
    // the same model give the same line however they were written.
    QStringList parts;
    for (int g = 0; g < r.verbGroups.GetCount(); ++g) {
        const CVerbGroup* group = r.verbGroups.Item(g);
        QStringList items;
        for (int i = 0; i < group->verbFields.GetCount(); ++i) {
            const CVerbField* v = group->verbFields.Item(i);
            // Prefix AVE, field UNITS, format D8 and a listing for the total give AVE.UNITS/D8+t.
            QString text = v->prefix.isEmpty() ? QString() : v->prefix + QLatin1Char('.');
            text += entryText(*v);
            if (!v->format.isEmpty())
                text += QLatin1Char('/') + v->format;
            if (v->listedForTotal != 0)
                text += QStringLiteral("+t");
            items << text;
        }
        for (int i = 0; i < group->sortFields.GetCount(); ++i) {
            const CSortField* s = group->sortFields.Item(i);
            // Ascending order and zero counts add nothing: a plain sort stays BY REGION, while a
            // descending one with limit 5 becomes BY REGION high limit5.
            QString text = (s->isAcross != 0 ? QStringLiteral("ACROSS ") : QStringLiteral("BY ")) + entryText(*s);
            if (s->ascending == 0)
                text += QStringLiteral(" high");
            if (s->limit != 0)
                text += QStringLiteral(" limit") + QString::number(s->limit);
            if (s->groupsOf != 0)
                text += QStringLiteral(" groups") + QString::number(s->groupsOf);
            if (s->merged != 0)
                text += QStringLiteral(" merged");
            for (int k = 0; k < s->subheads.texts.GetCount(); ++k)
                text += QStringLiteral(" subhead") + headingText(*s->subheads.texts.Item(k));
            for (int k = 0; k < s->subfoots.texts.GetCount(); ++k)
                text += QStringLiteral(" subfoot") + headingText(*s->subfoots.texts.Item(k));
            for (int k = 0; k < s->subtotals.texts.GetCount(); ++k)
                text += QStringLiteral(" subtotal") + headingText(*s->subtotals.texts.Item(k));
            for (int k = 0; k < s->recaps.entries.GetCount(); ++k) {
                const CRecapEntry* e = s->recaps.entries.Item(k);
                // A recap X with expression A+B, format D8 and condition A GT 1 reads
                // recap[X=A+B/D8 A GT 1].
                text += QStringLiteral(" recap[") + e->field->GetName() + QLatin1Char('=') +
                        e->field->GetExpressionString() +
                        (e->format.isEmpty() ? QString() : QLatin1Char('/') + e->format) +
                        (e->condition.isEmpty() ? QString() : QLatin1Char(' ') + e->condition) + QLatin1Char(']');
            }
            // Appends to the text of the current sort field, which it captures by reference. The
            // present member decides whether the option shows at all; flags and condition only add
            // to it, as in pagebreak+repage[A GT 1].
            const auto option = [&](const char* name, const CBreakOption& o) {
                if (o.present != 0)
                    text += QLatin1Char(' ') + QLatin1String(name) +
                            (o.flags != 0 ? QStringLiteral("+repage") : QString()) +
                            (o.condition.isEmpty() ? QString() : QLatin1Char('[') + o.condition + QLatin1Char(']'));
            };
            option("underline", s->underline);
            option("skipline", s->skipLine);
            option("pagebreak", s->pageBreak);
            items << text;
        }
        if (const CForField* f = group->forField; f != nullptr) {
            QString rows;
            // A FOR field without rows keeps empty brackets. The rows come as request text, so its
            // line ends are folded into spaces to keep the model on one line.
            if (f->rows != nullptr)
                WriteForRowsRequest(rows, *f->rows);
            items << QStringLiteral("FOR ") + entryText(*f) + QLatin1Char('[') +
                         rows.trimmed().replace(QStringLiteral(" \r\n"), QStringLiteral(" ")) + QLatin1Char(']');
        }
        parts << (group->aggregate != 0 ? QStringLiteral("SUM{") : QStringLiteral("PRINT{")) +
                     items.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    const auto block = [&](const char* name, const CHeadingBlock& b) {
        for (int k = 0; k < b.texts.GetCount(); ++k)
            parts << QLatin1String(name) + headingText(*b.texts.Item(k));
    };
    block("heading", r.pageBlocks[CTableRequest::kPageHeading]);
    block("footing", r.pageBlocks[CTableRequest::kPageFooting]);
    // The angle brackets mark where a condition begins and ends, as its own text contains spaces
    // just like the separator between the parts.
    for (int k = 0; k < r.conditions.GetCount(); ++k)
        parts << QLatin1Char('<') + r.conditions.Item(k)->text + QLatin1Char('>');
    if (!r.output.GetRequestText().isEmpty())
        parts << r.output.GetRequestText();
    if (r.HasRowTotal())
        parts << QStringLiteral("rowtotal");
    if (r.GetColumnTotalMode() != CTableRequest::kNoTotal)
        parts << QStringLiteral("columntotal");
    if (r.IsHeadingCenter())
        parts << QStringLiteral("heading-center");
    if (r.IsFootingCenter())
        parts << QStringLiteral("footing-center");
    if (r.IsFootingBottom())
        parts << QStringLiteral("footing-bottom");
    if (!r.GetName().isEmpty())
        parts << QStringLiteral("style=") + r.GetName();
    if (r.GetPrintMode() != CTableRequest::kPrintNotGiven)
        parts << QStringLiteral("print=") + QString::number(r.GetPrintMode());
    // A value of 3 is left out of the line; another value, 0 included, is written, as in
    // pagenum=0.
    if (r.GetPageNumbers() != 3)
        parts << QStringLiteral("pagenum=") + QString::number(r.GetPageNumbers());
    return parts.join(QLatin1Char(' '));
}

}  // namespace zolva::request::test
