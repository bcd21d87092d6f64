// The package model: members, lines and the dependency scanner over the procedure chunker, the
// application's search paths and the forms library's scan.
#include "deploy/packager/package_model.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/file_chunks.h"
#include "platform/forms/form_scan.h"
#include "platform/forms/forms_library.h"
#include "platform/win/codepage.h"
#include "shell/shell_object.h"
#include "shell/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zolva::deploy {

// The shell's tool objects, launchers, frame services and text files.
using namespace zolva::shell;

using engineif::CZOLAPP;
namespace chunkkind = engineif::chunkkind;

namespace {

// The member form of a resolved name: absolute and clean, its case kept.
QString memberPath(const QString& name)
{
    // This path is a member's identity: look-ups compare it as plain text, so two spellings such
    // as /app/x/../sales.mas and /app/sales.mas must become one here, or the file would be listed
    // twice.
    return QDir::cleanPath(QFileInfo(name).absoluteFilePath());
}

// A chunk's line is the file's OEM bytes, one Latin-1 character a byte; names found in it are
// turned into text before they are looked up.
QString oemText(const QString& oemLine)
{
    return QString::fromStdString(win::oemToUtf8(oemLine.toLatin1().toStdString()));
}

// Runs of blanks count as one, so extra spacing does not shift the word positions the scanner
// relies on. Other white space does not separate words.
QStringList wordsOf(const QString& line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool hasDot(const QString& name)
{
    return name.contains(QLatin1Char('.'));
}

// The extension in the case of the name (SALES gets .MAS, sales .mas): names are found without
// regard to case, and one spelt as the file is found at once, without reading its folder.
QString plusExtension(const QString& name, const char* extension)
{
    const QString added = QLatin1String(extension);
    // The case of the extension passed in does not matter. A name of mixed case counts as lower:
    // Sales becomes Sales.mas.
    return name + (name == name.toUpper() ? added.toUpper() : added.toLower());
}

QString withExtension(const QString& name, const char* extension)
{
    // Unlike plusExtension, this leaves a name alone when it already has a dot, so logo.gif stays
    // as it is while logo becomes logo.bmp.
    return hasDot(name) ? name : plusExtension(name, extension);
}

// The second token of text: the first ends at one of firstDelimiters, the second at one of
// secondDelimiters.
QString secondToken(const QString& text, const QString& firstDelimiters, const QString& secondDelimiters)
{
    // With "CRFILE = SALES, X", the delimiters "= " and ", ": the second loop passes CRFILE, the
    // third skips to position 9, and the last stops at the comma, giving SALES. When nothing
    // follows the first token the result is empty, which the callers test for.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && firstDelimiters.contains(text[i]))
        ++i;
    while (i < n && !firstDelimiters.contains(text[i]))
        ++i;
    // What separates the two tokens ("CRFILE = SALES") is skipped whole.
    while (i < n && (firstDelimiters.contains(text[i]) || secondDelimiters.contains(text[i])))
        ++i;
    const qsizetype start = i;
    while (i < n && !secondDelimiters.contains(text[i]))
        ++i;
    return text.mid(start, i - start);
}

// The file name and extension of a path (the extension keeps its dot).
void splitName(const QString& path, QString& name, QString& extension)
{
    // Splits at the last dot, so a.b.mas gives a.b and .mas. A name without a dot has an empty
    // extension, which puts it first when the lines are sorted by type.
    const QString file = QFileInfo(path).fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    name = dot < 0 ? file : file.left(dot);
    extension = dot < 0 ? QString() : file.mid(dot);
}

QString withSuffix(const QString& programPath, const char* suffix)
{
    // Stays in the program's folder and replaces the last extension: /out/SALES.exe with .SET
    // gives /out/SALES.SET.
    const QFileInfo info(programPath);
    return QDir(info.path()).filePath(info.completeBaseName() + QLatin1String(suffix));
}

void addUnique(QStringList& list, const QString& name)
{
    if (!list.contains(name))
        list << name;
}

// A tool still open on a member is asked to close; its lines are dropped first, so that its
// closing writes nothing back.
void closeOpenTool(CPackageFile& file)
{
    // The pointer is cleared before Close is called, so if closing leads back to this file there
    // is no tool left to close a second time.
    CShellObject* tool = file.openTool;
    file.openTool = nullptr;
    file.text.reset();
    file.formLines.reset();
    if (tool != nullptr)
        tool->Close();
}

}  // namespace

std::int16_t FileKindOf(const QString& path)
{
    // The kind comes from the file's own extension, so a folder named like a file type does not
    // change it.
    const QString extension = QFileInfo(path).suffix().toLower();
    struct Entry {
        const char* extension;
        std::int16_t kind;
    };
    static constexpr Entry kinds[] = {
        {"zex", filekind::Procedure},  {"frm", filekind::Form},           {"mas", filekind::DataDescription},
        {"sty", filekind::StyleSheet}, {"tdl", filekind::GraphLook},      {"bmp", filekind::Picture},
        {"wmf", filekind::Picture},    {"ico", filekind::Picture},        {"lnk", filekind::LinkProfile},
        {"scr", filekind::HostScript}, {"exe", filekind::RuntimeProgram}, {"zol", filekind::DataFile},
        {"dbf", filekind::DataFile},   {"ftm", filekind::DataFile},       {"dat", filekind::DataFile},
    };
    for (const Entry& entry : kinds) {
        if (extension == QLatin1String(entry.extension))
            return entry.kind;
    }
    // An unknown extension, or none, counts as a procedure, so such a file goes through the
    // procedure scanner.
    return filekind::Procedure;
}

// One flag for the whole program, shared by scans and copies. Non-zero means stop; Rebuild sets it
// back to 0 when it starts, and a read or write error during a copy sets it to 1.
std::int16_t& packagerCancelFlag()
{
    static std::int16_t flag = 0;
    return flag;
}

// ---- CPackageFile

CPackageFile::CPackageFile(const QString& filePath, std::int16_t fileKind, const QDateTime& time, qint64 bytes)
    : path(filePath),
      kind(fileKind),
      modified(time),
      size(bytes)
{
}

CPackageFile::~CPackageFile()
{
    closeOpenTool(*this);
}

// Makes the object behind a dependent line of the tree. It takes the names as they are now and its
// own level, but no open tool, text or unfolded state, so folding or destroying it does not touch
// the member.
std::unique_ptr<CPackageFile> CPackageFile::displayCopy(int copyLevel) const
{
    auto copy = std::make_unique<CPackageFile>(path, kind, modified, size);
    copy->children = children;
    copy->parents = parents;
    copy->scanned = scanned;
    copy->missing = missing;
    copy->level = copyLevel;
    return copy;
}

// ---- CPackageFileList

CPackageFile* CPackageFileList::find(const QString& path) const
{
    // The comparison is exact, case included, and removed members are found as well; callers that
    // must not see those test the flag themselves.
    for (const auto& file : files_) {
        if (file->path == path)
            return file.get();
    }
    return nullptr;
}

// The member lives on the heap, so the pointer returned stays valid when later members are
// appended.
CPackageFile* CPackageFileList::append(std::unique_ptr<CPackageFile> file)
{
    files_.push_back(std::move(file));
    return files_.back().get();
}

// ---- CPackage

CPackage::CPackage(const QString& applicationPath)
    : applicationPath_(applicationPath),
      application_(std::make_unique<CZOLAPP>(applicationPath, 1))
{
}

CPackage::~CPackage()
{
    // Lines point at members, so they go first. Destroying a member may close its open tool, which
    // happens here while the rest of the package still exists.
    lines_.clear();
    members_.clear();
}

void CPackage::Pump()
{
    if (observer_.pump)
        observer_.pump();
}

QString CPackage::Resolve(const QString& name, bool task) const
{
    // One look-up along the search path per name and scan: a large application names the same
    // files many times.
    QHash<QString, QString>& known = task ? resolvedTasks_ : resolvedData_;
    // Tasks and data files are searched for separately, so each has its own table. An empty answer
    // is kept as well, so an unresolved name is not searched for again until Rebuild clears both
    // tables.
    if (const auto it = known.constFind(name); it != known.constEnd())
        return it.value();
    QString full;
    if (task)
        application_->GETFQTASKNAME(name, full);
    else
        application_->GETFQDATANAME(name, full);
    known.insert(name, full);
    return full;
}

void CPackage::AddApplicationFiles()
{
    QStringList tasks;
    application_->GETTASKLIST(tasks);
    bool first = true;
    for (const QString& task : tasks) {
        const QString full = Resolve(task, true);
        // The leading star tells AddFile that the name was not found on the search path. The
        // member is then listed as missing, under its bare name.
        AddFile(full.isEmpty() ? QStringLiteral("*") + task : full);
        // Has to match the path AddFile gives the member, since FillList looks up the root of the
        // tree by this text.
        if (first)
            firstProcedure_ = full.isEmpty() ? task : memberPath(full);
        first = false;
    }
    QStringList data;
    application_->GETDATALIST(data);
    for (const QString& name : data) {
        const QString full = Resolve(name, false);
        AddFile(full.isEmpty() ? QStringLiteral("*") + name : full);
    }
}

// Returns the member for a name, creating it when there is none. A member that was removed is
// brought back with a new line and the count corrected; one already present is returned unchanged,
// so adding a name twice does no harm.
CPackageFile* CPackage::AddFile(const QString& name)
{
    const bool missing = name.startsWith(QLatin1Char('*'));
    const QString path = missing ? name.mid(1) : memberPath(name);
    if (CPackageFile* found = members_.find(path)) {
        if (found->removed) {
            found->removed = false;
            lines_.push_back(Line{found, nullptr});
            --removedCount;
        }
        return found;
    }
    const QFileInfo info(path);
    const bool exists = !missing && info.exists();
    // An engine file is given the runtime kind whatever its extension, so that AUTOODBC.ZEX is not
    // scanned as a procedure. Its path must therefore be in engineFiles_ before the file is added.
    const std::int16_t kind = engineFiles_.contains(path) ? filekind::RuntimeProgram : FileKindOf(path);
    auto file = std::make_unique<CPackageFile>(path, kind, exists ? info.lastModified() : QDateTime(),
                                               exists ? info.size() : 0);
    file->missing = missing;
    file->addedByUser = addingByUser;
    CPackageFile* member = members_.append(std::move(file));
    // The line is more than display: ScanPending walks the lines, so a new member is read in the
    // next pass because of it.
    lines_.push_back(Line{member, nullptr});
    return member;
}

void CPackage::EmptyNames(CPackageFile& file)
{
    file.children.clear();
    file.parents.clear();
}

// The tables of resolved names are emptied first, so files that have appeared or moved since the
// last run are found. The observer is told of the end as well as the start, after a cancel too.
bool CPackage::Rebuild(bool rescan)
{
    packagerCancelFlag() = 0;
    resolvedTasks_.clear();
    resolvedData_.clear();
    if (observer_.scanning)
        observer_.scanning(true);
    const bool done = RebuildPasses(rescan);
    if (observer_.scanning)
        observer_.scanning(false);
    return done;
}

bool CPackage::RebuildPasses(bool rescan)
{
    if (rescan) {
        // Runs from the end, so that erasing a copy does not shift the lines still to be visited.
        for (int i = lineCount() - 1; i >= 0; --i) {
            Line& line = lines_[static_cast<std::size_t>(i)];
            line.file->scanned = false;
            if (line.copy)
                lines_.erase(lines_.begin() + i);
        }
        for (Line& line : lines_)
            line.file->expanded = false;
    }
    // Each pass reads the lines not yet read and adds the names they contain, until a pass finds
    // none. If A names B and B names C, the first pass finds B, the second C, and the third
    // nothing. A cycle ends too: a name already in the package adds no new line.
    for (;;) {
        const bool found = ScanPending();
        if (packagerCancelFlag() != 0)
            break;
        if (!found)
            break;
        const QStringList names = foundNames_;
        for (const QString& name : names)
            AddFile(name);
    }
    // A cancelled run stops before the parents and the list are rebuilt, so the lines stay as the
    // passes left them.
    if (packagerCancelFlag() != 0)
        return false;
    // Parents are the children read backwards: each member is entered as a parent of the files it
    // names. This has to wait until the scan is done, and addUnique keeps repeated runs from
    // entering a parent twice.
    for (int a = 0; a < members_.count(); ++a) {
        CPackageFile* target = members_.at(a);
        for (int b = 0; b < members_.count(); ++b) {
            const CPackageFile* user = members_.at(b);
            if (user->children.contains(target->path))
                addUnique(target->parents, user->path);
        }
    }
    FillList();
    return true;
}

bool CPackage::ScanPending()
{
    foundNames_.clear();
    for (int i = 0; i < lineCount(); ++i) {
        // Waiting events are handled before each line, so a cancel takes effect between two files.
        Pump();
        if (packagerCancelFlag() != 0)
            return false;
        Line& line = lines_[static_cast<std::size_t>(i)];
        // A display copy stands for a member that has a line of its own or was read already.
        if (line.copy || line.file->scanned)
            continue;
        CPackageFile& file = *line.file;
        if (observer_.file)
            observer_.file(file.path);
        if (observer_.detail)
            observer_.detail(QString());
        switch (file.kind) {
            case filekind::Procedure:
                EmptyNames(file);
                ScanProcedure(file, file.path);
                file.scanned = true;
                break;
            case filekind::Form:
                // ScanForm handles events while it runs, so the form is marked as read beforehand;
                // should an event lead back here, the form is not started again.
                file.scanned = true;
                EmptyNames(file);
                ScanForm(file);
                break;
            case filekind::DataDescription:
                EmptyNames(file);
                ScanMasterFile(file, file.path);
                file.scanned = true;
                break;
            case filekind::StyleSheet:
                EmptyNames(file);
                ScanStyleSheet(file, file.path);
                file.scanned = true;
                break;
            case filekind::RuntimeProgram:
                // Other programs and the engine's files have this kind too, but they are left
                // unread; the program being made is the one with dependencies to collect.
                if (file.path != runtimeProgram_)
                    break;
                EmptyNames(file);
                // The settings file, the icon beside it and the engine's files: a copied package runs
                // on its own. They are never read.
                AddDependency(file, withSuffix(file.path, ".SET"));
                // The icon is added when it exists, whereas the settings file above is added in
                // either case.
                if (const QString icon = withSuffix(file.path, ".ICO"); QFileInfo::exists(icon))
                    AddDependency(file, icon);
                for (const QString& engineFile : RuntimeEngineFiles(engineFolder_)) {
                    // Noted before the dependency is recorded, because AddFile decides the kind
                    // from this set when the pass is over.
                    engineFiles_.insert(memberPath(engineFile));
                    AddDependency(file, engineFile);
                }
                file.scanned = true;
                break;
            default:
                break;
        }
    }
    return !foundNames_.isEmpty();
}

// TABLE FILE SALES gives the place of SALES.MAS on the data path. A line whose second word is not
// FILE gives an empty name, which AddDependency drops.
QString CPackage::FileOfRequest(const QString& line)
{
    const QStringList words = wordsOf(line);
    if (words.size() < 3 || words[1] != QLatin1String("FILE"))
        return {};
    return Resolve(plusExtension(oemText(words[2]), ".mas"), false);
}

// The names found go to member, while the text comes from file. The two differ for a form, whose
// procedure text the forms library writes to a separate file.
bool CPackage::ScanProcedure(CPackageFile& member, const QString& file)
{
    if (member.missing)
        return false;
    engineif::CWORDPAIRSPARSER parser(file, engineif::INITIAL_KEYS, engineif::TERMINAL_KEYS);
    engineif::CPARSERFILECHUNKLIST* list = parser.GETCHUNKLIST();
    if (list == nullptr)
        return false;
    list->RESETITERATOR();
    // The style or graph look a request's SET line names: the third word counted from SET (the
    // one after "=" when the line is written "SET STYLESHEET = NAME").
    auto setName = [](const QStringList& lines, const QString& key) -> QString {
        for (const QString& line : lines) {
            const qsizetype at = line.indexOf(key);
            if (at < 0)
                continue;
            // Counted from the key: in SET STYLE NAME the third word is the name, in SET
            // STYLESHEET = NAME the fourth. The first line containing the key decides, and later
            // ones are not looked at.
            const QStringList words = wordsOf(line.mid(at));
            if (words.size() > 3 && words[2] == QLatin1String("="))
                return words[3];
            return words.size() > 2 ? words[2] : QString();
        }
        return {};
    };
    while (engineif::CFILECHUNK* chunk = list->GETNEXTCHUNK()) {
        const QStringList& lines = *chunk->GETCSTRINGARRAYPOINTER();
        if (lines.isEmpty())
            continue;
        const QString& first = lines[0];
        const QStringList words = wordsOf(first);
        switch (chunk->GETTYPE()) {
            case 1:
            case 2:
            case chunkkind::Graph: {
                AddDependency(member, FileOfRequest(first));
                const bool graph = chunk->GETTYPE() == chunkkind::Graph;
                // The key SET STYLE is also the beginning of SET STYLESHEET, so one search finds
                // both spellings.
                const QString name =
                    setName(lines, graph ? QStringLiteral("SET GRAPHLOOK") : QStringLiteral("SET STYLE"));
                if (!name.isEmpty())
                    AddDependency(member, Resolve(plusExtension(oemText(name), graph ? ".TDL" : ".STY"), true));
                break;
            }
            case 3:
            case 4:
                AddDependency(member, FileOfRequest(first));
                break;
            case chunkkind::WinForm:
                // The form is the fourth word, after IN, and is looked up on the task path; the
                // data descriptions of the requests are looked up on the data path.
                if (words.size() > 3 && words[2] == QLatin1String("IN"))
                    AddDependency(member, Resolve(withExtension(oemText(words[3]), ".FRM"), true));
                break;
            case chunkkind::Join:
                for (const QString& line : lines) {
                    // For JOIN A IN SALES TO B IN STOCK, the text after the first IN splits into
                    // SALES, TO, B, IN, STOCK, so words 0 and 4 are the two files. Both must stand
                    // in the same line, and a line of another shape adds nothing.
                    const qsizetype in = line.indexOf(QLatin1String(" IN "), 1);
                    if (in < 0)
                        continue;
                    const QStringList joined = wordsOf(line.mid(in + 4));
                    if (joined.size() >= 5 && joined[1] == QLatin1String("TO") && joined[3] == QLatin1String("IN")) {
                        AddDependency(member, Resolve(plusExtension(oemText(joined[0]), ".mas"), false));
                        AddDependency(member, Resolve(plusExtension(oemText(joined[4]), ".mas"), false));
                    }
                }
                break;
            case chunkkind::Ex:
            case chunkkind::Include:
                // The second word is the procedure called. A name written with its own extension
                // keeps it; otherwise .zex is added.
                if (words.size() > 1)
                    AddDependency(member, Resolve(withExtension(oemText(words[1]), ".zex"), true));
                break;
            case chunkkind::HostLink:
                if (words.size() > 1)
                    AddDependency(member, Resolve(withExtension(oemText(words[1]), ".lnk"), false));
                break;
            case chunkkind::Script:
                if (words.size() > 1)
                    AddDependency(member, Resolve(withExtension(oemText(words[1]), ".scr"), false));
                break;
            default:
                break;
        }
    }
    return true;
}

bool CPackage::ScanMasterFile(CPackageFile& member, const QString& path)
{
    if (member.missing)
        return false;
    CTextFile text(path);
    if (text.Load() == 0)
        return false;
    for (QString line : text.GetLines()) {
        // What lies beyond the first 255 characters is not searched.
        line.truncate(255);
        const qsizetype at = line.indexOf(QLatin1String("CRFILE"));
        if (at < 0)
            continue;
        // The name ends at a comma or a blank: from CRFILE=SALES, $ the result is SALES, looked up
        // as SALES.MAS.
        const QString name = secondToken(line.mid(at), QStringLiteral("= "), QStringLiteral(", "));
        if (!name.isEmpty())
            AddDependency(member, Resolve(plusExtension(oemText(name), ".MAS"), false));
    }
    return true;
}

bool CPackage::ScanStyleSheet(CPackageFile& member, const QString& path)
{
    if (member.missing)
        return false;
    CTextFile text(path);
    if (text.Load() == 0)
        return false;
    for (QString line : text.GetLines()) {
        line.truncate(255);
        // The keyword is found in capitals or in small letters, not in mixed case. An image
        // without an extension is taken to be a bitmap.
        qsizetype at = line.indexOf(QLatin1String("IMAGE"));
        if (at < 0)
            at = line.indexOf(QLatin1String("image"));
        if (at < 0)
            continue;
        const QString name = secondToken(line.mid(at), QStringLiteral("= "), QStringLiteral(", "));
        if (!name.isEmpty())
            AddDependency(member, Resolve(withExtension(oemText(name), ".BMP"), false));
    }
    return true;
}

// The forms library does the reading and leaves two files: one with procedure text, scanned like
// any procedure, and one with a name on each line. Both are deleted after use, and the names found
// in them belong to the form.
void CPackage::ScanForm(CPackageFile& member)
{
    if (!forms::CFormPainterLink().isLoaded()) {
        if (observer_.message)
            observer_.message(QStringLiteral("VUZEZA.DLL not found."));
        return;
    }
    QString infPath;
    QString extPath;
    const std::int16_t result = forms::ScanFrmFile(
        member.path,
        [this](const QString& text) {
            // Called by the library during its scan. It shows the progress, handles waiting events
            // and passes back the cancel flag, so a cancel reaches the library as a non-zero
            // result.
            if (observer_.detail)
                observer_.detail(QStringLiteral("Form: ") + text);
            Pump();
            return int(packagerCancelFlag());
        },
        &infPath, &extPath);
    if (result == forms::formscan::PainterRunning) {
        if (observer_.message)
            observer_.message(QStringLiteral("Form is currently running\nCannot perform scan."));
        return;
    }
    // Any other result leaves the form without dependencies, and no message is shown.
    if (result != forms::formscan::Written)
        return;
    ScanProcedure(member, infPath);
    QFile::remove(infPath);
    CTextFile ext(extPath);
    if (ext.Load() != 0) {
        for (const QString& oemLine : ext.GetLines()) {
            const QString name = oemText(oemLine).trimmed();
            if (name.isEmpty())
                continue;
            // A name without an extension or with .zex is a procedure and is looked up on the task
            // path; anything else is a data file.
            const QString extension = QFileInfo(name).suffix();
            if (extension.isEmpty() || extension.compare(QLatin1String("zex"), Qt::CaseInsensitive) == 0)
                AddDependency(member, Resolve(withExtension(name, ".zex"), true));
            else
                AddDependency(member, Resolve(name, false));
        }
    }
    QFile::remove(extPath);
}

void CPackage::AddDependency(CPackageFile& member, const QString& name)
{
    // An unresolved reference is dropped.
    if (name.isEmpty())
        return;
    // The clean path goes into two lists: the member's children, which the tree and the parents
    // are built from, and the names of this pass, which RebuildPasses turns into members.
    const QString path = memberPath(name);
    addUnique(member.children, path);
    addUnique(foundNames_, path);
}

// ---- lines

CPackageFile* CPackage::lineFile(int index) const
{
    // An index outside the lines gives null, so callers can pass on a selection without testing it
    // first.
    if (index < 0 || index >= lineCount())
        return nullptr;
    return lines_[static_cast<std::size_t>(index)].file;
}

const QStringList& CPackage::relatedNames(const CPackageFile& file) const
{
    // Direction 1 unfolds what a file uses; any other value unfolds the files that use it.
    return direction == 1 ? file.children : file.parents;
}

void CPackage::FillList()
{
    if (packagerCancelFlag() != 0)
        return;
    // This destroys the display copies as well, so pointers to dependent lines are no longer valid
    // after this call. Members are untouched.
    lines_.clear();
    if (sortMode == sortmode::ByName || sortMode == sortmode::ByType) {
        std::vector<CPackageFile*> shown;
        for (int i = 0; i < members_.count(); ++i) {
            if (!members_.at(i)->removed)
                shown.push_back(members_.at(i));
        }
        // SALES.MAS sorts as SALES.MAS by name and as .MASSALES by type, which groups equal
        // extensions and orders the names within them.
        const bool byName = sortMode == sortmode::ByName;
        auto key = [byName](const CPackageFile* file) {
            QString name;
            QString extension;
            splitName(file->path, name, extension);
            return byName ? name + extension : extension + name;
        };
        // Names keep their case; they are ordered without regard to it, exactly on a tie.
        std::stable_sort(shown.begin(), shown.end(), [&key](const CPackageFile* a, const CPackageFile* b) {
            const QString ka = key(a);
            const QString kb = key(b);
            const int folded = ka.compare(kb, Qt::CaseInsensitive);
            return folded != 0 ? folded < 0 : ka < kb;
        });
        for (CPackageFile* file : shown) {
            file->expanded = false;
            lines_.push_back(Line{file, nullptr});
        }
        return;
    }
    // The tree has a single root: the runtime program if there is one, else the application's
    // first procedure. When that member is absent, removed or missing, the list stays empty.
    const QString root = runtimeProgram_.isEmpty() ? firstProcedure_ : runtimeProgram_;
    CPackageFile* member = members_.find(root);
    if (member == nullptr || member->removed || member->missing)
        return;
    // Its dependent lines went with the clearing above, and ExpandAll passes over a line that is
    // marked as unfolded.
    member->expanded = false;
    lines_.push_back(Line{member, nullptr});
    ExpandAll();
}

// The lines under an entry are the run right after it with a higher level. With levels 0, 1, 2, 1,
// 0, folding the first line removes three and stops at the next 0.
void CPackage::DeleteDisplayLinesBelow(int index)
{
    const int level = lines_[static_cast<std::size_t>(index)].file->level;
    while (index + 1 < lineCount() && lines_[static_cast<std::size_t>(index + 1)].file->level > level)
        lines_.erase(lines_.begin() + index + 1);
}

// Unfolds a folded line or folds an unfolded one, and returns whether anything changed. With
// expandAll, names that would repeat a branch without end are left out; a single toggle shows
// them.
bool CPackage::ToggleLine(int index, bool expandAll)
{
    CPackageFile* object = lineFile(index);
    if (object == nullptr)
        return false;
    const QStringList related = relatedNames(*object);
    if (!object->missing && !related.isEmpty() && !object->expanded) {
        int insertAt = index + 1;
        for (const QString& name : related) {
            CPackageFile* member = members_.find(name);
            if (member == nullptr || member->removed)
                continue;
            if (expandAll) {
                // Skipped when the name already hangs under a line of this file higher up, so that
                // a cycle unfolds once (A, B, A) and stops.
                bool skip = false;
                for (int j = std::min(insertAt, lineCount() - 1); j >= 0 && !skip; --j) {
                    const CPackageFile* above = lineFile(j);
                    if (above->path != name)
                        continue;
                    // Walks up from the line found to the nearest one with a lower level, which is
                    // the line it hangs under. If that stands for the same file as the one being
                    // unfolded, the name is already shown there.
                    int k = j - 1;
                    while (k >= 0 && lineFile(k)->level >= above->level)
                        --k;
                    if (k >= 0 && lineFile(k)->path == object->path)
                        skip = true;
                }
                if (skip)
                    continue;
            }
            Line line;
            // The copy sits one level deeper than the line it hangs under. The line's file pointer
            // refers to the copy itself, so it stays valid when the vector moves its lines.
            line.copy = member->displayCopy(object->level + 1);
            line.file = line.copy.get();
            lines_.insert(lines_.begin() + insertAt, std::move(line));
            ++insertAt;
        }
        // A line whose names were all skipped stays folded, so that a click can unfold it.
        if (insertAt == index + 1)
            return false;
        object->expanded = true;
        return true;
    }
    if (object->expanded) {
        DeleteDisplayLinesBelow(index);
        object->expanded = false;
        return true;
    }
    return false;
}

void CPackage::ExpandAll()
{
    // Ten levels, not more: a long chain stops at depth ten.
    for (int depth = 0; depth < 10; ++depth) {
        bool unfolded = false;
        // Lines inserted during this pass are one level deeper, so they wait for the next pass. A
        // pass that unfolds nothing ends the work early.
        for (int i = 0; i < lineCount(); ++i) {
            CPackageFile* file = lineFile(i);
            if (file->level == depth && !file->expanded && ToggleLine(i, true))
                unfolded = true;
        }
        if (!unfolded)
            break;
    }
}

void CPackage::RemoveLines(QList<int> indices, const std::function<void()>& refused)
{
    // Highest index first, so that erasing a line does not change the indices still to come.
    std::sort(indices.begin(), indices.end(), std::greater<int>());
    for (const int index : indices) {
        CPackageFile* file = lineFile(index);
        if (file == nullptr)
            continue;
        if (file->level > 0) {
            // A dependent line stays: its member is not removed, so neither is the line.
            if (refused)
                refused();
            continue;
        }
        // The copies below go first; without their parent line they would seem to hang under the
        // line before it.
        if (file->expanded) {
            DeleteDisplayLinesBelow(index);
            file->expanded = false;
        }
        closeOpenTool(*file);
        // The member stays in the package, marked as removed, so that RemovedMembers can offer it
        // and AddFile can bring it back. The count must change together with the mark.
        file->removed = true;
        ++removedCount;
        lines_.erase(lines_.begin() + index);
    }
}

void CPackage::RescanLines(const QList<int>& indices)
{
    for (const int index : indices) {
        // The line may hold a display copy, so the mark is cleared on the member of the same path
        // as well.
        if (CPackageFile* file = lineFile(index)) {
            file->scanned = false;
            if (CPackageFile* member = members_.find(file->path))
                member->scanned = false;
        }
    }
    Rebuild(false);
}

// The first program is added together with its settings file. A different one later takes over the
// entries of the old: from /out/A.exe to /out/B.exe, A.SET becomes B.SET and A.ICO becomes B.ICO.
void CPackage::SetRuntimeProgram(const QString& programPath)
{
    const QString program = memberPath(programPath);
    const QString settings = withSuffix(program, ".SET");
    if (!runtimeProgram_.isEmpty() && runtimeProgram_ != program) {
        if (CPackageFile* old = members_.find(runtimeProgram_)) {
            // The program and what it brings of its own are renamed, not added again.
            const struct {
                QString from, to;
            } renames[] = {
                {runtimeProgram_, program},
                {withSuffix(runtimeProgram_, ".SET"), settings},
                {withSuffix(runtimeProgram_, ".ICO"), withSuffix(program, ".ICO")},
            };
            (void)old;
            for (const auto& rename : renames) {
                CPackageFile* member = members_.find(rename.from);
                // Nothing is renamed onto a path that is already a member, as paths must stay
                // unique.
                if (member == nullptr || members_.find(rename.to) != nullptr)
                    continue;
                // The path is changed in place, so lines pointing at the member stay valid, and
                // the file is marked unread so that its dependencies are collected under the new
                // name.
                member->path = rename.to;
                member->scanned = false;
                for (Line& line : lines_) {
                    if (line.copy && line.copy->path == rename.from)
                        line.copy->path = rename.to;
                }
            }
        }
    } else {
        if (runtimeProgram_.isEmpty())
            AddFile(program);
        AddFile(settings);
    }
    // Must be set before Rebuild, which compares paths with it to decide which program to read and
    // where the tree starts.
    runtimeProgram_ = program;
    Rebuild(false);
}

// Offers at most one data file for each data description, the first found in the order .zol, .dat,
// .dbf, .ftm. For SALES.MAS with both a .dat and a .dbf file, the .dat file is offered.
QStringList CPackage::DataFileCandidates()
{
    QStringList offered;
    static const char* const extensions[] = {".zol", ".dat", ".dbf", ".ftm"};
    for (int i = 0; i < members_.count(); ++i) {
        const CPackageFile* member = members_.at(i);
        if (member->kind != filekind::DataDescription || member->missing || member->removed)
            continue;
        const QString base = QFileInfo(member->path).completeBaseName();
        for (const char* extension : extensions) {
            const QString full = Resolve(base + QLatin1String(extension), false);
            if (full.isEmpty())
                continue;
            const QString path = memberPath(full);
            const CPackageFile* known = members_.find(path);
            if ((known == nullptr || known->removed) && !offered.contains(path))
                offered << path;
            // The search ends at the first file found even if that is already in the package, so a
            // further file of the same name is not offered beside it.
            break;
        }
    }
    return offered;
}

QStringList CPackage::RemovedMembers() const
{
    QStringList removed;
    for (int i = 0; i < members_.count(); ++i) {
        if (members_.at(i)->removed)
            removed << members_.at(i)->path;
    }
    return removed;
}

void CPackage::AddUserFiles(const QStringList& names)
{
    // Stays on during Rebuild, so new members found through the user's files are marked as added
    // by the user too.
    addingByUser = true;
    for (const QString& name : names)
        AddFile(name);
    Rebuild(false);
    addingByUser = false;
}

// The list that both the plain copy and the archive work from. The pointers belong to the package
// and must not be deleted by the caller.
QList<CPackageFile*> CPackage::CopiedMembers() const
{
    QList<CPackageFile*> copied;
    for (int i = 0; i < members_.count(); ++i) {
        CPackageFile* member = members_.at(i);
        if (!member->missing && !member->removed)
            copied << member;
    }
    return copied;
}

QString CPackage::ShownName(const CPackageFile& file) const
{
    return fullPaths ? file.path : QFileInfo(file.path).fileName();
}

QStringList CPackage::PrintLines() const
{
    QStringList printed;
    for (const Line& line : lines_)
        printed << QString(line.file->level, QLatin1Char('\t')) + ShownName(*line.file);
    return printed;
}

// Returns those of the fixed names that exist as files in the folder, in the order listed; absent
// ones are left out without a message, and an empty folder name gives an empty list.
QStringList CPackage::RuntimeEngineFiles(const QString& folder)
{
    QStringList files;
    if (folder.isEmpty())
        return files;
    // The program, its libraries and message file, the PostScript driver's files, and the
    // procedures the engine runs to connect to a database server.
    static const char* const names[] = {"zavize",      "libzvroot.so", "libzvtable.so", "engine.msg",
                                        "PSCRIPT.FMP", "PSHDR.PS",     "libzolstat.so", "AUTOODBC.ZEX",
                                        "AUTOORA.ZEX", "AUTOSYB.ZEX",  "AUTODBC.ZEX",   "AUTODB22.ZEX"};
    const QDir dir(folder);
    for (const char* name : names) {
        const QString path = dir.filePath(QLatin1String(name));
        if (QFileInfo(path).isFile())
            files << path;
    }
    return files;
}

}  // namespace zolva::deploy
