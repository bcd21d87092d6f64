// The DEFINE tool's reading and writing of a DEFINE FILE block.
#include "tools/define_tool_lines.h"

#include "tools/request_tool.h"

namespace zolva::tools {

// Turns the text lines of a DEFINE FILE block into a DefineBlock and back. ReadDefineBlock joins
// lines until a statement has its ";" and passes the joined text to ParseDefineField, which cuts
// it into name, format and expression; WriteDefineBlock puts the same parts together again. When a
// line does not fit, reading ends with that line in unreadable and the block only partly filled,
// so needsFile and unreadable have to be tested before the block is used.
std::optional<DefineBlockField> ParseDefineField(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype slash = text.indexOf(u'/');
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    DefineBlockField field;
    // A slash after the "=" is a division inside the expression: "RATE=A/B;" has "=" at 4 and "/"
    // at 6, so the name is RATE and the format stays empty.
    if (slash < 0 || equals < slash) {
        field.name = text.left(equals);
    } else {
        field.name = text.left(slash);
        field.format = TrimLeadingBlanks(text.mid(slash + 1, equals - slash - 1));
    }
    field.expression = TrimLeadingBlanks(text.mid(equals + 1));
    const qsizetype semicolon = field.expression.lastIndexOf(u';');
    if (semicolon > 0)
        field.expression = field.expression.left(semicolon);
    return field;
}

DefineBlockRead ReadDefineBlock(const QStringList& lines)
{
    DefineBlockRead read;
    if (lines.size() < 2) {
        read.needsFile = true;
        return read;
    }
    QString first = TrimLeadingBlanks(lines.front());
    if (!first.startsWith(QLatin1StringView("DEFINE"))) {
        read.unreadable = lines.front();
        return read;
    }
    first = TrimLeadingBlanks(first.mid(6));
    if (!first.startsWith(QLatin1StringView("FILE"))) {
        read.unreadable = lines.front();
        return read;
    }
    first = TrimLeadingBlanks(first.mid(4));
    // The search starts at 1 so that a file name beginning with ADD is not itself taken for the
    // option.
    const qsizetype add = first.indexOf(QLatin1StringView("ADD"), 1);
    if (add > 0) {
        read.block.fileName = first.left(add).trimmed();
        read.block.add = true;
        // Words after ADD would be lost.
        if (!first.mid(add + 3).trimmed().isEmpty()) {
            read.unreadable = lines.front();
            return read;
        }
    } else {
        read.block.fileName = first.trimmed();
    }
    if (lines.back().trimmed() != u"END") {
        read.unreadable = lines.back();
        return read;
    }
    QString accumulated;
    QString startLine;
    for (qsizetype n = 1; n + 1 < lines.size(); ++n) {
        if (accumulated.isEmpty()) {
            // Blank lines and -* lines are skipped only between statements; once a statement has
            // begun, such a line is joined to it.
            if (lines[n].trimmed().isEmpty() || lines[n].trimmed().startsWith(QLatin1StringView("-*")))
                continue;
            startLine = lines[n];
        }
        accumulated += lines[n];
        if (accumulated.indexOf(u';', 1) > 0) {
            // Text after the statement's last ";" would be lost.
            const std::optional<DefineBlockField> field = ParseDefineField(accumulated);
            const QString after = accumulated.mid(accumulated.lastIndexOf(u';') + 1);
            if (!field || !after.trimmed().isEmpty()) {
                read.unreadable = startLine;
                return read;
            }
            read.block.fields.push_back(*field);
            accumulated.clear();
            continue;
        }
        // The CR LF keeps the line break inside the expression, and WriteDefineBlock looks for it
        // to choose the continued form.
        accumulated += QStringLiteral("\r\n");
    }
    // Text left here is a statement that reached END without its ";", reported by the line it
    // started on.
    if (!accumulated.trimmed().isEmpty())
        read.unreadable = startLine;
    return read;
}

QStringList WriteDefineBlock(const DefineBlock& block)
{
    QStringList lines = {QStringLiteral("DEFINE FILE ") + block.fileName +
                         (block.add ? QStringLiteral(" ADD") : QString())};
    for (const DefineBlockField& field : block.fields) {
        const QString prefix = field.format.isEmpty() ? field.name + u'=' : field.name + u'/' + field.format + u'=';
        if (!field.expression.contains(QStringLiteral("\r\n"))) {
            const QString statement = prefix + field.expression + u';';
            if (statement.size() > kRequestLineLimit)
                AppendSplitLine(lines, statement);
            else
                lines.append(statement);
        } else {
            AppendContinuedText(lines, prefix, field.expression);
        }
    }
    lines.append(QStringLiteral("END"));
    return lines;
}

}  // namespace zolva::tools
