// The engine-interface library as the workbench calls it: the CZOLVA handle,
// CDOSENV, the library's message texts, the registered shell window and the
// shell's application object through which engine lines reach the main frame.
#pragma once

#include "platform/records/field_records.h"
#include "platform/records/style_records.h"
#include "platform/ui/help_dialog.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace zolva::engineif {

#pragma pack(push, 2)
// The public part of a printer's settings: 68 bytes, as print set-up dialogs and drivers pass it.
struct DEVMODE {
    char dmDeviceName[32];  // zero-terminated when shorter
    std::int16_t dmSpecVersion;
    std::int16_t dmDriverVersion;
    std::int16_t dmSize;
    std::int16_t dmDriverExtra;
    std::uint32_t dmFields;      // which of the fields below are set (DM_ORIENTATION ...)
    std::int16_t dmOrientation;  // 1 portrait, 2 landscape
    std::int16_t dmPaperSize;    // the Windows paper-size code
    std::int16_t dmPaperLength;  // tenths of a millimetre
    std::int16_t dmPaperWidth;   // tenths of a millimetre
    std::int16_t dmScale;        // per cent
    std::int16_t dmCopies;
    std::int16_t dmDefaultSource;
    std::int16_t dmPrintQuality;  // dots per inch
    std::int16_t dmColor;
    std::int16_t dmDuplex;
    std::int16_t dmYResolution;  // dots per inch
    std::int16_t dmTTOption;
};
#pragma pack(pop)
static_assert(sizeof(DEVMODE) == 68);
// The bits of dmFields.
inline constexpr std::uint32_t DM_ORIENTATION = 0x0001, DM_PAPERSIZE = 0x0002, DM_PAPERLENGTH = 0x0004,
                               DM_PAPERWIDTH = 0x0008, DM_SCALE = 0x0010, DM_COPIES = 0x0100, DM_DEFAULTSOURCE = 0x0200,
                               DM_PRINTQUALITY = 0x0400, DM_COLOR = 0x0800, DM_DUPLEX = 0x1000, DM_YRESOLUTION = 0x2000,
                               DM_TTOPTION = 0x4000;

// The five operations of the shell's application object that the library
// calls (its slots 11 to 15). The application object derives from this
// interface besides QApplication and hands itself to setShellApplication.
// The help hooks (SetHelpContext, SetHelpId, EndHelpId — also the dialog bases' after-dialog
// hook) come from the dialog bases' interface, so that the application object serves both.
class ShellApplicationHooks : public zolva::ui::ApplicationHelpHooks {
public:
    ~ShellApplicationHooks() override;
    // Queues the engine's command line to the main frame (WM_SHELLCOMMAND);
    // answers whether it was queued.
    virtual bool PostShellCommand(const QString& line) = 0;
    // Queues the engine state to the main frame (WM_ENGINESTATE): nonzero
    // while the engine runs a request, 0 when it has become idle.
    virtual bool PostEngineState(unsigned state) = 0;
};

// The shell's application object, set once at start-up (null to withdraw).
// When it derives from ShellApplicationHooks, every answer line of the engine
// is passed to its PostShellCommand and every change of the engine state to
// its PostEngineState, in the order they come; the shell then need not
// connect EngineProcess's signals for them (and must not, or it sees each
// line twice).
void setShellApplication(QObject* application);
QObject* shellApplication();
// The application's hooks, or null when none is set or it has none.
ShellApplicationHooks* shellApplicationHooks();

// _REGISTERSHELLWINDOW: the main window (null to withdraw). The library's own
// message boxes go through ui::messageBox, owned by the window the shell set
// there (the same main frame).
void REGISTERSHELLWINDOW(QWidget* mainWindow);
QWidget* registeredShellWindow();

// _GETANALYSEHWND: the statistics program's window. There is none here.
QObject* GETANALYSEHWND();

// The library's message texts (ids 20481-20880 and 24862-24891), by number.
// GETRESSTRING answers a text the library keeps (valid for the program's
// life); an unknown id gives the empty text.
const QString& GETRESSTRING(int id);
QString GETRESSTRING2(int id);

// CZOLVA: a stateless handle, constructed on the stack for one use. The
// running operations go to the EngineProcess instance; without one, or with
// its engine not running, the request is refused with a message box (see
// engine_process.h), which is the only failure a caller sees.
// Texts are given as the user sees them (Unicode); the library converts them
// to the engine's OEM character set.
class CZOLVA {
public:
    CZOLVA() = default;
    virtual ~CZOLVA() = default;

    // Runs the procedure file. The application file names the application
    // whose directories the engine is to search (not used yet); the title
    // names the run's report windows (the file's base name when empty). While the run-tool flag is 1 (a paused procedure
    // waits for the shell), the file is handed over instead: SETRUNEXECNAME
    // with it and the flag set to 3.
    void EXECUTEZEX(const QString& procedureFile, const QString& applicationFile = {}, const QString& title = {});
    // Runs the lines as one procedure called name in messages. The lines are
    // never written to a file: while the run-tool flag is 1 they are handed to
    // the paused procedure through the pipe (EngineProcess::answerRunToolLines)
    // and the flag becomes 3. (Some callers pass their application file as the
    // second argument: it then names the run.)
    void EXECUTEZEXFROMARRAY(const QStringList& lines, const QString& name = {});
    // One command line as typed (ESC in front allowed).
    void KEYBOARDCOMMAND(const QString& line);
    // Interrupts the running procedure (and those the shell had queued).
    void BREAKKEY(QWidget* mainWindow);
    // Nonzero while the engine runs a request.
    int GETBUSYFLAG();
    // The run-tool flag: 0 and 1 are the engine's, 2, 3 and 4 the shell's.
    int GETRUNTOOLFLAG();
    // Sets 2, 3 or 4 (other values are ignored: the shell never writes 0 or
    // 1); 3 and 4 hand the name of SETRUNEXECNAME to the engine. Taken only
    // while the flag is 1.
    void SETRUNTOOLFLAG(int value);
    // The procedure file that the next SETRUNTOOLFLAG of 3 or 4 hands over.
    void SETRUNEXECNAME(const QString& procedureFile);
    // Shows the engine's session window (session_window.h): the lines the
    // engine wrote this session and a line to type engine commands.
    void SHOWTHEZOLVAWINDOW();
    // The engine's window while the engine runs: the EngineProcess, which
    // takes a posted WM_CLOSE as the order to end. Answers 0 (window null)
    // when no engine runs.
    int GETTOPBACKENDWINDOW(QObject** window);
    // Marks the shell as the engine's server; called once at start.
    void SETSERVERFLAG(int flag);
    // The engine's printer set-up. The engine prints to files and has no
    // printer set-up; the user is told so.
    void SETUPPRINTERPORT();
    // The text with each %NAME% replaced by the variable's value (empty when
    // it is not set; "%%" gives "%"; a "%" without its closing "%" stays). A
    // text without "%" is taken as one variable's name: its value.
    QString ZOLVASCANENV(const QString& text);
    // The engine's search path (its ZOLPATH) from the application file: the
    // application's procedure directories, then its data directories, each
    // once. No application (an empty name) gives the search path the shell
    // started with. Nonzero when the request went to the engine; 0 when the
    // application cannot be read or the request was refused (both are told
    // in a message box).
    int SETZOLPATHSVIAAPPLICATION(const QString& applicationFile);
    // The first directory of the engine's search path (the one last set, else the ZOLPATH the
    // shell started with), ending in its separator, in result; the mask is the callers' "*.*".
    // 1 when the path has a directory, 0 (result empty) when it has none.
    int GETFIRSTSEARCHPATH(const QString& mask, QString& result);
    // The engine's printer, whose settings the engine keeps in ZAVIZE.INI [Printer]: its
    // driver (Driver; the engine's PostScript driver "PSCRIPT" unless set), device (Device;
    // the engine's virtual printer) and port (Port; "FILE:", since it prints to files). Each
    // answers 1.
    int GETZOLVAPRINTERDRIVERNAME(QString& name);
    int GETZOLVAPRINTERDEVICENAME(QString& name);
    int GETZOLVAPRINTERPORTNAME(QString& name);
    // The engine printer's settings, as the engine reads them from ZAVIZE.INI [Printer]: its
    // device name, orientation, paper (code and size), scale, copies and resolution, with the
    // fields set named in dmFields. 1 when filled; 0 (all zero) when the settings cannot be read.
    int GETZOLVAPRINTERDEVMODE(DEVMODE& settings);
    // The paper-size codes the engine printer has, ascending (its DC_PAPERS answer).
    std::vector<std::int16_t> GETZOLVAPRINTERPAPERS();
    // Makes the engine forget the computed fields (DEFINE FILE) and joins it
    // holds for the data description, at once also while a procedure waits
    // for the shell. A name that is not one plain word is not sent: it would
    // change the command.
    void CLEARJOINSANDDEFINES(const QString& dataName);
    // Opens the file in the engine's editor. The engine has no editor here:
    // the file opens in the workbench's text editor, through the opener the
    // shell sets (setEditorOpener); the mode is accepted as the callers pass
    // it (0) and not used. Nonzero when an editor opened the file.
    int CALLVED(const QString& path, int mode = 0);

    // The engine's description of a master file (field_records.h), answered in this process
    // by the engine library libzvroot.so loaded from the program's directory by its path. The
    // caller fills the name and mode of info; the parse completes it and answers a fieldparse
    // code. A master that cannot be read or used, or whose DEFINE does not compile, is told in
    // a message box with the engine's message. The records and their texts (GETPARSETEXT, OEM)
    // hold until ZOLPARCLOSE or the next parse; an index beyond the counts gives null.
    int ZOLPARSE(TAGFILEINFO* info);

    // The engine's style sheets, answered in this process by the report library libzvtable.so
    // (and the run-time libzvroot.so for its arena) loaded from the program's directory by
    // their paths. SSNEWSHEET: a zeroed sheet record naming the sheet, in the engine's arena;
    // null (told in lastStyleMessage) when the libraries cannot be used. SSSPGO parses the
    // sheet of that name (an empty name gives the engine's defaults); the record's result is 0
    // on success. SFINDNODE answers the best node for the query (a node SSSDEFAULTSELECTORS
    // made any, then narrowed). SFREEPARSE releases the parse and the record. SSIMAGEAT follows
    // an image link of a node or image; GETPAGESIZETABLE gives the engine's paper names.
    engine::style::SSSHEET* SSNEWSHEET(const QString& name);
    void SSSPGO(engine::style::SSSHEET* sheet);
    int SSSDEFAULTSELECTORS(engine::style::SSNODE* query);
    const engine::style::SSNODE* SFINDNODE(const engine::style::SSSHEET* sheet, const engine::style::SSNODE* query);
    void SFREEPARSE(engine::style::SSSHEET* sheet);
    // The engine's message for a sheet whose parse failed, as the engine program prints it;
    // empty when the parse succeeded or the library has no such entry.
    QString SSERRORTEXT(const engine::style::SSSHEET* sheet);
    const engine::style::SSIMAGE* SSIMAGEAT(std::int32_t link);
    const engine::style::SSNODE* SSNODEAT(std::int32_t link);
    const char* const* GETPAGESIZETABLE();
    // The face name of a style node's font number (the engine's font table); empty for none.
    QString SFONTNAME(int number);
    const TAGFIELDINFO* GETFIELDINFO(int index);
    const TAGSEGMENTINFO* GETSEGINFO(int index);
    const char* GETPARSETEXT(std::int32_t offset);
    void ZOLPARCLOSE();

    // The engine's format-size routine, answered in this process by libzvroot.so loaded from
    // the program's directory by its path: for the format (8 characters, blank-padded) the data
    // type (0: not a format), the internal length, the format width, the display length and the
    // decimals (negative for a date kept in an integer field). When the library cannot be used
    // only type is written, 0, and lastFormatSizeMessage says why.
    void FSIZE(const char* format, std::int16_t* type, std::int16_t* internalLength, std::int16_t* formatWidth,
               std::int16_t* displayLength, std::int16_t* decimals);
    // The engine's value display routine from the same library: the text that value shows in
    // the format (as written in a request: "P7.2", "I8YYMD", or a date's letters "YYMD" for a
    // day count), written into text without an end mark, at most capacity characters. value
    // holds the format's internal value (its internal length as FSIZE gives it; a date's
    // letters take 4 bytes). Answers the length written; 0 when the format is not one or the
    // library cannot be used (lastFormatSizeMessage says why).
    int ZVV(const void* value, const char* format, char* text, int capacity);
    // What the engine has for a server interface, named by the word of its SQL ... SET lines
    // ("SQLODBC", "SQLORA" ...): nonzero when it has the interface, the record getting the
    // server (or ODBC source), database and user id it holds, each cut at 20 characters. 0 when
    // it lacks the interface, or when no engine runs or it is busy.
    struct SERVERINFORECORD {
        QString server;
        QString database;
        QString userId;
    };
    int SERVERINFO(const QString& interfaceWord, SERVERINFORECORD& record);
    // Whether the remote data-access middleware, and the host link, can run a request: 0 for
    // both here (this system has neither), so Run Remote is greyed.
    int CANWEDOZDX();
    int CANWEDOVTELL();
    // The shell has stopped watching the run it started (no timer could be had): the run goes
    // on, and its end still reaches the main frame as an engine state. Counted (kxFlagCount).
    void CSETKXFLAG();
};

// Why FSIZE and ZVV cannot use the engine library; empty while they can.
QString lastFormatSizeMessage();
// How often CSETKXFLAG was called in this process.
int kxFlagCount();

// The engine's message line of the last parse that failed; empty after one that did not.
QString lastParseMessage();
// Why the style-sheet libraries cannot be used; empty while they can.
QString lastStyleMessage();

// Opens a file in the workbench's editor for CALLVED; answers whether it did
// (a refusal is told by the opener). Set by the shell's main frame while it
// exists; without one CALLVED says that no editor is there. Answers the
// opener that was set before.
using EditorOpener = std::function<bool(const QString& path)>;
EditorOpener setEditorOpener(EditorOpener opener);

// The value of the server flag set by SETSERVERFLAG (0 until then).
int serverFlag();
// The procedure file named by the last SETRUNEXECNAME.
QString runExecName();

// CDOSENV: the environment of the shell.
class CDOSENV {
public:
    // The environment block is the process's own; the argument is accepted
    // as the callers pass it and not used.
    explicit CDOSENV(const char* const* environment = nullptr);

    // The path of the bare file name in the directory of generated
    // procedures: the private per-user directory under TEMP. Empty when the
    // name is not a plain file name or the directory cannot be used; error()
    // says why.
    QString PREPENDTEMPDIRPATH(const QString& fileName);
    // The value of the environment variable; empty when it is not set.
    QString GETVAR(const QString& name) const;
    const QString& error() const { return error_; }

private:
    QString error_;
};

}  // namespace zolva::engineif
