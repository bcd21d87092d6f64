// The workbench's histories and the session file "zolshell.ses": a header line, then for
// each tool id 1 to 18 a count line and that many lines, in the OEM character set.
#include "shell/session_store.h"

#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"
#include "platform/win/directories.h"
#include "platform/win/profile.h"
#include "platform/win/text_lines.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

namespace zolva::shell {

namespace {

QString fromOem(std::string_view oem)
{
    return QString::fromStdString(zolva::win::oemToUtf8(oem));
}

std::string toOem(const QString& text)
{
    return zolva::win::utf8ToOem(text.toStdString());
}

std::optional<std::string> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return text.str();
}

// The count at the start of a count line; what follows the number is skipped.
std::optional<std::size_t> leadingCount(std::string_view line)
{
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    const std::size_t first = at;
    std::size_t count = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
        if (count > 100000000) {
            return std::nullopt;
        }
        count = count * 10 + static_cast<std::size_t>(line[at] - '0');
        ++at;
    }
    if (at == first) {
        return std::nullopt;
    }
    return count;
}

std::string placedName(const std::string& fileName)
{
    // A plain name goes to the Windows directory, found there without regard to case.
    const zolva::win::PathResult path = zolva::win::profileFilePath(fileName);
    return path ? path.path : fileName;
}

}  // namespace

CSessionStore::CSessionStore(const std::string& fileName) : path_(placedName(fileName))
{
    Open();
}

CSessionStore::~CSessionStore()
{
    Save();
}

QStringList& CSessionStore::GetList(int toolId)
{
    return lists_.at(static_cast<std::size_t>(toolId));
}

const QStringList& CSessionStore::GetList(int toolId) const
{
    return lists_.at(static_cast<std::size_t>(toolId));
}

bool CSessionStore::Open()
{
    const auto text = readWholeFile(path_);
    if (!text) {
        return true;
    }
    const auto lines = zolva::win::splitTextLines(*text);
    if (lines.empty() || lines.front() != kHeader) {
        return true;
    }
    return Load();
}

bool CSessionStore::Load()
{
    const auto text = readWholeFile(path_);
    if (!text) {
        return false;
    }
    // Lines are read whole: a long line never shifts the counts that follow it.
    const auto lines = zolva::win::splitTextLines(*text);
    if (lines.empty() || lines.front() != kHeader) {
        return false;
    }
    std::size_t next = 1;
    bool inStep = true;
    for (int toolId = 1; toolId < kListCount; ++toolId) {
        QStringList& list = lists_[static_cast<std::size_t>(toolId)];
        std::optional<std::size_t> count;
        if (inStep && next < lines.size()) {
            count = leadingCount(lines[next]);
        }
        if (!count) {
            // A count that is not a number (or the end of the file): this list and every
            // later one are left empty.
            inStep = false;
            list.clear();
            continue;
        }
        ++next;
        // A count past the end of a cut-off file takes the lines there are.
        const std::size_t taken = std::min(*count, lines.size() - next);
        list.clear();
        list.reserve(static_cast<qsizetype>(taken));
        for (std::size_t i = 0; i < taken; ++i) {
            list.append(fromOem(lines[next + i]));
        }
        next += taken;
    }
    return true;
}

bool CSessionStore::Save()
{
    std::string text = kHeader;
    text += '\n';
    for (int toolId = 1; toolId < kListCount; ++toolId) {
        const QStringList& list = lists_[static_cast<std::size_t>(toolId)];
        text += std::to_string(list.size());
        text += '\n';
        for (const QString& line : list) {
            text += toOem(line);
            text += '\n';
        }
    }
    const zolva::win::PathResult written = zolva::win::writeFileReplacing(path_, text);
    if (!written) {
        // A session file that cannot be written is said; the old file stays whole.
        zolva::ui::messageBox(QStringLiteral("The workbench histories could not be saved (%1).")
                                  .arg(QString::fromStdString(written.error)),
                              zolva::ui::MB_OK | zolva::ui::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool IsBlankList(const QStringList& lines)
{
    return std::all_of(lines.begin(), lines.end(), [](const QString& line) { return line.isEmpty(); });
}

std::string historyFileText(const QStringList& lines)
{
    std::string text;
    if (IsBlankList(lines)) {
        return text;
    }
    for (const QString& line : lines) {
        text += toOem(line);
        text += '\n';
    }
    return text;
}

QStringList historyFromFileText(std::string_view text)
{
    QStringList lines;
    for (const std::string& line : zolva::win::splitTextLines(text)) {
        lines.append(fromOem(line));
    }
    return lines;
}

}  // namespace zolva::shell
