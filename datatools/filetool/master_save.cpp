// The checked save of a painted master.
#include "datatools/filetool/master_save.h"

#include "platform/engineif/czolva.h"
#include "platform/records/field_records.h"
#include "platform/schema/master_file.h"
#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

namespace zolva::datatools {

namespace {

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    // Keeps only the pointer to the name, so the name must outlive the object, as a literal does.
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        // The old value is copied before setenv, which may make the pointer from getenv invalid.
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        // A variable that did not exist before is removed again, not left behind empty.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, at a moment of its own.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    const std::optional<std::string>& old() const { return old_; }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The last line gets its newline too, and the bytes go out unconverted, in the encoding the lines
// already have.
QByteArray joined(const std::vector<std::string>& lines)
{
    QByteArray bytes;
    for (const std::string& line : lines) {
        bytes.append(line.data(), static_cast<qsizetype>(line.size()));
        bytes.append('\n');
    }
    return bytes;
}

// A new file beside the master with a name the engine can look up (eight characters at most);
// empty when none can be made, with why.
QString createCopy(const QString& directory, const QByteArray& bytes, QString* why)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 20; ++attempt) {
        // ZT and six digits with leading zeros make the eight characters: 1234 becomes
        // ZT001234.MAS.
        const QString name = QStringLiteral("ZT%1.MAS").arg(random() % 1000000, 6, 10, QLatin1Char('0'));
        QFile file(QDir(directory).filePath(name));
        // NewOnly refuses a file that exists, so no other file is overwritten. A taken name leads
        // to another number; any other failure, such as a folder without write permission, ends
        // the search at once.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            *why = file.errorString();
            return {};
        }
        const bool whole = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        // A short write, as on a full disk, or an error on closing removes the partial copy.
        if (!whole || file.error() != QFileDevice::NoError) {
            *why = file.errorString();
            file.remove();
            return {};
        }
        return file.fileName();
    }
    *why = QStringLiteral("no free name for a copy");
    return {};
}

}  // namespace

QString SaveProblem::message() const
{
    if (line <= 0)
        return reason;
    // The reason goes in last, so a percent sign with a digit inside it is not taken for a
    // placeholder.
    return QStringLiteral("Line %1, column %2: %3").arg(line).arg(column).arg(reason);
}

QStringList MasterLinesAsText(const std::vector<std::string>& lines)
{
    QStringList out;
    for (const std::string& line : lines)
        out << QString::fromStdString(win::oemToUtf8(line));
    return out;
}

std::vector<std::string> MasterLinesFromText(const QStringList& lines)
{
    std::vector<std::string> out;
    for (const QString& line : lines)
        out.push_back(win::utf8ToOem(line.toStdString()));
    return out;
}

// problem is written without a null test, so callers must pass one; it stays untouched when the
// text passes.
bool CheckMasterText(const schema::CMASTERFILE& model, const std::vector<std::string>& lines, SaveProblem* problem)
{
    std::vector<std::string> copy = lines;
    schema::CMASTERFILE again(copy, 0);
    if (again.GETERROR() != 0) {
        *problem = {again.error().line, again.error().column, QString::fromStdString(again.error().text)};
        return false;
    }
    if (!(again == model)) {
        // The first segment that reads back otherwise names the place.
        const auto mine = model.segments();
        const auto read = again.segments();
        SaveProblem found{0, 0, QStringLiteral("THE TEXT DOES NOT READ BACK AS THE DESCRIPTION")};
        // Compares by position, so a segment too many in the text read back counts as the first
        // difference. When the text has too few segments, or the difference lies outside them, the
        // line stays 0 and the message names no place.
        for (std::size_t i = 0; i < read.size(); ++i) {
            if (i >= mine.size() || !(*read[i] == *mine[i])) {
                found.line = read[i]->sourcePos().line;
                found.column = read[i]->sourcePos().column;
                found.reason += QStringLiteral(" IN SEGMENT ") + QString::fromStdString(read[i]->GETSEGNAME());
                break;
            }
        }
        *problem = found;
        return false;
    }
    return true;
}

// The master itself is touched only by the rename at the end, so a failure in an earlier step
// leaves the old file as it was. Each return after the copy was made has either removed it or
// renamed it.
bool SaveMasterChecked(const QString& path, const schema::CMASTERFILE& model, std::vector<std::string>* written,
                       SaveProblem* problem)
{
    SaveProblem ignored;
    // Lets the steps below write a reason whether or not the caller wants one; clearing it drops a
    // reason left from an earlier save.
    SaveProblem& why = problem != nullptr ? *problem : ignored;
    why = {};
    if (model.GETERROR() != 0) {
        why.reason = QStringLiteral("THE DESCRIPTION WAS NOT READ");
        return false;
    }
    const std::vector<std::string> lines = model.writeLines();
    if (!CheckMasterText(model, lines, &why))
        return false;

    // The copy lies in the master's own folder, so the rename does not have to cross file systems.
    const QString directory = QFileInfo(path).absolutePath();
    QString error;
    const QString copy = createCopy(directory, joined(lines), &error);
    if (copy.isEmpty()) {
        why.reason = QStringLiteral("Cannot write in %1: %2").arg(directory, error);
        return false;
    }
    // The engine reads the copy along its search path, the master's folder first so that the
    // copy and the masters it cross-references are found.
    int code = 0;
    QString engineMessage;
    {
        // Has to be read before the variable is replaced. For a master in /data and a search path
        // of /a;/b the engine gets /data;/a;/b; an unset or empty path adds no separator.
        const char* old = std::getenv("ZOLPATH");
        std::string search = directory.toStdString();
        if (old != nullptr && *old != '\0')
            search += std::string(";") + old;
        // Lasts to the end of this block, so the rest of the program gets its search path back
        // whatever the engine answered.
        const ScopedVariable zolpath("ZOLPATH", search);
        TAGFILEINFO info{};
        const QByteArray name = QFileInfo(copy).completeBaseName().toLatin1().left(8);
        // Copies no terminating zero; info was zeroed above and the name is cut to eight bytes.
        std::memcpy(info.name, name.constData(), static_cast<std::size_t>(name.size()));
        // The refusal is told once, by the caller, with the rest of the reason.
        const auto before = ui::setMessageBoxHandler([](const ui::MessageBoxRequest&) { return ui::IDOK; });
        engineif::CZOLVA engine;
        code = engine.ZOLPARSE(&info);
        // Runs after a refused parse as well, before the result is looked at.
        engine.ZOLPARCLOSE();
        ui::setMessageBoxHandler(before);
        engineMessage = engineif::lastParseMessage();
    }
    if (code != 0) {
        QFile::remove(copy);
        why.reason =
            engineMessage.isEmpty() ? QStringLiteral("THE ENGINE DOES NOT READ THE DESCRIPTION") : engineMessage;
        return false;
    }
    std::error_code renamed;
    // Takes the place of an existing master in one step. With the error code argument a failure is
    // reported here and not thrown, so the copy can still be removed.
    std::filesystem::rename(copy.toStdString(), QFileInfo(path).absoluteFilePath().toStdString(), renamed);
    if (renamed) {
        QFile::remove(copy);
        why.reason = QStringLiteral("Cannot write %1: %2").arg(path, QString::fromStdString(renamed.message()));
        return false;
    }
    // Set only after the rename, so a caller's record of the file's text changes only when the
    // file did.
    if (written != nullptr)
        *written = lines;
    return true;
}

}  // namespace zolva::datatools
