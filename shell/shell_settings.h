// The shell's settings over the private profile file ZAVIZE.INI: the typed
// profile base CIniFile, the settings object CShellSettings with its seven
// saved window positions. The MDI child frame that opens at its saved position
// is platform/ui's; the frames that keep their place here derive from it.
#pragma once

#include <QRect>
#include <QString>

#include "platform/ui/mdi_child.h"
#include "platform/win/profile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QMdiArea;
class QWidget;

namespace zolva::shell {

// A named profile file read and written a value at a time. Strings are held
// as QString and kept in the file in the Windows (ANSI) character set.
class CIniFile {
public:
    CIniFile();
    explicit CIniFile(std::string fileName);
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;
    virtual ~CIniFile();

    virtual int Load() = 0;
    virtual int Save() = 0;

    void SetFileName(std::string fileName);
    const std::string& GetFileName() const { return fileName_; }

    // The value as a 16-bit integer; the default when the key is missing, 0
    // when the value does not start with a number.
    std::int16_t GetInt(std::string_view section, std::string_view key, std::int16_t defaultValue) const;
    // Writes "%d".
    bool WriteInt(std::string_view section, std::string_view key, int value);
    // The value, at most 259 characters; the default (empty when none) when missing.
    QString GetString(std::string_view section, std::string_view key, const QString& defaultValue = {}) const;
    void GetString(QString& out, std::string_view section, std::string_view key,
                   const QString& defaultValue = {}) const;
    bool WriteString(std::string_view section, std::string_view key, const QString& text);

protected:
    // While a batch is open the writes go to one copy of the file in memory,
    // which EndBatch writes back in one replace, so a save is one file write.
    void BeginBatch();
    bool EndBatch();

private:
    std::string fileName_;
    bool batching_ = false;
    std::optional<zolva::win::Profile> batch_;  // the file's copy while batching; none when unreadable
};

// One saved window position: x, y, cx, cy; all four zero means none.
struct CSavedPos {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t cx = 0;
    std::int16_t cy = 0;

    bool isNone() const { return x == 0 && y == 0 && cx == 0 && cy == 0; }
};

// The shell's preferences. Loaded from the file when constructed; every
// accessor acts on memory only; Save writes the whole key table back (when
// the Options dialog is confirmed and when the object is destroyed).
//
// Only one instance on a file writes: an instance made while a writing one on
// the same file exists, or made with writeBack false, is a reader. A reader's
// Save does nothing and answers 0, and its destruction leaves the file alone,
// so that its values, dating from its own load, never overwrite newer ones.
// Readers never keep a later instance from writing.
class CShellSettings : public CIniFile {
public:
    explicit CShellSettings(std::string fileName = "ZAVIZE.INI", bool writeBack = true);
    ~CShellSettings() override;

    // Both answer 1 (Save 0 for a reader, which writes nothing).
    int Load() override;
    int Save() override;

    // True when this instance writes its values back.
    bool WritesBack() const { return writeBack_; }

    // [MinOnRun]
    std::int16_t GetMinOnWinFormEdit() const { return winFormEdit_; }
    void SetMinOnWinFormEdit(std::int16_t v) { winFormEdit_ = v; }
    std::int16_t GetMinOnWinFormRun() const { return winFormRun_; }
    void SetMinOnWinFormRun(std::int16_t v) { winFormRun_ = v; }
    std::int16_t GetMinOnWinZexRun() const { return winZexRun_; }
    void SetMinOnWinZexRun(std::int16_t v) { winZexRun_ = v; }
    // [AutoSave] "SaveZexes": 0 or 1.
    std::int16_t GetSaveZexes() const { return saveZexes_; }
    void SetSaveZexes(std::int16_t v) { saveZexes_ = v ? 1 : 0; }

    // [Shell]
    std::int16_t GetHmenu() const { return hmenu_; }
    void SetHmenu(std::int16_t v) { hmenu_ = v; }
    std::int16_t GetIconic() const { return iconic_; }
    void SetIconic(std::int16_t v) { iconic_ = v; }
    // [HSTable]
    std::int16_t GetFrmViaPrt() const { return frmViaPrt_; }
    void SetFrmViaPrt(std::int16_t v) { frmViaPrt_ = v; }
    // [Shell Window Positions]
    std::int16_t GetUseSavedPositions() const { return useSavedPositions_; }
    void SetUseSavedPositions(std::int16_t v) { useSavedPositions_ = v; }
    std::int16_t GetMaximizeOnStartup() const { return maximizeOnStartup_; }
    void SetMaximizeOnStartup(std::int16_t v) { maximizeOnStartup_ = v; }
    std::int16_t GetSaveWindowPositions() const { return saveWindowPositions_; }
    void SetSaveWindowPositions(std::int16_t v) { saveWindowPositions_ = v; }
    // [Shell]
    std::int16_t GetBrowser() const { return browser_; }
    void SetBrowser(std::int16_t v) { browser_ = v; }
    // Never written back: a setter's change lasts only while the shell runs.
    std::int16_t GetHelpContext() const { return helpContext_; }
    void SetHelpContext(std::int16_t v) { helpContext_ = v; }
    std::int16_t GetShowOutput() const { return showOutput_; }
    void SetShowOutput(std::int16_t v) { showOutput_ = v; }
    std::int16_t GetTblCont() const { return tblCont_; }
    void SetTblCont(std::int16_t v) { tblCont_ = v; }
    std::int16_t GetEmrOn() const { return emrOn_; }
    void SetEmrOn(std::int16_t v) { emrOn_ = v; }

    // The tool-button switches of the workbench toolbar.
    std::int16_t GetSSMBWyd() const { return ssmbWyd_; }
    void SetSSMBWyd(std::int16_t v) { ssmbWyd_ = v; }
    std::int16_t GetSSMBWinform() const { return ssmbWinform_; }
    void SetSSMBWinform(std::int16_t v) { ssmbWinform_ = v; }
    std::int16_t GetSSMBLink() const { return ssmbLink_; }
    void SetSSMBLink(std::int16_t v) { ssmbLink_ = v; }
    std::int16_t GetSSMBMaster() const { return ssmbMaster_; }
    void SetSSMBMaster(std::int16_t v) { ssmbMaster_ = v; }
    std::int16_t GetSSMBTable() const { return ssmbTable_; }
    void SetSSMBTable(std::int16_t v) { ssmbTable_ = v; }
    std::int16_t GetSSMBDefine() const { return ssmbDefine_; }
    void SetSSMBDefine(std::int16_t v) { ssmbDefine_ = v; }
    std::int16_t GetSSMBGraph() const { return ssmbGraph_; }
    void SetSSMBGraph(std::int16_t v) { ssmbGraph_ = v; }
    std::int16_t GetSSMBBrowse() const { return ssmbBrowse_; }
    void SetSSMBBrowse(std::int16_t v) { ssmbBrowse_ = v; }
    std::int16_t GetSSMBFiledef() const { return ssmbFiledef_; }
    void SetSSMBFiledef(std::int16_t v) { ssmbFiledef_ = v; }
    std::int16_t GetSSMBJoin() const { return ssmbJoin_; }
    void SetSSMBJoin(std::int16_t v) { ssmbJoin_ = v; }
    std::int16_t GetSSMBSet() const { return ssmbSet_; }
    void SetSSMBSet(std::int16_t v) { ssmbSet_ = v; }
    std::int16_t GetSSMBUse() const { return ssmbUse_; }
    void SetSSMBUse(std::int16_t v) { ssmbUse_ = v; }
    std::int16_t GetSSMBLet() const { return ssmbLet_; }
    void SetSSMBLet(std::int16_t v) { ssmbLet_ = v; }
    std::int16_t GetSSMBQuery() const { return ssmbQuery_; }
    void SetSSMBQuery(std::int16_t v) { ssmbQuery_ = v; }
    std::int16_t GetSSMBZDX() const { return ssmbZDX_; }
    void SetSSMBZDX(std::int16_t v) { ssmbZDX_ = v; }
    // Never written back.
    std::int16_t GetSSMMaintain() const { return ssmMaintain_; }
    void SetSSMMaintain(std::int16_t v) { ssmMaintain_ = v; }

    // Never written back.
    std::int16_t GetMaintain() const { return maintain_; }
    void SetMaintain(std::int16_t v) { maintain_ = v; }
    std::int16_t GetOpenLastApplication() const { return openLastApplication_; }
    void SetOpenLastApplication(std::int16_t v) { openLastApplication_ = v; }
    std::int16_t GetSortedFieldList() const { return sortedFieldList_; }
    void SetSortedFieldList(std::int16_t v) { sortedFieldList_ = v; }
    std::int16_t GetAdhocView() const { return adhocView_; }
    void SetAdhocView(std::int16_t v) { adhocView_ = v; }
    std::int16_t GetAppViewZolexec() const { return appViewZolexec_; }
    void SetAppViewZolexec(std::int16_t v) { appViewZolexec_ = v; }
    std::int16_t GetAppViewMaster() const { return appViewMaster_; }
    void SetAppViewMaster(std::int16_t v) { appViewMaster_ = v; }

    // The font of the application views.
    void GetFontName(QString& out) const { out = fontName_; }
    QString GetFontName() const { return fontName_; }
    void SetFontName(const QString& v) { fontName_ = v; }
    std::int16_t GetFontSize() const { return fontSize_; }
    void SetFontSize(std::int16_t v) { fontSize_ = v; }
    std::int16_t GetFontAttrib() const { return fontAttrib_; }
    void SetFontAttrib(std::int16_t v) { fontAttrib_ = v; }
    std::int16_t GetExperience() const { return experience_; }
    void SetExperience(std::int16_t v) { experience_ = v; }

    // [Table]: the report engine's table font, kept and written back.
    QString GetTableFontName() const { return tableFontName_; }
    void SetTableFontName(const QString& v) { tableFontName_ = v; }
    std::int16_t GetTableFontSize() const { return tableFontSize_; }
    void SetTableFontSize(std::int16_t v) { tableFontSize_ = v; }
    std::int16_t GetTableFontStyle() const { return tableFontStyle_; }
    void SetTableFontStyle(std::int16_t v) { tableFontStyle_ = v; }
    QString GetTableFontColor() const { return tableFontColor_; }
    void SetTableFontColor(const QString& v) { tableFontColor_ = v; }

    // [Shell] texts.
    void GetLastApplication(QString& out) const { out = lastApplication_; }
    QString GetLastApplication() const { return lastApplication_; }
    void SetLastApplication(const QString& v) { lastApplication_ = v; }
    // Whether the file named a last application when it was read (not at the first start).
    bool HasSavedLastApplication() const { return lastApplicationSaved_; }
    void GetMasterSuffix(QString& out) const { out = masterSuffix_; }
    QString GetMasterSuffix() const { return masterSuffix_; }
    void SetMasterSuffix(const QString& v) { masterSuffix_ = v; }
    void GetRetrievalLimit(QString& out) const { out = retrievalLimit_; }
    QString GetRetrievalLimit() const { return retrievalLimit_; }
    void SetRetrievalLimit(const QString& v) { retrievalLimit_ = v; }

    // The seven saved positions. Save...Pos records the window's position
    // (pos() and size(): for a top-level window the frame's screen position,
    // for a child its position in its parent, the MDI area's viewport) unless
    // SaveWindowPositions is 0 or the window is minimized, maximized or full
    // screen. Get...Pos fills rect (x, y, cx wide, cy high) and answers
    // nonzero when a position is stored and UseSavedPositions is on; else it
    // leaves rect alone and answers 0.
    void SaveMainWindowPos(const QWidget* window) { savePos(mainWindowPos_, window); }
    int GetMainWindowPos(QRect& rect) const { return getPos(mainWindowPos_, rect); }
    // The main frame's normal place given directly (the frame closing maximised).
    void SaveMainWindowRect(const QRect& rect);
    void SaveAppManagerPos(const QWidget* window) { savePos(appManagerPos_, window); }
    int GetAppManagerPos(QRect& rect) const { return getPos(appManagerPos_, rect); }
    void SaveAppViewerPos(const QWidget* window) { savePos(appViewerPos_, window); }
    int GetAppViewerPos(QRect& rect) const { return getPos(appViewerPos_, rect); }
    void SaveTaskViewerPos(const QWidget* window) { savePos(taskViewerPos_, window); }
    int GetTaskViewerPos(QRect& rect) const { return getPos(taskViewerPos_, rect); }
    void SaveToolPos(const QWidget* window) { savePos(toolPos_, window); }
    int GetToolPos(QRect& rect) const { return getPos(toolPos_, rect); }
    void SaveCommentToolPos(const QWidget* window) { savePos(commentToolPos_, window); }
    int GetCommentToolPos(QRect& rect) const { return getPos(commentToolPos_, rect); }
    void SaveBrowserToolPos(const QWidget* window) { savePos(browserToolPos_, window); }
    int GetBrowserToolPos(QRect& rect) const { return getPos(browserToolPos_, rect); }

private:
    void savePos(CSavedPos& pos, const QWidget* window);
    int getPos(const CSavedPos& pos, QRect& rect) const;
    void loadPos(CSavedPos& pos, std::string_view key);
    bool writePos(const CSavedPos& pos, std::string_view key);

    // In the order the settings are declared.
    std::int16_t winFormEdit_ = 0;
    std::int16_t winFormRun_ = 0;
    std::int16_t saveZexes_ = 0;
    std::int16_t winZexRun_ = 0;
    std::int16_t hmenu_ = 1;
    std::int16_t iconic_ = 1;
    std::int16_t frmViaPrt_ = 1;
    std::int16_t useSavedPositions_ = 1;
    std::int16_t maximizeOnStartup_ = 1;
    std::int16_t saveWindowPositions_ = 1;
    std::int16_t browser_ = 0;
    std::int16_t helpContext_ = 0;
    std::int16_t showOutput_ = 0;
    std::int16_t tblCont_ = 0;
    std::int16_t emrOn_ = 0;
    std::int16_t ssmbWyd_ = 0;
    std::int16_t ssmbWinform_ = 1;
    std::int16_t ssmbLink_ = 1;
    std::int16_t ssmbMaster_ = 1;
    std::int16_t ssmbTable_ = 1;
    std::int16_t ssmbDefine_ = 1;
    std::int16_t ssmbGraph_ = 1;
    std::int16_t ssmbBrowse_ = 1;
    std::int16_t ssmbFiledef_ = 0;
    std::int16_t ssmbJoin_ = 1;
    std::int16_t ssmbSet_ = 1;
    std::int16_t ssmbUse_ = 0;
    std::int16_t ssmbLet_ = 0;
    std::int16_t ssmbQuery_ = 1;
    std::int16_t ssmbZDX_ = 1;
    std::int16_t ssmMaintain_ = 0;
    std::int16_t maintain_ = 0;
    std::int16_t openLastApplication_ = 1;
    std::int16_t sortedFieldList_ = 0;
    std::int16_t adhocView_ = 0;
    std::int16_t appViewZolexec_ = 1;
    std::int16_t appViewMaster_ = 1;
    CSavedPos commentToolPos_;
    CSavedPos toolPos_;
    CSavedPos mainWindowPos_;
    CSavedPos appManagerPos_;
    CSavedPos appViewerPos_;
    CSavedPos taskViewerPos_;
    CSavedPos browserToolPos_;
    QString fontName_;
    std::int16_t fontSize_ = 14;
    std::int16_t fontAttrib_ = 2;
    std::int16_t experience_ = 0;
    QString tableFontName_;
    std::int16_t tableFontSize_ = 0;
    std::int16_t tableFontStyle_ = 0;
    QString tableFontColor_;
    QString lastApplication_;
    bool lastApplicationSaved_ = false;
    QString masterSuffix_;
    QString retrievalLimit_;

    std::string instanceKey_;  // the file's path as the writers are counted
    bool writeBack_ = true;
};

// The shell-wide settings object that the main frame makes and every part
// reads; null before the main frame made it and after it deleted it.
CShellSettings* shellSettings();
void setShellSettings(CShellSettings* settings);

}  // namespace zolva::shell
