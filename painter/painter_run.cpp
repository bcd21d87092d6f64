// Running and saving a painted request: the generated procedure of a run, Save and Save As.
#include "painter/painter_window.h"

#include "painter/report_wnd.h"
#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"
#include "request/table_request.h"
#include "shell/generated_procedure.h"
#include "shell/painter_services.h"
#include "shell/shell_object.h"
#include "shell/shell_strings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace zolva::painter {
namespace {

QStringList SplitLines(const QString& text)
{
    // CR LF stands first in the pattern so that the pair counts as one line end. "A\r\nB\r\n"
    // splits into A, B and an empty piece, which is then dropped; further blank lines at the end
    // are kept.
    QStringList out = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!out.isEmpty() && out.back().isEmpty())
        out.removeLast();
    return out;
}

// A null host, or one that declines to give the lines, counts as having none.
QStringList HostLines(shell::CToolDocument* host, bool header)
{
    QString text;
    if (host == nullptr || !(header ? host->GetHeaderLines(text) : host->GetTrailerLines(text)))
        return {};
    return SplitLines(text);
}

// A remote run drops the style and squeeze settings its server does not take: only lines that
// are that setting, not a heading that mentions it.
bool IsDroppedRemoteLine(const QString& line)
{
    // Blanks are collapsed and the case raised before the comparison, so "  on table  set style *"
    // is recognised too.
    const QString words = line.simplified().toUpper();
    return words.startsWith(QLatin1String("ON TABLE SET STYLE")) ||
           words.startsWith(QLatin1String("ON TABLE SET SQUEEZE"));
}

// The END of a request (the word, not ENDING).
bool IsEndLine(const QString& line)
{
    const QString words = line.simplified().toUpper();
    return words == QLatin1String("END") || words.startsWith(QLatin1String("END "));
}

void TellNotWritten(const QString& why)
{
    ui::messageBox(why, ui::MB_OK | ui::MB_ICONEXCLAMATION, QStringLiteral("Report Painter"));
}

// False, with the reason in a box, when the canvas cannot be written as a request the engine
// takes; nothing is run or written then.
bool CanvasWritable(CReportWnd* canvas)
{
    QString message;
    // Without a canvas there is nothing to check, and the request text already held is used.
    if (canvas == nullptr || canvas->ValidateRequest(&message))
        return true;
    TellNotWritten(message);
    return false;
}

}  // namespace

// Mode 0 passes the lines through unchanged. Mode 1 filters them and puts them between the two
// -REMOTE lines, and mode 2 only filters them. Both remote modes also add the width setting.
QStringList RunRequestLines(const QStringList& request, int mode)
{
    QStringList out;
    if (mode == 1)
        out << QStringLiteral("-REMOTE BEGIN");
    for (const QString& line : request) {
        if (mode != 0 && IsDroppedRemoteLine(line))
            continue;
        // The setting has to stand before END to belong to the request: TABLE FILE X, END becomes
        // TABLE FILE X, ON TABLE SET WIDTH 320, END.
        if (mode != 0 && IsEndLine(line))
            out << QStringLiteral("ON TABLE SET WIDTH 320");
        out << line;
    }
    if (mode == 1)
        out << QStringLiteral("-REMOTE END");
    return out;
}

// The request is written out under a temporary name, put into generated procedure files and handed
// to the engine. The painter's own name and texts are restored afterwards.
void CQueryWnd::Run(bool remote)
{
    engineif::CZOLVA engine;
    // A busy engine refuses the run, except when its run-tool flag is 1.
    if (engine.GETBUSYFLAG() != 0 && engine.GETRUNTOOLFLAG() != 1) {
        ui::messageBox(engineif::GETRESSTRING(20504), ui::MB_OK | ui::MB_ICONERROR, engineif::GETRESSTRING(20501));
        return;
    }
    int mode = 0;
    if (remote) {
        // A negative member means that no answer was set through SetRemoteAnswers, so the engine
        // is asked. A non-zero answer gives mode 1, zero gives mode 2.
        const int middleware = remoteMiddleware_ >= 0 ? remoteMiddleware_ : engine.CANWEDOZDX();
        mode = middleware != 0 ? 1 : 2;
    }
    if (!CommitEdits() || !CanvasWritable(canvas_.get()))
        return;
    const QString styleName = request_->GetName();
    // The style sheet of a run goes to zolshell.sty under this name, so the sheet saved with the
    // procedure is not overwritten.
    request_->SetName(QStringLiteral("zolshell"));
    if (!styleNone_)
        WriteStyleSheetFile();
    TextToLines();
    SyncPaneTexts();
    // The name is put back before anything below can return, and the pane texts are synchronised
    // again on both ways out.
    request_->SetName(styleName);

    // Only the host's header lines go into a run; WriteProcedure adds its trailer lines as well.
    QStringList out = HostLines(owner(), true);
    out << RunRequestLines(*lines(), mode);
    // Both files go into the private directory of generated procedures, never the current one.
    shell::ProcedureFile written = shell::writeGeneratedProcedure(mode == 2 ? "VORTELL.ZEX" : "ZOLTOOL1.ZEX", out);
    // In mode 2 the request itself is in VORTELL.ZEX, and the file the engine executes holds only
    // LINK TALK. After a failed first write this step is skipped, which keeps that error for the
    // message.
    if (written && mode == 2)
        written = shell::writeGeneratedProcedure("ZOLTOOL1.ZEX", {QStringLiteral("LINK TALK")});
    if (!written) {
        // The run is not started on a file that was not written, and the user is told why.
        TellNotWritten(QStringLiteral("The request cannot be run: %1").arg(written.error));
        SyncPaneTexts();
        return;
    }
    lastRunFile_ = written.path;
    engine.EXECUTEZEX(written.path, applicationFile_);
    SyncPaneTexts();
    // The lines were last made under the temporary name, so they are made again under the real
    // one.
    TextToLines();
}

void CQueryWnd::WriteStyleSheetFile(const QString& besideDirectory)
{
    // A request without a name gets a free one, which it keeps afterwards. The "x" is only a file
    // name to ask StyleSheetPath for the directory.
    if (request_->GetName().isEmpty()) {
        // The free name is sought where the sheet is written.
        const QString directory = QFileInfo(StyleSheetPath(QStringLiteral("x"), besideDirectory)).absolutePath();
        request_->SetName(NewStyleSheetName(procedureName_, directory));
    }
    // This takes what the user typed in the style pane into styleText_ before it is written.
    SyncPaneTexts();
    const QString path = StyleSheetPath(request_->GetName(), besideDirectory);
    if (path.isEmpty()) {
        TellNotWritten(QStringLiteral("The style sheet cannot be written: there is no directory for it."));
        return;
    }
    const QString error = shell::WriteTextLines(path, SplitLines(styleText_));
    if (!error.isEmpty())
        TellNotWritten(QStringLiteral("The style sheet %1 cannot be written: %2").arg(path, error));
}

// The header lines, the request and the trailer lines are written under the given style name. A
// false result means that the procedure was not saved, and callers then leave their saved state
// alone.
bool CQueryWnd::WriteProcedure(const QString& styleName, const QString& fileName)
{
    if (!CommitEdits() || !CanvasWritable(canvas_.get()))
        return false;
    // The name and the lines are remembered because both change before the outcome of the write is
    // known.
    const QString previousName = request_->GetName();
    request_->SetName(styleName);
    const QStringList previousLines = *lines();
    TextToLines();
    SyncPaneTexts();
    QStringList out = HostLines(owner(), true);
    out << *lines();
    out << HostLines(owner(), false);
    const QString error = shell::WriteTextLines(fileName, out);
    if (!error.isEmpty()) {
        // Nothing is written, the procedure stays as it was, and the box says why.
        *lines() = previousLines;
        request_->SetName(previousName);
        TellNotWritten(QStringLiteral("The procedure %1 cannot be written: %2").arg(fileName, error));
        return false;
    }
    // The sheet follows only once the procedure is on disk. If the sheet fails, a box tells the
    // user, but the result is still true.
    if (!styleNone_)
        WriteStyleSheetFile(QFileInfo(fileName).absolutePath());
    return true;
}

bool CQueryWnd::Save()
{
    shell::CToolDocument* host = owner();
    if (host == nullptr || !host->CanGetToolFileName())
        return false;
    QString fullName;
    if (!host->GetToolFileName(this, fullName) || fullName.isEmpty())
        return false;
    // The style sheet takes the file's name without its last extension: sales.zex is saved with
    // sales.sty.
    if (!WriteProcedure(QFileInfo(fullName).completeBaseName(), fullName))
        return false;
    // These copies are what IsModified compares with. The style copy is trimmed because that
    // comparison trims only the current style text.
    savedRequestText_ = requestText_;
    savedStyleText_ = styleText_;
    shell::TrimTrailingBlanks(savedStyleText_);
    newRequest_ = false;
    return true;
}

void CQueryWnd::SaveAs()
{
    shell::CToolDocument* host = owner();
    if (host == nullptr || !host->CanRenameToolFile() || !host->CanPromptFileName())
        return;
    engineif::CZOLAPP application(host->GetPath(), 1);
    QString name;
    if (!host->PromptFileName(this, name) || name.isEmpty())
        return;
    const QString fileName = name + QStringLiteral(".zex");
    QString fullName;
    // A name that is found means the file would be replaced, so only Yes goes on, and the found
    // path is written.
    application.GETFQTASKNAME(fileName, fullName);
    if (!fullName.isEmpty()) {
        const QString question =
            shell::shellText(20669).arg(fileName, QFileInfo(host->GetPath()).completeBaseName().toUpper());
        if (ui::messageBox(question, ui::MB_YESNOCANCEL | ui::MB_ICONWARNING, shell::shellText(20598)) != ui::IDYES)
            return;
    } else {
        QString directory;
        application.GETTASKWRITEPATH(directory);
        // Without a write path the bare file name is used, which is relative to the current
        // directory.
        fullName = directory.isEmpty() ? fileName : QDir(directory).filePath(fileName);
    }
    if (!WriteProcedure(name, fullName))
        return;
    // The task is added only after the file was written. When it is not added, saving the
    // application and telling the viewers are skipped, but the painter still moves to the new
    // name.
    if (application.ADDTASK(fileName) != 0) {
        application.SAVE();
        shell::CShellServices().AddFileToAppViewers(QFileInfo(host->GetPath()).completeBaseName(), fullName);
    }
    host->RenameToolFile(this, fileName);
    setWindowTitle(TitleFor(fullName));
    savedRequestText_ = requestText_;
    savedStyleText_ = styleText_;
    shell::TrimTrailingBlanks(savedStyleText_);
    newRequest_ = false;
}

}  // namespace zolva::painter
