// The shell's settings over ZAVIZE.INI: typed profile access, the load and
// save of the whole key table and the saved window positions.
#include "shell/shell_settings.h"
#include "shell/shell_ids.h"

#include "platform/engineif/czolva.h"
#include "platform/win/codepage.h"
#include "platform/win/names.h"

#include <QWidget>

#include <algorithm>
#include <map>

namespace zolva::shell {

namespace {

using zolva::win::Profile;

// A profile string is cut to this many characters when read.
constexpr std::size_t kMaxStringLength = 259;

std::string toAnsi(const QString& text)
{
    return zolva::win::utf8ToAnsi(text.toStdString());
}

QString fromAnsi(std::string_view text)
{
    return QString::fromStdString(zolva::win::ansiToUtf8(text));
}

// The writing instances alive on each file, by the file's path, so that an
// instance made while another one writes to the same file only reads.
std::map<std::string, int>& liveWriters()
{
    static std::map<std::string, int> writers;
    return writers;
}

std::string instanceKey(const std::string& fileName)
{
    const zolva::win::PathResult path = zolva::win::profileFilePath(fileName);
    return zolva::win::upperCopy(path ? path.path : fileName);
}

// "%d %d %d %d" as sscanf reads it into 16-bit integers: each field skips
// white space and takes an optional sign and decimal digits; the scan stops
// at the first field that has none, and the fields after it keep their values.
void scanPosition(std::string_view text, CSavedPos& pos)
{
    std::int16_t* fields[] = {&pos.x, &pos.y, &pos.cx, &pos.cy};
    std::size_t at = 0;
    for (std::int16_t* field : fields) {
        while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
            ++at;
        bool negative = false;
        std::size_t digitsAt = at;
        if (digitsAt < text.size() && (text[digitsAt] == '-' || text[digitsAt] == '+')) {
            negative = text[digitsAt] == '-';
            ++digitsAt;
        }
        if (digitsAt >= text.size() || text[digitsAt] < '0' || text[digitsAt] > '9')
            return;
        std::uint32_t value = 0;  // wraps: the field keeps the low 16 bits
        while (digitsAt < text.size() && text[digitsAt] >= '0' && text[digitsAt] <= '9')
            value = value * 10u + static_cast<std::uint32_t>(text[digitsAt++] - '0');
        if (negative)
            value = 0u - value;
        *field = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu));
        at = digitsAt;
    }
}

CShellSettings* theShellSettings = nullptr;

constexpr std::string_view kMinOnRun = "MinOnRun";
constexpr std::string_view kAutoSave = "AutoSave";
constexpr std::string_view kShell = "Shell";
constexpr std::string_view kHSTable = "HSTable";
constexpr std::string_view kPositions = "Shell Window Positions";
constexpr std::string_view kTable = "Table";

}  // namespace

// CIniFile

CIniFile::CIniFile() = default;

CIniFile::CIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

CIniFile::~CIniFile() = default;

void CIniFile::SetFileName(std::string fileName)
{
    fileName_ = std::move(fileName);
}

std::int16_t CIniFile::GetInt(std::string_view section, std::string_view key, std::int16_t defaultValue) const
{
    return zolva::win::profileInt16(fileName_, section, key, defaultValue);
}

bool CIniFile::WriteInt(std::string_view section, std::string_view key, int value)
{
    return WriteString(section, key, QString::number(value));
}

QString CIniFile::GetString(std::string_view section, std::string_view key, const QString& defaultValue) const
{
    const std::optional<std::string> value = zolva::win::profileString(fileName_, section, key);
    if (!value)
        return defaultValue.left(static_cast<qsizetype>(kMaxStringLength));
    return fromAnsi(std::string_view(*value).substr(0, kMaxStringLength));
}

void CIniFile::GetString(QString& out, std::string_view section, std::string_view key,
                         const QString& defaultValue) const
{
    out = GetString(section, key, defaultValue);
}

bool CIniFile::WriteString(std::string_view section, std::string_view key, const QString& text)
{
    if (batching_)
        return batch_ && batch_->setValue(section, key, toAnsi(text));
    return zolva::win::writeProfileString(fileName_, section, key, toAnsi(text));
}

void CIniFile::BeginBatch()
{
    batching_ = true;
    batch_ = zolva::win::loadProfile(fileName_);
}

bool CIniFile::EndBatch()
{
    const bool written = batch_ && zolva::win::saveProfile(fileName_, *batch_);
    batching_ = false;
    batch_.reset();
    return written;
}

// CShellSettings

CShellSettings::CShellSettings(std::string fileName, bool writeBack)
    : CIniFile(std::move(fileName)),
      instanceKey_(instanceKey(GetFileName()))
{
    // Readers do not count: one made first, or one that outlives the
    // writer, never keeps the shell-wide instance from saving.
    if (writeBack && liveWriters()[instanceKey_] == 0) {
        writeBack_ = true;
        ++liveWriters()[instanceKey_];
    } else {
        writeBack_ = false;
    }
    fontName_ = zolva::engineif::GETRESSTRING2(shell::str::DefaultFontFace);
    fontSize_ = 14;
    fontAttrib_ = 2;
    Load();
}

CShellSettings::~CShellSettings()
{
    Save();
    if (writeBack_) {
        // By the key taken at construction: the file's place may have moved since.
        auto found = liveWriters().find(instanceKey_);
        if (found != liveWriters().end() && --found->second <= 0)
            liveWriters().erase(found);
    }
    if (theShellSettings == this)
        theShellSettings = nullptr;
}

int CShellSettings::Load()
{
    winFormEdit_ = GetInt(kMinOnRun, "WinFormEdit", 0);
    winFormRun_ = GetInt(kMinOnRun, "WinFormRun", 0);
    {
        const QString saveZexes = GetString(kAutoSave, "SaveZexes").toUpper();
        saveZexes_ =
            (saveZexes == QLatin1String("YES") || saveZexes == QLatin1String("ON") || saveZexes == QLatin1String("1"))
                ? 1
                : 0;
    }
    winZexRun_ = GetInt(kMinOnRun, "WinZexRun", 0);
    hmenu_ = GetInt(kShell, "Hmenu", 1);
    iconic_ = GetInt(kShell, "Iconic", 1);
    frmViaPrt_ = GetInt(kHSTable, "FrmViaPrt", 1);
    useSavedPositions_ = GetInt(kPositions, "UseSavedPositions", 1);
    maximizeOnStartup_ = GetInt(kPositions, "MaximizeOnStartup", 1);
    saveWindowPositions_ = GetInt(kPositions, "SaveWindowPositions", 1);
    browser_ = GetInt(kShell, "Browser", 0);
    helpContext_ = GetInt(kShell, "HelpContext", 0);
    showOutput_ = GetInt(kShell, "ShowOutput", 0);
    tblCont_ = GetInt(kShell, "TblCont", 0);
    emrOn_ = GetInt(kShell, "EmrOn", 0);
    ssmbWyd_ = GetInt(kShell, "SSMBWyd", 0);
    ssmbWinform_ = GetInt(kShell, "SSMBWinform", 1);
    ssmbLink_ = GetInt(kShell, "SSMBLink", 1);
    ssmbMaster_ = GetInt(kShell, "SSMBMaster", 1);
    ssmbTable_ = GetInt(kShell, "SSMBTable", 1);
    ssmbDefine_ = GetInt(kShell, "SSMBDefine", 1);
    ssmbGraph_ = GetInt(kShell, "SSMBGraph", 1);
    ssmbBrowse_ = GetInt(kShell, "SSMBBrowse", 1);
    ssmbFiledef_ = GetInt(kShell, "SSMBFiledef", 0);
    ssmbJoin_ = GetInt(kShell, "SSMBJoin", 1);
    ssmbSet_ = GetInt(kShell, "SSMBSet", 1);
    ssmbUse_ = GetInt(kShell, "SSMBUse", 0);
    ssmbLet_ = GetInt(kShell, "SSMBLet", 0);
    ssmbQuery_ = GetInt(kShell, "SSMBQuery", 1);
    ssmbZDX_ = GetInt(kShell, "SSMBZDX", 1);
    ssmMaintain_ = GetInt(kShell, "SSMMaintain", 0);
    maintain_ = GetInt(kShell, "Maintain", 0);
    openLastApplication_ = GetInt(kShell, "OpenLastApplication", 1);
    sortedFieldList_ = GetInt(kShell, "SortedFieldList", 0);
    adhocView_ = GetInt(kShell, "AdhocView", 0);
    appViewZolexec_ = GetInt(kShell, "AppViewZolexec", 1);
    // The viewer shows its master files beside the procedures unless told otherwise.
    appViewMaster_ = GetInt(kShell, "AppViewMaster", 1);
    // The viewer must show something.
    if (appViewZolexec_ == 0 && appViewMaster_ == 0)
        appViewZolexec_ = 1;
    loadPos(commentToolPos_, "SaveCommentTool");
    loadPos(toolPos_, "SavePosTool");
    loadPos(mainWindowPos_, "SavePosMainWindow");
    loadPos(appManagerPos_, "SavePosAppManager");
    loadPos(appViewerPos_, "SavePosAppViewer");
    loadPos(taskViewerPos_, "SavePosTaskViewer");
    loadPos(browserToolPos_, "SavePosBrowserTool");
    // These three default to what is already held (the constructor's values).
    fontName_ = GetString(kShell, "FontName", fontName_);
    fontSize_ = GetInt(kShell, "FontSize", fontSize_);
    fontAttrib_ = GetInt(kShell, "FontAttrib", fontAttrib_);
    experience_ = GetInt(kShell, "Experience", 0);
    tableFontName_ = GetString(kTable, "FontName");
    tableFontSize_ = GetInt(kTable, "FontSize", 0);
    tableFontStyle_ = GetInt(kTable, "FontStyle", 0);
    tableFontColor_ = GetString(kTable, "FontColor");
    lastApplication_ = GetString(kShell, "LastApplication", QStringLiteral("SESSION"));
    // A file that never held the key is a first start: no application was open before.
    lastApplicationSaved_ = GetString(kShell, "LastApplication", QStringLiteral("\x01")) != QStringLiteral("\x01");
    masterSuffix_ = GetString(kShell, "MasterSuffix", QStringLiteral("ZOL"));
    retrievalLimit_ = GetString(kShell, "RetrievalLimit");
    return 1;
}

int CShellSettings::Save()
{
    if (!writeBack_)
        return 0;
    // One read and one replace of the file for the whole table; the keys go in
    // this order, which is the order a new file gets. HelpContext, Maintain and
    // SSMMaintain are never written: they stay as the user typed them.
    BeginBatch();
    WriteInt(kMinOnRun, "WinFormEdit", winFormEdit_);
    WriteInt(kMinOnRun, "WinFormRun", winFormRun_);
    WriteInt(kMinOnRun, "WinZexRun", winZexRun_);
    WriteInt(kShell, "Hmenu", hmenu_);
    WriteInt(kShell, "Browser", browser_);
    WriteInt(kShell, "Iconic", iconic_);
    WriteString(kShell, "FontName", fontName_);
    WriteInt(kShell, "FontSize", fontSize_);
    WriteInt(kShell, "FontAttrib", fontAttrib_);
    WriteInt(kHSTable, "FrmViaPrt", frmViaPrt_);
    WriteInt(kPositions, "MaximizeOnStartup", maximizeOnStartup_);
    WriteInt(kPositions, "SaveWindowPositions", saveWindowPositions_);
    WriteInt(kPositions, "UseSavedPositions", useSavedPositions_);
    WriteInt(kShell, "TblCont", tblCont_);
    WriteInt(kShell, "ShowOutput", showOutput_);
    WriteInt(kShell, "EmrOn", emrOn_);
    WriteInt(kShell, "Experience", experience_);
    WriteInt(kShell, "SSMBWyd", ssmbWyd_);
    WriteInt(kShell, "SSMBWinform", ssmbWinform_);
    WriteInt(kShell, "SSMBLink", ssmbLink_);
    WriteInt(kShell, "SSMBMaster", ssmbMaster_);
    WriteInt(kShell, "SSMBTable", ssmbTable_);
    WriteInt(kShell, "SSMBDefine", ssmbDefine_);
    WriteInt(kShell, "SSMBGraph", ssmbGraph_);
    WriteInt(kShell, "SSMBBrowse", ssmbBrowse_);
    WriteInt(kShell, "SSMBFiledef", ssmbFiledef_);
    WriteInt(kShell, "SSMBJoin", ssmbJoin_);
    WriteInt(kShell, "SSMBSet", ssmbSet_);
    WriteInt(kShell, "SSMBUse", ssmbUse_);
    WriteInt(kShell, "SSMBLet", ssmbLet_);
    WriteInt(kShell, "SSMBQuery", ssmbQuery_);
    WriteInt(kShell, "SSMBZDX", ssmbZDX_);
    WriteInt(kShell, "OpenLastApplication", openLastApplication_);
    WriteInt(kShell, "SortedFieldList", sortedFieldList_);
    WriteInt(kShell, "AppViewZolexec", appViewZolexec_);
    WriteInt(kShell, "AppViewMaster", appViewMaster_);
    WriteString(kShell, "LastApplication", lastApplication_);
    WriteInt(kShell, "AdhocView", adhocView_);
    WriteString(kTable, "FontName", tableFontName_);
    WriteInt(kTable, "FontSize", tableFontSize_);
    WriteInt(kTable, "FontStyle", tableFontStyle_);
    WriteString(kTable, "FontColor", tableFontColor_);
    WriteString(kShell, "MasterSuffix", masterSuffix_);
    WriteString(kShell, "RetrievalLimit", retrievalLimit_);
    writePos(mainWindowPos_, "SavePosMainWindow");
    writePos(appManagerPos_, "SavePosAppManager");
    writePos(appViewerPos_, "SavePosAppViewer");
    writePos(taskViewerPos_, "SavePosTaskViewer");
    writePos(toolPos_, "SavePosTool");
    writePos(commentToolPos_, "SaveCommentTool");
    writePos(browserToolPos_, "SavePosBrowserTool");
    WriteString(kAutoSave, "SaveZexes", saveZexes_ ? QStringLiteral("ON") : QStringLiteral("OFF"));
    EndBatch();  // write failures are not reported, as the profile routines' were not
    return 1;
}

void CShellSettings::loadPos(CSavedPos& pos, std::string_view key)
{
    scanPosition(toAnsi(GetString(kPositions, key)), pos);
}

bool CShellSettings::writePos(const CSavedPos& pos, std::string_view key)
{
    return WriteString(kPositions, key, QString::asprintf("%d %d %d %d", pos.x, pos.y, pos.cx, pos.cy));
}

void CShellSettings::savePos(CSavedPos& pos, const QWidget* window)
{
    if (saveWindowPositions_ == 0 || window == nullptr)
        return;
    if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // A top-level window's pos() is its frame's place on the screen; a child's
    // is its place in its parent (for an MDI child, the MDI area's viewport).
    pos.x = static_cast<std::int16_t>(window->x());
    pos.y = static_cast<std::int16_t>(window->y());
    pos.cx = static_cast<std::int16_t>(window->width());
    pos.cy = static_cast<std::int16_t>(window->height());
}

void CShellSettings::SaveMainWindowRect(const QRect& rect)
{
    if (saveWindowPositions_ == 0)
        return;
    mainWindowPos_.x = static_cast<std::int16_t>(rect.x());
    mainWindowPos_.y = static_cast<std::int16_t>(rect.y());
    mainWindowPos_.cx = static_cast<std::int16_t>(rect.width());
    mainWindowPos_.cy = static_cast<std::int16_t>(rect.height());
}

int CShellSettings::getPos(const CSavedPos& pos, QRect& rect) const
{
    if (pos.isNone() || useSavedPositions_ == 0)
        return 0;
    rect = QRect(pos.x, pos.y, pos.cx, pos.cy);
    return 1;
}

CShellSettings* shellSettings()
{
    return theShellSettings;
}

void setShellSettings(CShellSettings* settings)
{
    theShellSettings = settings;
}

}  // namespace zolva::shell
