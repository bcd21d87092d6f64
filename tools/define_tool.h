// The DEFINE tool: the DEFINE FILE block of a procedure chunk edited in the modeless Define editor
// of the request library, inside the tool's window. A chunk without a block first asks for the
// master file the computed fields belong to.
#pragma once

#include "tools/define_tool_lines.h"
#include "tools/request_tool.h"

#include "request/define_dlg.h"
#include "request/define_field.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zolva::tools {

class CDefineToolWnd;

// The page of the DEFINE tool: it holds the editor and is the editor's owner, so that the
// editor's question, its Run and its end reach the tool.
class CDefineToolPage : public CCommandToolPage,
                        public zolva::request::CDefineToolConfirm,
                        public zolva::ui::CommandTarget {
    Q_OBJECT
public:
    explicit CDefineToolPage(CDefineToolWnd* tool);
    ~CDefineToolPage() override;

    zolva::request::CDefineEditorDlg* editor() const { return editor_; }
    int ConfirmUpdate(unsigned type) override;
    bool onCommand(int id) override;

protected:
    bool OnInitDialog() override;
    bool event(QEvent* event) override;

private:
    CDefineToolWnd* tool_;
    QPointer<zolva::request::CDefineEditorDlg> editor_;
};

class CDefineToolWnd : public CRequestToolWnd {
    Q_OBJECT
public:
    CDefineToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure, const QString& application,
                   CCommentChunk* chunk, QMdiArea* area = nullptr);
    ~CDefineToolWnd() override;

    CDefineToolPage* definePage() const { return static_cast<CDefineToolPage*>(page()); }
    zolva::request::CDefineSet* defineSet() const { return set_.get(); }
    // The owner's update question for the tool (Yes, No, Cancel as asked).
    int ConfirmUpdate(unsigned type);

    // Where a chunk without a block gets its master file (the master-file chooser); tests
    // replace it. Answers the chooser set before.
    using MasterChooser = std::function<std::optional<QString>(const QString& application)>;
    static MasterChooser setMasterChooser(MasterChooser chooser);

protected:
    CCommandToolPage* makePage() override;
    QStringList runLines() override;
    void takePendingEdit() override;
    bool requestChanged() override;
    void pageExit() override;

private:
    std::unique_ptr<zolva::request::CDefineSet> set_;
};

}  // namespace zolva::tools
