// Application files (.QSN): their text format, CZOLAPP, the folder listings of
// CDOSFINDFILE, and the application folder.
#include "platform/engineif/czolapp.h"

#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"
#include "platform/win/directories.h"
#include "platform/win/dos_find.h"
#include "platform/win/names.h"
#include "platform/win/profile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace zolva::engineif {

namespace {

// Compared exactly, case included, with the first line of a file being read; changing this text
// makes parseApplicationFile refuse application files saved with the old one.
constexpr const char* kHeader = "ZOLVA APPLICATION 1";

// The result is UTF-8, whatever the locale; the win functions and std::rename here are given paths
// in that form.
std::string local(const QString& text)
{
    return text.toStdString();
}
QString fromLocal(const std::string& text)
{
    return QString::fromStdString(text);
}

// Either separator counts. The answer decides whether a name is searched for along directories or
// taken as a path of its own.
bool hasDirectory(const QString& name)
{
    return name.contains(u'/') || name.contains(u'\\');
}

// A directory written with either separator, ending in "/".
QString withSlash(QString directory)
{
    // An empty directory stays empty, since adding the slash would turn "no directory" into the
    // root. "C:\APP" becomes "C:/APP/", and a directory that already ends in a slash gets no
    // second one.
    directory.replace(u'\\', u'/');
    if (!directory.isEmpty() && !directory.endsWith(u'/'))
        directory += u'/';
    return directory;
}

// The absolute form of a path, relative ones taken from base.
QString absoluteFrom(const QString& path, const QString& base)
{
    // A path that cannot be made absolute comes back as an empty string, which callers have to
    // test for before they use it.
    const auto full = base.isEmpty() ? win::fullPath(local(path)) : win::fullPath(local(path), local(base));
    return full ? fromLocal(*full) : QString();
}

// The path of the file of that name in directory, found without regard to case.
QString findIn(const QString& directory, const QString& name)
{
    // The path is built from the name as the directory holds it, not as the caller spelled it:
    // asking for "pay.zex" can return ".../PAY.ZEX".
    const auto found = win::findNameNoCase(local(directory), local(name));
    if (!found)
        return {};
    const QString path = withSlash(directory) + fromLocal(*found);
    // A folder of that name counts as not found.
    return QFileInfo(path).isFile() ? path : QString();
}

// A name with a directory: the file there (its last part found without regard to case).
QString findWithDirectory(const QString& name, const QString& base)
{
    QString forward = name;
    forward.replace(u'\\', u'/');
    // The slash stays with the directory part: for "sub\A.ZEX" it is at 3, so left(4) is "sub/"
    // and mid(4) is "A.ZEX".
    const int slash = forward.lastIndexOf(u'/');
    const QString directory = absoluteFrom(forward.left(slash + 1), base);
    if (directory.isEmpty())
        return {};
    return findIn(directory, forward.mid(slash + 1));
}

QStringList splitDirectories(const QString& list)
{
    // Blanks around an entry and empty entries are dropped, so " A; ;B" gives A and B. The order
    // is kept because it is the search order.
    QStringList out;
    for (const QString& part : list.split(u';')) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

// The first file of that name along the directories.
QString findAlong(const QStringList& directories, const QString& name, const QString& base)
{
    if (name.isEmpty())
        return {};
    // A name with a directory bypasses the list altogether; base matters only in this case.
    if (hasDirectory(name))
        return findWithDirectory(name, base);
    // The earliest directory wins, so a file there hides those of the same name further along.
    for (const QString& directory : directories) {
        const QString found = findIn(directory, name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Quoting of texts in the file: \" \\ \n \r \t, everything else as it is.
QString quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '"':
                out += QStringLiteral("\\\"");
                break;
            // Without this doubling, the path C:\new would be read back with a line feed in place
            // of "\n".
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            // Line ends have to be escaped because parseApplicationFile cuts the text into lines
            // before it looks at quotes; a raw one would split the value in two.
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            default:
                out += c;
        }
    }
    out += u'"';
    return out;
}

// The text of a quoted value that makes up the whole rest; none (and why) otherwise.
std::optional<QString> unquoted(QStringView rest, QString& why)
{
    // On failure, why receives a phrase that fits after "expected" in the parser's message, not a
    // whole sentence.
    if (rest.isEmpty() || rest.front() != u'"') {
        why = QStringLiteral("a text in double quotes");
        return std::nullopt;
    }
    QString out;
    qsizetype i = 1;
    for (; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == u'"')
            break;
        if (c != u'\\') {
            out += c;
            continue;
        }
        // Steps over the backslash to the character it escapes. A backslash at the very end leaves
        // i at the size, so it is reported below as a missing closing quote.
        if (++i >= rest.size())
            break;
        switch (rest[i].unicode()) {
            case '"':
                out += u'"';
                break;
            case '\\':
                out += u'\\';
                break;
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            default:
                why = QStringLiteral("one of \\\" \\\\ \\n \\r \\t, found \\%1").arg(rest[i]);
                return std::nullopt;
        }
    }
    // Reached when the text ran out before an unescaped quote; a regular end leaves i on the
    // closing quote.
    if (i >= rest.size()) {
        why = QStringLiteral("the closing double quote");
        return std::nullopt;
    }
    // Even a blank after the closing quote is refused: in "A" followed by one blank the quote is
    // at 2 and the size is 4, so 3 is not 4.
    if (i + 1 != rest.size()) {
        why = QStringLiteral("the end of the line after the closing double quote");
        return std::nullopt;
    }
    return out;
}

QString shown(QStringView line)
{
    // Keeps messages readable when a damaged file has very long lines: the first 40 characters are
    // shown, then "...".
    constexpr qsizetype kShown = 40;
    if (line.isEmpty())
        return QStringLiteral("an empty line");
    const QString head = line.size() > kShown ? line.left(kShown).toString() + QStringLiteral("...") : line.toString();
    return u'"' + head + u'"';
}

}  // namespace

// Writes the exact layout that parseApplicationFile demands, so a change of keys or order has to
// be made in both. The six fixed lines are written even when their values are empty, because the
// parser accepts none of them missing.
QString formatApplicationFile(const ApplicationFileContent& content)
{
    QString out = QString::fromLatin1(kHeader) + u'\n';
    const auto line = [&out](const char* key, const QString& value) {
        out += QString::fromLatin1(key) + u' ' + quoted(value) + u'\n';
    };
    line("COMMENT", content.comment);
    line("ZOLPATH", content.zolvaOrigin);
    line("ZOLEX", content.taskOrigin);
    line("ZOLDATA", content.dataOrigin);
    line("TASKMASK", content.taskMask);
    line("DATAMASK", content.dataMask);
    for (const QString& task : content.tasks)
        line("TASK", task);
    for (const QString& data : content.data)
        line("DATA", data);
    // The end mark lets the parser tell a complete file from one cut off after a whole line.
    out += QStringLiteral("END\n");
    return out;
}

// Reads strictly from top to bottom and stops at the first deviation. The result then holds an
// error with its line number and no content; only a file accepted to its last line yields content.
ApplicationFileParse parseApplicationFile(const QString& text)
{
    ApplicationFileParse result;
    // Lines end at LF, CR LF or a lone CR (texts never hold a bare CR: it is written as \r).
    QStringList lines =
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').split(u'\n');
    // The final line end leaves one empty piece behind; a file without it is read as well.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    // Stores the message in the shared result and also returns a copy, so the main path can return
    // it directly while the value lambda calls it just for the stored error. Indexes count from 0,
    // the lines in messages from 1.
    const auto fail = [&result](qsizetype index, const QString& expected, QStringView found) {
        result.error = QStringLiteral("line %1: expected %2, found %3").arg(index + 1).arg(expected, shown(found));
        return result;
    };
    // An empty text lands here: split gives one empty piece, which was removed above.
    if (lines.isEmpty())
        return fail(0, QStringLiteral("\"%1\"").arg(QLatin1String(kHeader)), QStringView());
    if (lines[0] != QLatin1String(kHeader))
        return fail(0, QStringLiteral("\"%1\"").arg(QLatin1String(kHeader)), lines[0]);

    // Filled apart from result and moved in at the very end, so that a failure halfway never hands
    // out a partly read application.
    ApplicationFileContent content;
    // Runs in step with fixedKeys: the same position in both arrays names one line of the file and
    // the member it fills. Both follow the order of formatApplicationFile.
    QString* const fixed[] = {&content.comment,    &content.zolvaOrigin, &content.taskOrigin,
                              &content.dataOrigin, &content.taskMask,    &content.dataMask};
    const char* const fixedKeys[] = {"COMMENT", "ZOLPATH", "ZOLEX", "ZOLDATA", "TASKMASK", "DATAMASK"};
    qsizetype index = 1;
    // Returns none in two ways that callers must tell apart: with result.error still empty when
    // the line is missing or has another key, and with the error set when the key is right but its
    // quoted text is not.
    const auto value = [&](qsizetype at, const char* key) -> std::optional<QString> {
        if (at >= lines.size())
            return std::nullopt;
        // The blank belongs to the prefix, so a longer word that merely begins with the key does
        // not match.
        const QString prefix = QString::fromLatin1(key) + u' ';
        if (!lines[at].startsWith(prefix))
            return std::nullopt;
        QString why;
        auto text = unquoted(QStringView(lines[at]).mid(prefix.size()), why);
        if (!text)
            fail(at, QStringLiteral("%1 after %2").arg(why, QLatin1String(key)), lines[at]);
        return text;
    };
    for (std::size_t f = 0; f < std::size(fixed); ++f, ++index) {
        auto text = value(index, fixedKeys[f]);
        if (!text) {
            // No error yet means the expected key was not there, so the message is made here;
            // otherwise value has already described the bad text.
            if (result.error.isEmpty()) {
                if (index >= lines.size())
                    return fail(index,
                                QStringLiteral("%1 \"...\" (the file ends early)").arg(QLatin1String(fixedKeys[f])),
                                QStringView());
                return fail(index, QStringLiteral("%1 \"...\"").arg(QLatin1String(fixedKeys[f])), lines[index]);
            }
            return result;
        }
        *fixed[f] = *text;
    }
    // The lists, procedures first, then END as the last line.
    bool inData = false;
    for (; index < lines.size(); ++index) {
        const QString& line = lines[index];
        if (line == QLatin1String("END"))
            break;
        const bool isTask = line.startsWith(QLatin1String("TASK "));
        const bool isData = line.startsWith(QLatin1String("DATA "));
        if (!isTask && !isData)
            return fail(
                index,
                inData ? QStringLiteral("DATA \"...\" or END") : QStringLiteral("TASK \"...\", DATA \"...\" or END"),
                line);
        if (isTask && inData)
            return fail(index, QStringLiteral("DATA \"...\" or END (procedures come first)"), line);
        // Once a DATA line has been met this stays true, since a later TASK line is refused above.
        inData = isData;
        // The key was checked already, so none can only mean bad quoting here, and the error is
        // set by the time result is returned.
        auto text = value(index, isTask ? "TASK" : "DATA");
        if (!text)
            return result;
        // Lists hold no empty names, though the fixed values above may be empty.
        if (text->isEmpty())
            return fail(index, QStringLiteral("a name that is not empty"), line);
        (isTask ? content.tasks : content.data) << *text;
    }
    // The loop ran off the end without meeting END, so the file was cut short.
    if (index >= lines.size())
        return fail(index, QStringLiteral("END (the file ends early)"), QStringView());
    // One final line end was removed before parsing, so anything left after END is real content;
    // even an additional empty line is refused.
    if (index + 1 < lines.size())
        return fail(index + 1, QStringLiteral("nothing after END"), lines[index + 1]);
    result.content = std::move(content);
    return result;
}

// Converts to the OEM character set and back, and gives bytes only if the text survives unchanged.
// A character without an OEM form thus stops the save instead of being silently replaced.
std::optional<std::string> applicationFileBytes(const QString& text, QString& bad)
{
    const std::string utf8 = text.toStdString();
    std::string oem = win::utf8ToOem(utf8);
    if (win::oemToUtf8(oem) == utf8)
        return oem;
    // Repeats the round trip one code point at a time to find the first character to name in the
    // message; bad is written only when the text is refused.
    for (const char32_t c : text.toUcs4()) {
        const std::string one = QString::fromUcs4(&c, 1).toStdString();
        if (win::oemToUtf8(win::utf8ToOem(one)) != one) {
            bad = QString::fromUcs4(&c, 1);
            break;
        }
    }
    return std::nullopt;
}

QString applicationFileText(std::string_view bytes)
{
    return QString::fromStdString(win::oemToUtf8(bytes));
}

// ---------------------------------------------------------------------------

namespace {

// The file an application name stands for: a name with a directory is made
// absolute; a bare name is in the application folder. With lookUp, the file
// that exists is searched for without regard to case, ".QSN" added when the
// name has no extension and only that exists.
QString applicationPath(const QString& name, bool lookUp)
{
    // A blank name gives an empty path, which callers report as no file named.
    if (name.trimmed().isEmpty())
        return {};
    const QString folder = GETQSNPATH();
    QString path;
    if (hasDirectory(name)) {
        path = absoluteFrom(QString(name).replace(u'\\', u'/'), {});
    } else {
        // The folder from GETQSNPATH already ends in a slash, so the name can follow directly.
        path = folder + name;
    }
    // NEWSAVE and UNARCHIVE pass false because they need the path of a file that is not supposed
    // to exist yet.
    if (path.isEmpty() || !lookUp)
        return path;
    const QString found = findWithDirectory(path, {});
    if (!found.isEmpty())
        return found;
    // The name as given comes first: PAY finds a file PAY if there is one, and PAY.QSN only when
    // there is not.
    if (QFileInfo(name).suffix().isEmpty()) {
        const QString withExtension = findWithDirectory(path + QStringLiteral(".QSN"), {});
        if (!withExtension.isEmpty())
            return withExtension;
    }
    // Nothing was found, yet the path is still returned so that a caller can name it in a message
    // or create it; existence has to be checked separately.
    return path;
}

bool validName(const QString& name)
{
    return !name.trimmed().isEmpty();
}

bool listed(const QStringList& list, const QString& name)
{
    // Case is ignored, in keeping with the way files are looked up by name.
    for (const QString& entry : list)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList firstNames(const QStringList& names, int count)
{
    QStringList out;
    // A negative count takes the whole list and one that is too large is cut to its size.
    const int n = count < 0 ? int(names.size()) : std::min(count, int(names.size()));
    // Blank names are dropped after counting, so the result can be shorter than count: A, blank, B
    // with a count of 2 gives only A.
    for (int i = 0; i < n; ++i)
        if (validName(names[i]))
            out << names[i];
    return out;
}

QString archiveFolderOf(const QString& path)
{
    // The archive folder lies beside the application file itself, so ARCHIVE and UNARCHIVE agree
    // on it as long as they start from the same directory.
    const QFileInfo info(path);
    return withSlash(info.absolutePath()) + QString::fromLatin1(kApplicationArchiveFolder) + u'/';
}

// rename() that reports why it failed.
bool moveFile(const QString& from, const QString& to, QString& error)
{
    if (std::rename(local(from).c_str(), local(to).c_str()) == 0)
        return true;
    error = QStringLiteral("%1 cannot be moved to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

}  // namespace

CZOLAPP::CZOLAPP() = default;

// Leaves the object in one of three states: read and valid; not valid because no file was named or
// it does not exist; or refused because the file exists but could not be read or parsed. Only the
// refused state also shows a message box.
CZOLAPP::CZOLAPP(const QString& file, int /*mode*/)
{
    // Kept even when reading fails, so that SAVE without a name knows its target and can recognise
    // a refused file.
    path_ = applicationPath(file, true);
    if (path_.isEmpty()) {
        error_ = QStringLiteral("No application file was named.");
        return;
    }
    QFile in(path_);
    // A missing file does not set refused_: there is nothing to lose, and a later SAVE may create
    // it.
    if (!in.exists()) {
        error_ = QStringLiteral("The application file %1 does not exist.").arg(path_);
        return;
    }
    // Set before the attempt, so that both ways out below leave the file protected from SAVE;
    // cleared once the content has been parsed.
    refused_ = true;
    if (!in.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("The application file %1 cannot be read: %2").arg(path_, in.errorString());
        zolva::ui::messageBox(error_, zolva::ui::MB_OK | zolva::ui::MB_ICONSTOP);
        return;
    }
    const QByteArray bytes = in.readAll();
    const ApplicationFileParse parse =
        parseApplicationFile(applicationFileText(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
    if (!parse.content) {
        error_ = QStringLiteral("The application file %1 is damaged and was not read: %2").arg(path_, parse.error);
        zolva::ui::messageBox(error_, zolva::ui::MB_OK | zolva::ui::MB_ICONSTOP);
        return;
    }
    content_ = *parse.content;
    refused_ = false;
    valid_ = true;
}

int CZOLAPP::ISVALID() const
{
    return valid_ ? 1 : 0;
}

// Creates an empty application and makes it the current one. Returns 0 when done, 1 for an
// unusable name, 2 when the file exists and 3 when writing fails; after a failure the content and
// path held before are unchanged.
int CZOLAPP::NEWSAVE(const QString& name)
{
    QString path = applicationPath(name, false);
    // A name that ends in a slash gives a path but no file name, and is refused too.
    if (path.isEmpty() || QFileInfo(path).fileName().isEmpty()) {
        error_ = QStringLiteral("\"%1\" is not a name for an application file.").arg(name);
        return 1;
    }
    // The extension has to be added before the check for an existing file, or the check would look
    // at another name than the one written.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".QSN");
    if (!findWithDirectory(path, {}).isEmpty()) {
        error_ = QStringLiteral("An application file %1 exists already.").arg(path);
        return 2;
    }
    const ApplicationFileContent empty;
    QString bad;
    const auto written = win::writeFileReplacing(local(path), *applicationFileBytes(formatApplicationFile(empty), bad));
    if (!written) {
        error_ = QStringLiteral("The application file %1 cannot be written: %2").arg(path, fromLocal(written.error));
        return 3;
    }
    content_ = empty;
    path_ = path;
    valid_ = true;
    refused_ = false;
    error_.clear();
    return 0;
}

QString CZOLAPP::GETFILENAME() const
{
    return path_;
}

int CZOLAPP::GETFIRSTTASK(QString* task) const
{
    // With no procedures, 0 is returned and *task keeps its value. A null task is allowed for
    // callers that only want to know whether there is one.
    if (content_.tasks.isEmpty())
        return 0;
    if (task != nullptr)
        *task = content_.tasks.front();
    return 1;
}

QString CZOLAPP::GETCOMMENT() const
{
    return content_.comment;
}

void CZOLAPP::SETCOMMENT(const QString& text)
{
    // A longer comment is cut without notice.
    content_.comment = text.left(kApplicationCommentLimit);
}

int CZOLAPP::GETTASKLIST(QStringList& out) const
{
    out = content_.tasks;
    return int(out.size());
}

int CZOLAPP::GETDATALIST(QStringList& out) const
{
    out = content_.data;
    return int(out.size());
}

int CZOLAPP::GETTASKCOUNT() const
{
    return int(content_.tasks.size());
}
int CZOLAPP::GETDATACOUNT() const
{
    return int(content_.data.size());
}

void CZOLAPP::SETTASKLIST(const QStringList& names, int count)
{
    // Replaces the whole list. Unlike ADDTASK, this does not look for duplicates.
    content_.tasks = firstNames(names, count);
}
void CZOLAPP::SETDATALIST(const QStringList& names, int count)
{
    content_.data = firstNames(names, count);
}

void CZOLAPP::LOADCLISTBOXWITHTASKLIST(QListWidget& list) const
{
    list.clear();
    list.addItems(content_.tasks);
}

void CZOLAPP::LOADCLISTBOXWITHDATALIST(QListWidget& list) const
{
    list.clear();
    list.addItems(content_.data);
}

// Relative origins and names are taken from here: the application file's own folder, or the
// general application folder while there is no path.
QString CZOLAPP::folder() const
{
    if (path_.isEmpty())
        return GETQSNPATH();
    return withSlash(QFileInfo(path_).absolutePath());
}

// Builds the ordered search list: the directories of the given origin, then those of ZOLPATH, each
// made absolute from the application's folder. With ZEX as the origin, "LIB;ZEX/" as ZOLPATH and
// the file in /apps/pay, the result is /apps/pay/ZEX, /apps/pay/LIB.
QStringList CZOLAPP::searchDirectories(const QString& kindOrigin) const
{
    const QString base = folder();
    QStringList directories;
    for (const QString& entry : splitDirectories(kindOrigin) + splitDirectories(content_.zolvaOrigin)) {
        const QString absolute = absoluteFrom(QString(entry).replace(u'\\', u'/'), base);
        if (absolute.isEmpty())
            continue;
        QString directory = absolute;
        // Trailing slashes go so that "ZEX" and "ZEX/" count as one directory below; the size
        // check keeps the root "/".
        while (directory.size() > 1 && directory.endsWith(u'/'))
            directory.chop(1);
        // A repeated directory keeps its first place, so the search order is not disturbed.
        if (!directories.contains(directory))
            directories << directory;
    }
    // The list is never returned empty; GETTASKWRITEPATH and GETDATAWRITEPATH take its front
    // without checking.
    if (directories.isEmpty()) {
        QString own = base;
        if (own.size() > 1)
            own.chop(1);
        directories << own;
    }
    return directories;
}

namespace {

// A nonzero fullPaths asks for whole paths. In either form, a file hidden by one of the same name
// in an earlier directory is left out.
int visibleFiles(const QStringList& directories, const QString& nameOrMask, int fullPaths, QStringList& out)
{
    CDOSFINDFILE find(nameOrMask, directories.join(u';'));
    if (fullPaths != 0)
        return find.GETNEWFQNAMELIST(out);
    return find.GETNEWFILENAMELIST(out);
}

}  // namespace

int CZOLAPP::GETNEWVISIBLETASKLIST(QStringList& out, const QString& nameOrMask, int fullPaths, int) const
{
    return visibleFiles(searchDirectories(content_.taskOrigin), nameOrMask, fullPaths, out);
}

int CZOLAPP::GETNEWVISIBLEDATALIST(QStringList& out, const QString& nameOrMask, int fullPaths, int) const
{
    return visibleFiles(searchDirectories(content_.dataOrigin), nameOrMask, fullPaths, out);
}

void CZOLAPP::GETFQTASKNAME(const QString& name, QString& out) const
{
    // Left empty when nothing is found. A name with a directory skips the search list and is taken
    // from the application's folder.
    out = findAlong(searchDirectories(content_.taskOrigin), name, folder());
}

void CZOLAPP::GETFQDATANAME(const QString& name, QString& out) const
{
    out = findAlong(searchDirectories(content_.dataOrigin), name, folder());
}

void CZOLAPP::GETTASKWRITEPATH(QString& out) const
{
    // New procedures go to the first directory searched, so that a file written there is also the
    // one found first. With both origins empty, this is the application's own folder.
    out = withSlash(searchDirectories(content_.taskOrigin).front());
}

void CZOLAPP::GETDATAWRITEPATH(QString& out) const
{
    out = withSlash(searchDirectories(content_.dataOrigin).front());
}

void CZOLAPP::GETTASKSEARCHPATH(QString& out) const
{
    out = searchDirectories(content_.taskOrigin).join(u';');
}
void CZOLAPP::GETDATASEARCHPATH(QString& out) const
{
    out = searchDirectories(content_.dataOrigin).join(u';');
}
void CZOLAPP::GETTASKMASK(QString& out) const
{
    out = content_.taskMask;
}
void CZOLAPP::GETDATAMASK(QString& out) const
{
    out = content_.dataMask;
}

void CZOLAPP::GETRESOLVEDZOLVAORIGIN(QString& out) const
{
    // Returns the origin as stored, relative entries included; it is made absolute only in
    // searchDirectories.
    out = content_.zolvaOrigin;
}
void CZOLAPP::GETRESOLVEDTASKORIGIN(QString& out) const
{
    out = content_.taskOrigin;
}
void CZOLAPP::GETRESOLVEDDATAORIGIN(QString& out) const
{
    out = content_.dataOrigin;
}
void CZOLAPP::SETRESOLVEDZOLVAORIGIN(const QString& origin)
{
    // Takes effect with the next lookup, since the search directories are worked out anew on each
    // call.
    content_.zolvaOrigin = origin;
}
void CZOLAPP::SETRESOLVEDTASKORIGIN(const QString& origin)
{
    content_.taskOrigin = origin;
}
void CZOLAPP::SETRESOLVEDDATAORIGIN(const QString& origin)
{
    content_.dataOrigin = origin;
}

namespace {

int addTo(QStringList& list, const QString& name)
{
    // A blank name or one already listed in another case is turned away with 0, and the list stays
    // as it was.
    if (!validName(name) || listed(list, name))
        return 0;
    list << name;
    return 1;
}

int insertInto(QStringList& list, int index, const QString& name)
{
    if (!validName(name))
        return 0;
    // An index outside the list means the end: with three entries, both -1 and 7 insert at 3.
    // Duplicates are not checked here, unlike in addTo.
    if (index < 0 || index > list.size())
        index = int(list.size());
    list.insert(index, name);
    return 1;
}

int deleteFrom(QStringList& list, int index)
{
    // The index must name an existing entry; the list's size, which insertInto accepts, is refused
    // here.
    if (index < 0 || index >= list.size())
        return 0;
    list.removeAt(index);
    return 1;
}

}  // namespace

int CZOLAPP::ADDTASK(const QString& name)
{
    return addTo(content_.tasks, name);
}
int CZOLAPP::ADDDATA(const QString& name)
{
    return addTo(content_.data, name);
}
int CZOLAPP::INSERTTASKAT(int index, const QString& name)
{
    return insertInto(content_.tasks, index, name);
}
int CZOLAPP::INSERTDATAAT(int index, const QString& name)
{
    return insertInto(content_.data, index, name);
}
int CZOLAPP::DELETETASKAT(int index)
{
    return deleteFrom(content_.tasks, index);
}
int CZOLAPP::DELETEDATAAT(int index)
{
    return deleteFrom(content_.data, index);
}

// Writes the content to the named file, or to the current one when name is empty. Returns 1 when
// done and 0 with error_ set otherwise; the current path changes only after a successful write, so
// a failed save under a new name leaves the object on its old file.
int CZOLAPP::SAVE(const QString& name)
{
    QString target = path_;
    if (!name.isEmpty()) {
        target = applicationPath(name, true);
        // An existing file without an extension is written over under its own name; ".QSN" is
        // added only for a new file.
        if (!target.isEmpty() && QFileInfo(target).suffix().isEmpty() && !QFileInfo::exists(target))
            target += QStringLiteral(".QSN");
    }
    if (target.isEmpty()) {
        error_ = QStringLiteral("The application has no file name to be saved as.");
        return 0;
    }
    // A file that was refused keeps what it holds: writing this object's
    // (empty) lists over it would lose the user's application.
    if (refused_ && target == path_) {
        error_ = QStringLiteral("The application file %1 was not read and is not written over.").arg(path_);
        return 0;
    }
    // A target that does not exist yet passes this check.
    if (QFileInfo::exists(target) && !QFileInfo(target).isWritable()) {
        error_ = QStringLiteral("The application file %1 is read-only.").arg(target);
        return 0;
    }
    QString bad;
    // Converted in full before the file is touched, so a character that cannot be stored leaves
    // the old file intact.
    const auto bytes = applicationFileBytes(formatApplicationFile(content_), bad);
    if (!bytes) {
        error_ = QStringLiteral(
                     "The application file %1 cannot be written: the character %2 has no form in "
                     "its character set (OEM, code page 437).")
                     .arg(target, bad);
        return 0;
    }
    const auto written = win::writeFileReplacing(local(target), *bytes);
    if (!written) {
        error_ = QStringLiteral("The application file %1 cannot be written: %2").arg(target, fromLocal(written.error));
        return 0;
    }
    // Has to be compared before path_ is changed. Saved under another name, the object now matches
    // its new file, and the guard for the refused one no longer applies.
    if (target != path_)
        refused_ = false;
    path_ = target;
    valid_ = true;
    error_.clear();
    return 1;
}

int CZOLAPP::GETREADONLYFLAG() const
{
    if (path_.isEmpty())
        return 0;
    const QFileInfo info(path_);
    // A file that does not exist is not reported as read-only.
    return info.exists() && !info.isWritable() ? 1 : 0;
}

int CZOLAPP::ARCHIVE(const QString& name)
{
    const QString path = applicationPath(name, true);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        error_ = QStringLiteral("There is no application file %1 to take out.").arg(name);
        return 0;
    }
    const QString archive = archiveFolderOf(path);
    // An archive folder that is already there counts as success.
    if (!QDir().mkpath(archive)) {
        error_ = QStringLiteral("The archive folder %1 cannot be made.").arg(archive);
        return 0;
    }
    // An older archived copy of the same name gives way to the newer.
    return moveFile(path, archive + QFileInfo(path).fileName(), error_) ? 1 : 0;
}

int CZOLAPP::UNARCHIVE(const QString& name)
{
    // Without a lookup no extension is added, so the name has to be complete: PAY asks for PAY in
    // the archive, not for PAY.QSN.
    const QString path = applicationPath(name, false);
    if (path.isEmpty()) {
        error_ = QStringLiteral("No application file was named.");
        return 0;
    }
    const QString archived = archiveFolderOf(path) + QFileInfo(path).fileName();
    if (!QFileInfo(archived).isFile()) {
        error_ = QStringLiteral("The application %1 is not in the archive.").arg(path);
        return 0;
    }
    // The rename would otherwise replace the file in use. The check ignores case, so a file
    // spelled differently also keeps the archived one where it is.
    if (!findWithDirectory(path, {}).isEmpty()) {
        error_ = QStringLiteral("An application file %1 exists again; the archived one stays.").arg(path);
        return 0;
    }
    return moveFile(archived, path, error_) ? 1 : 0;
}

// ---------------------------------------------------------------------------

CDOSFINDFILE::CDOSFINDFILE(const QString& mask, const QString& folders)
{
    // All the listing is done here, once; the other methods answer from matches_ and do not see
    // later changes on disk. Without folders the current directory is listed.
    QStringList directories = splitDirectories(folders);
    if (directories.isEmpty())
        directories << QStringLiteral(".");
    for (const QString& folder : directories) {
        const QString absolute = absoluteFrom(QString(folder).replace(u'\\', u'/'), {});
        if (absolute.isEmpty())
            continue;
        const win::DosListing listing = win::listDirectory(local(absolute), local(mask));
        const QString directory = withSlash(absolute);
        for (const win::DosFileEntry& entry : listing.entries) {
            // A name met in an earlier folder hides the later files of that name.
            if (!byFoldedName_.try_emplace(win::upperCopy(entry.name), matches_.size()).second)
                continue;
            const QString name = fromLocal(entry.name);
            // This entry's index is the size of matches_ that was just stored under its name, so
            // the push must follow each successful try_emplace with nothing added in between.
            matches_.push_back({name, directory + name, qint64(entry.size), qint64(entry.modified)});
        }
    }
}

int CDOSFINDFILE::COUNT() const
{
    return int(matches_.size());
}

QString CDOSFINDFILE::NEXT()
{
    // Stops one past the last match, so further calls keep returning an empty string and the
    // position never runs away.
    if (current_ < int(matches_.size()))
        ++current_;
    return current_ < int(matches_.size()) ? matches_[current_].name : QString();
}

QString CDOSFINDFILE::NEXT(QString& name)
{
    name = NEXT();
    return name;
}

// An empty name means the match NEXT stopped at, any other is looked up without regard to case.
// Null means no such match, which the callers turn into an empty string.
const CDOSFINDFILE::Match* CDOSFINDFILE::find(const QString& name) const
{
    if (name.isEmpty())
        return current_ >= 0 && current_ < int(matches_.size()) ? &matches_[current_] : nullptr;
    const auto found = byFoldedName_.find(win::upperCopy(local(name)));
    return found != byFoldedName_.end() ? &matches_[found->second] : nullptr;
}

void CDOSFINDFILE::NAME(QString& out) const
{
    const Match* match = find({});
    out = match ? match->name : QString();
}

QString CDOSFINDFILE::FQNAME(const QString& name) const
{
    const Match* match = find(name);
    return match ? match->path : QString();
}

QString CDOSFINDFILE::FILEDATE(const QString& name) const
{
    const Match* match = find(name);
    // The stored seconds since the epoch are shown in local time, as FILETIME does too.
    return match ? QDateTime::fromSecsSinceEpoch(match->modified).toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString CDOSFINDFILE::FILETIME(const QString& name) const
{
    const Match* match = find(name);
    return match ? QDateTime::fromSecsSinceEpoch(match->modified).toString(QStringLiteral("HH:mm")) : QString();
}

QString CDOSFINDFILE::FILESIZE(const QString& name) const
{
    const Match* match = find(name);
    return match ? QString::number(match->size) : QString();
}

int CDOSFINDFILE::GETNEWFILENAMELIST(QStringList& out) const
{
    out.clear();
    for (const Match& match : matches_)
        out << match.name;
    return int(out.size());
}

int CDOSFINDFILE::GETNEWFQNAMELIST(QStringList& out) const
{
    out.clear();
    for (const Match& match : matches_)
        out << match.path;
    return int(out.size());
}

void CDOSFINDFILE::LOADCLISTBOXWITHNAMELIST(QListWidget& list) const
{
    QStringList names;
    GETNEWFILENAMELIST(names);
    list.clear();
    list.addItems(names);
}

// ---------------------------------------------------------------------------

QString GETQSNPATH()
{
    // The QSNPath setting comes first, a blank one counting as not set; then the Windows
    // directory, and "./" if that cannot be had. The setting is read on each call, so a change
    // applies at once.
    const auto setting = win::profileString("ZAVIZE.INI", "Shell", "QSNPath");
    if (setting && !win::trimBlanks(*setting).empty())
        return withSlash(fromLocal(std::string(win::trimBlanks(*setting))));
    const win::PathResult windows = win::windowsDirectory();
    return windows ? withSlash(fromLocal(windows.path)) : QStringLiteral("./");
}

void GETQSNPATH(QString& out)
{
    out = GETQSNPATH();
}

void FINDFILE(const QString& name, QString& out, const QString& folder)
{
    QStringList directories;
    for (const QString& entry : splitDirectories(folder)) {
        // Relative folders are taken from the current directory, not from an application's folder
        // as in searchDirectories.
        const QString absolute = absoluteFrom(QString(entry).replace(u'\\', u'/'), {});
        if (!absolute.isEmpty())
            directories << absolute;
    }
    // With no usable folder the current directory is searched.
    if (directories.isEmpty())
        directories << absoluteFrom(QStringLiteral("."), {});
    // A name that carries its own directory ignores the folders; out is empty when no file is
    // found.
    out = findAlong(directories, name, {});
}

}  // namespace zolva::engineif
